#pragma once
// A floating panel with a caption bar: the secondary views of the main window. It is a child widget
// of the window (not a top-level window), so it floats over the browser and moves with the window.
//
// The caption bar shows the title and, when wanted, one button at its right end (buttonClick). The
// panel is dragged by its caption bar; when a drag ends, MakeHeaderVisible pulls it back so its
// caption bar can be reached again, and then mouseUp is emitted (also for a plain click on the bar).
// Put the panel's own controls into content().

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QToolButton;

namespace pictavo {

// Where a panel of the given geometry goes so that its caption bar stays reachable inside a client
// area of the given size: top not below 0; at least 100 px of its width right of the left edge;
// top not beyond client height - 100; left not beyond client width - 100; then the first two rules
// once more (they win when the client area is smaller than the panel).
QPoint HeaderVisiblePosition(const QRect &panel, const QSize &client);

class TCaptionPanelK : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString caption READ caption WRITE setCaption)
  Q_PROPERTY(bool captionButtonVisible READ captionButtonVisible WRITE setCaptionButtonVisible)

public:
  explicit TCaptionPanelK(QWidget *parent = nullptr);

  QString caption() const;
  void setCaption(const QString &text);

  bool captionButtonVisible() const;
  void setCaptionButtonVisible(bool visible);
  // The button's glyph; a cross by default.
  void setCaptionButtonText(const QString &text);
  QToolButton *captionButton() const { return button_; }

  // The bar the panel is dragged by; its height is the caption height.
  QWidget *captionBar() const { return bar_; }
  // The area below the caption bar for the panel's controls (give it a layout).
  QWidget *content() const { return content_; }

  // Moves the panel by HeaderVisiblePosition within its parent's client area; nothing without a
  // parent.
  void MakeHeaderVisible();

  bool isDragging() const { return dragging_; }

  // A grip in the lower right corner lets the user resize the panel; off by default.
  bool resizable() const;
  void setResizable(bool on);

signals:
  void buttonClick();
  // The panel moved or changed its size (by the user or the program), with its new geometry in the
  // parent.
  void boundsChanged(const QRect &geometry);
  // The mouse button was released over the caption bar, after MakeHeaderVisible has run.
  void mouseUp();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  bool gripEvent(QEvent *event);

  QWidget *bar_;
  QLabel *title_;
  QToolButton *button_;
  QWidget *content_;
  QWidget *grip_;
  bool pressed_ = false;
  bool gripping_ = false;
  QSize pressSize_;
  bool dragging_ = false;
  QPoint pressOffset_; // where in the panel the caption was grabbed
  QPoint pressGlobal_;
};

} // namespace pictavo
