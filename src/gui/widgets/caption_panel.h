#pragma once
// A floating panel with a caption bar: the secondary views of the main window. It is a child widget
// of the window (not a top-level window), so it floats over the browser and moves with the window.
//
// The caption bar shows the title and, when wanted, one button at its right end (buttonClick). The
// panel is dragged by its caption bar; when a drag ends, MakeHeaderVisible pulls it back so its
// caption bar with its button lies inside the parent again, and then mouseUp is emitted (also for a plain
// click on the bar). Put the panel's own controls into content().

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QLabel;
class QToolButton;

namespace pictavo {

// Where a panel of the given geometry goes so that its whole caption bar (captionHeight high, the
// panel's width wide, with its button at the right end) lies inside a client area of the given size:
// left between 0 and client width - panel width, top between 0 and client height - captionHeight.
// When the client area is smaller, the left and top edges win (0), and the caller narrows the panel.
QPoint HeaderVisiblePosition(const QRect &panel, const QSize &client, int captionHeight);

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
  // From the panel's top edge to the caption bar's bottom edge (0 when the bar is hidden), also
  // before the panel is first laid out.
  int captionHeight() const;
  // The area below the caption bar for the panel's controls (give it a layout).
  QWidget *content() const { return content_; }

  // Moves the panel by HeaderVisiblePosition within its parent's client area, first narrowing a
  // panel wider than that area; nothing without a parent. Runs after every drag, every resize by
  // the grip and, while the panel is visible, every resize of the parent.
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
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  bool gripEvent(QEvent *event);
  // Follows the parent's resizes (the panel is given its parent after creation, too).
  void watchParent();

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
  QPointer<QWidget> watchedParent_;
};

} // namespace pictavo
