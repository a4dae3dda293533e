/*
 * A frame that floats inside its parent widget, made of a highlighted caption bar with a title and
 * one tool button, a content area below, and an optional corner grip. The panel filters the events
 * of the bar for dragging, the grip for resizing, and its current parent for resizes. After a
 * drag, a grip resize, or a parent resize while it is visible and not being dragged,
 * MakeHeaderVisible pulls the caption bar back inside the parent. Every move and resize emits
 * boundsChanged with the new geometry. watchParent moves the parent filter along when the panel
 * gets a new parent.
 */
#include "widgets/caption_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pictavo {

namespace {

// Only draws the grip; the panel resizes itself from the grip's mouse events. (Qt's QSizeGrip
// resizes the nearest window instead, and hides itself while that window is maximized.)
class PanelGrip : public QWidget {
public:
  explicit PanelGrip(QWidget *parent) : QWidget(parent)
  {
    // resizeEvent uses this fixed size to place the grip in the panel's corner.
    setFixedSize(16, 16);
    setCursor(Qt::SizeFDiagCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    QStyleOptionSizeGrip option;
    option.initFrom(this);
    option.corner = Qt::BottomRightCorner;
    // Draws the style's own size grip for the bottom-right corner.
    style()->drawControl(QStyle::CE_SizeGrip, &option, &p, this);
  }
};

} // namespace

QPoint HeaderVisiblePosition(const QRect &panel, const QSize &client, int captionHeight)
{
  // Clamps each edge into the client area. For example, a panel 300 wide at left 700 in a client
  // 800 wide moves to 500. When the limit goes negative, 0 wins.
  const int left = std::max(0, std::min(panel.left(), client.width() - panel.width()));
  const int top = std::max(0, std::min(panel.top(), client.height() - captionHeight));
  return {left, top};
}

TCaptionPanelK::TCaptionPanelK(QWidget *parent) : QFrame(parent)
{
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setAutoFillBackground(true);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("captionBar"));
  bar_->setAutoFillBackground(true);
  QPalette barPalette = bar_->palette();
  // The bar takes the highlight colours so it stands out from the content.
  barPalette.setColor(QPalette::Window, barPalette.color(QPalette::Highlight));
  barPalette.setColor(QPalette::WindowText, barPalette.color(QPalette::HighlightedText));
  bar_->setPalette(barPalette);
  bar_->setCursor(Qt::SizeAllCursor);

  title_ = new QLabel(bar_);
  title_->setTextFormat(Qt::PlainText);
  // The title must not swallow the presses that start a drag.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont titleFont = title_->font();
  titleFont.setBold(true);
  title_->setFont(titleFont);

  button_ = new QToolButton(bar_);
  button_->setObjectName(QStringLiteral("captionButton"));
  button_->setText(QStringLiteral("\u00D7"));
  button_->setAutoRaise(true);
  button_->setCursor(Qt::ArrowCursor);
  // A click on the button does not take focus from other controls.
  button_->setFocusPolicy(Qt::NoFocus);
  connect(button_, &QToolButton::clicked, this, &TCaptionPanelK::buttonClick);

  auto *barLayout = new QHBoxLayout(bar_);
  barLayout->setContentsMargins(6, 1, 1, 1);
  barLayout->addWidget(title_, 1);
  barLayout->addWidget(button_);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("captionPanelContent"));

  grip_ = new PanelGrip(this);
  grip_->setObjectName(QStringLiteral("captionPanelGrip"));
  // The panel handles the grip's mouse events itself, and the grip stays hidden until setResizable
  // turns it on.
  grip_->installEventFilter(this);
  grip_->hide();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(content_, 1);

  bar_->installEventFilter(this);
  // Starts watching the initial parent; event() repeats this on every reparenting.
  watchParent();
}

bool TCaptionPanelK::event(QEvent *event)
{
  if (event->type() == QEvent::ParentChange)
    watchParent();
  return QFrame::event(event);
}

QString TCaptionPanelK::caption() const { return title_->text(); }
void TCaptionPanelK::setCaption(const QString &text) { title_->setText(text); }

// isHidden reports the setting even while the panel itself is not shown, where isVisible would be
// false.
bool TCaptionPanelK::captionButtonVisible() const { return !button_->isHidden(); }
void TCaptionPanelK::setCaptionButtonVisible(bool visible) { button_->setVisible(visible); }
void TCaptionPanelK::setCaptionButtonText(const QString &text) { button_->setText(text); }

bool TCaptionPanelK::resizable() const { return !grip_->isHidden(); }

void TCaptionPanelK::setResizable(bool on)
{
  grip_->setVisible(on);
  // Keeps the grip stacked above the content widget, so it can still be clicked.
  grip_->raise();
}

void TCaptionPanelK::moveEvent(QMoveEvent *event)
{
  QFrame::moveEvent(event);
  emit boundsChanged(geometry());
}

void TCaptionPanelK::resizeEvent(QResizeEvent *event)
{
  QFrame::resizeEvent(event);
  // Keeps the grip in the bottom-right corner, 1 pixel inside the frame.
  grip_->move(width() - grip_->width() - 1, height() - grip_->height() - 1);
  emit boundsChanged(geometry());
}

void TCaptionPanelK::MakeHeaderVisible()
{
  QWidget *parent = parentWidget();
  if (!parent)
    return;
  // A panel wider than the window would leave its button outside whatever its place.
  if (width() > parent->width())
    resize(std::max(parent->width(), minimumWidth()), height());
  move(HeaderVisiblePosition(geometry(), parent->size(), captionHeight()));
}

int TCaptionPanelK::captionHeight() const
{
  if (bar_->isHidden())
    return 0;
  // From the panel's top edge to the bar's bottom edge: the frame and the margin above the bar too.
  return contentsRect().top() + layout()->contentsMargins().top() + bar_->sizeHint().height();
}

void TCaptionPanelK::watchParent()
{
  QWidget *parent = parentWidget();
  // The parent is held in a QPointer, so a destroyed parent reads as null and its filter is not
  // removed twice.
  if (parent == watchedParent_)
    return;
  if (watchedParent_)
    watchedParent_->removeEventFilter(this);
  watchedParent_ = parent;
  if (parent)
    parent->installEventFilter(this);
}

bool TCaptionPanelK::gripEvent(QEvent *event)
{
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() != Qt::LeftButton)
      return false;
    gripping_ = true;
    // The size is computed from the press point and the size at press, not from step to step, so
    // movements do not accumulate rounding.
    pressGlobal_ = e->globalPosition().toPoint();
    pressSize_ = size();
    return true;
  }
  case QEvent::MouseMove: {
    if (!gripping_)
      return false;
    const QPoint delta = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - pressGlobal_;
    // For example, 200x150 dragged by (+30, -200) wants 230x-50, which is raised to
    // minimumSizeHint and then capped by maximumSize.
    const QSize wanted = (pressSize_ + QSize(delta.x(), delta.y())).expandedTo(minimumSizeHint());
    resize(wanted.boundedTo(maximumSize()));
    return true;
  }
  case QEvent::MouseButtonRelease:
    if (!gripping_)
      return false;
    gripping_ = false;
    MakeHeaderVisible();
    return true;
  default:
    return false;
  }
}

bool TCaptionPanelK::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == watchedParent_ && watched != bar_) {
    // Parent resizes are ignored during a drag, so they do not fight the user's move. The event is
    // never consumed.
    if (event->type() == QEvent::Resize && isVisible() && !dragging_)
      MakeHeaderVisible();
    return QFrame::eventFilter(watched, event);
  }
  if (watched == grip_)
    return gripEvent(event) || QFrame::eventFilter(watched, event);
  if (watched != bar_)
    return QFrame::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() != Qt::LeftButton)
      break;
    raise();
    pressed_ = true;
    dragging_ = false;
    // Stores the panel's position at the press; move adds the global mouse offset to it.
    pressOffset_ = pos();
    pressGlobal_ = e->globalPosition().toPoint();
    return true;
  }
  case QEvent::MouseMove: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (!pressed_ || !parentWidget())
      break;
    const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
    // A move without displacement does not start a drag, so a plain click is never treated as one.
    if (!dragging_ && delta.isNull())
      return true;
    dragging_ = true;
    move(pressOffset_ + delta);
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() != Qt::LeftButton || !pressed_)
      break;
    pressed_ = false;
    // Only a real drag ends with MakeHeaderVisible, but mouseUp is emitted for clicks as well.
    if (dragging_) {
      dragging_ = false;
      MakeHeaderVisible();
    }
    emit mouseUp();
    return true;
  }
  default:
    break;
  }
  return QFrame::eventFilter(watched, event);
}

} // namespace pictavo
