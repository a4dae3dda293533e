#pragma once
// The five stars of the rating panel ("RECOMMEND THIS PICTURE:"). Each star is one button
// (imageStar1 ... imageStar5, "1 star" ... "5 stars") drawn lit or dim: resting the mouse on a star,
// or tabbing to it, lights the stars up to it as a preview; leaving shows the stored rating again.
// A click, Space or Enter on a star asks for that rating (starClicked); the window decides what is
// stored and sent, then sets currentRating.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace pictavo {

class StarButton : public QAbstractButton {
  Q_OBJECT
public:
  StarButton(int number, QWidget *parent = nullptr);
  int number() const { return number_; }
  bool lit() const { return lit_; }
  void setLit(bool lit);
  QSize sizeHint() const override { return {20, 20}; }

signals:
  void hovered(int number);
  void unhovered();

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  const int number_;
  bool lit_ = false;
};

class RatingStars : public QWidget {
  Q_OBJECT
public:
  explicit RatingStars(QWidget *parent = nullptr);

  // Stars 1..min(n, 5) lit, the others dim; a negative n counts as 0.
  void ShowStars(int n);
  // How many stars are lit now.
  int litStars() const;
  int currentRating() const { return currentRating_; }
  // The stored rating of the picture shown; the stars show it.
  void setCurrentRating(int n);
  StarButton *star(int number) const { return stars_.value(number - 1); }

signals:
  void starClicked(int number);

private:
  QList<StarButton *> stars_;
  int currentRating_ = 0;
};

} // namespace pictavo
