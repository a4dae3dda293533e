/*
 * Draws one listing picture as a single painted widget and turns mouse, keyboard and focus events
 * into the imageClicked and imageEntered signals. GeometryOf supplies the sizes, setLine and
 * setThumbnail supply the content, and setSelected with UpdateFrame decides the border colour and
 * status text that paintEvent draws. imageRect is shared by painting and hit testing, so a click
 * or hover counts only on the border's square. An accessibility factory, installed when the first
 * frame is built, presents each frame as a check box whose checked state follows isSelected and
 * whose toggle action emits imageClicked.
 */
#include "pipeline/frame_thumbnail.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pictavo {

namespace {

// The frame as a check box over AT-SPI: the base class already gives the name and description set
// on the widget; the role, the checked state and the toggle action are the frame's own.
class FrameThumbnailAccessible : public QAccessibleWidget {
public:
  explicit FrameThumbnailAccessible(TFrameThumbnail *frame) : QAccessibleWidget(frame, QAccessible::CheckBox)
  {
  }

  // The checked flag mirrors isSelected, so after setSelected announces a change, screen readers
  // read the new tick from here.
  QAccessible::State state() const override
  {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = frame()->isSelected();
    s.focusable = true;
    return s;
  }
  QStringList actionNames() const override
  {
    return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
  }
  // Toggle and press both emit imageClicked, so assistive tools tick the frame along the same path
  // as a mouse click; other actions go to the base class.
  void doAction(const QString &name) override
  {
    if (name == toggleAction() || name == pressAction())
      emit frame()->imageClicked(frame());
    else
      QAccessibleWidget::doAction(name);
  }

private:
  // The factory builds this interface only for TFrameThumbnail objects, which this cast relies on.
  TFrameThumbnail *frame() const { return static_cast<TFrameThumbnail *>(widget()); }
};

// Matches the class's namespaced meta-object name; returning null for any other object leaves it
// to Qt's own interfaces.
QAccessibleInterface *frameAccessibleFactory(const QString &className, QObject *object)
{
  if (className == QLatin1String("pictavo::TFrameThumbnail") && object && object->isWidgetType())
    return new FrameThumbnailAccessible(static_cast<TFrameThumbnail *>(object));
  return nullptr;
}

// Listing readers hand titles over as the markup wrote them; people read them with the few entities
// a title attribute uses turned back into characters.
QString readableTitle(QString title)
{
  // Titles without "&" skip the five replacements.
  if (!title.contains(u'&'))
    return title;
  title.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  title.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  title.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  title.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  // "&amp;" is replaced last so an escaped entity stays text: "&amp;lt;" becomes "&lt;", not "<".
  title.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return title;
}

} // namespace

std::optional<TFrameThumbnail::Geometry> TFrameThumbnail::GeometryOf(int displayKind)
{
  switch (displayKind) {
  case 1:
    return Geometry{100, 85, QSize(653, 1020), 6};
  case 2:
    return Geometry{240, 220, QSize(793, 1200), 3};
  case 3:
    return Geometry{110, 100, QSize(700, 600), 6};
  default:
    return std::nullopt;
  }
}

// The border starts as the button colour, the colour UpdateFrame picks for an unticked frame with
// no status, so a first UpdateFrame with nothing to show returns without repainting.
TFrameThumbnail::TFrameThumbnail(const Geometry &geometry, QWidget *parent)
    : QWidget(parent), geometry_(geometry), border_(palette().color(QPalette::Button))
{
  // The function-local static runs the installer once per process, when the first frame is
  // constructed.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(frameAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setFixedSize(geometry.frame, geometry.frame);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Right clicks then emit customContextMenuRequested for the owner to handle.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

void TFrameThumbnail::setLine(const QString &thumbnailUrl, const QString &title)
{
  thumbnailUrl_ = thumbnailUrl;
  title_ = readableTitle(title);
  setToolTip(title_);
  updateAccessibleText();
}

void TFrameThumbnail::setSelected(bool selected)
{
  // An unchanged state returns early so no accessibility event goes out; a change announces only
  // the checked flag.
  if (selected_ == selected)
    return;
  selected_ = selected;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TFrameThumbnail::UpdateFrame(bool queued)
{
  // Saved outranks queued, and both replace the ticked colour: a ticked frame that is queued shows
  // red with "queued". The early return skips the repaint and accessibility update when nothing
  // changed.
  QColor border = selected_ ? tickedColor() : palette().color(QPalette::Button);
  QString status;
  if (ImageAlreadyOnDisk) {
    border = savedColor();
    status = QStringLiteral("saved");
  } else if (queued) {
    border = queuedColor();
    status = QStringLiteral("queued");
  }
  if (border == border_ && status == status_)
    return;
  border_ = border;
  status_ = status;
  updateAccessibleText();
  update();
}

void TFrameThumbnail::setThumbnail(const QImage &picture)
{
  picture_ = picture;
  update();
}

QRect TFrameThumbnail::imageRect() const
{
  const int side = geometry_.border;
  // Example: frame side 100 and border 85 give (100 - 85) / 2 = 7, so QRect(7, 7, 85, 85).
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void TFrameThumbnail::updateAccessibleText()
{
  setAccessibleName(title_.isEmpty() ? PhotoUrl : title_);
  setAccessibleDescription(status_);
}

void TFrameThumbnail::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  const QRect box = imageRect();
  p.fillRect(box, border_);
  if (picture_.isNull()) {
    // edLoading, centred in the border and a little up and left.
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box.translated(-5, -5), Qt::AlignCenter, QStringLiteral("loading"));
  } else {
    // The picture keeps its aspect within the border less 3 px on each side: in an 85 px border a
    // 200 x 100 picture is drawn 79 x 39, centred.
    const QSize shown = picture_.size().scaled(box.size() - QSize(6, 6), Qt::KeepAspectRatio);
    const QRect target(box.center() - QPoint(shown.width() / 2, shown.height() / 2), shown);
    p.drawImage(target, picture_);
  }
  if (!status_.isEmpty()) {
    // edFrameStatus at the border's lower edge, on the right.
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    // The label ends at the border's lower right corner, 6 px wider and 2 px taller than the text,
    // and is filled with the border colour so it reads as part of the border.
    const QRect label(box.right() - fm.horizontalAdvance(status_) - 6, box.bottom() - fm.height() - 1,
                      fm.horizontalAdvance(status_) + 6, fm.height() + 2);
    p.fillRect(label, border_);
    p.setPen(Qt::black);
    p.drawText(label, Qt::AlignCenter, status_);
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TFrameThumbnail::mousePressEvent(QMouseEvent *event)
{
  pressedOnImage_ = event->button() == Qt::LeftButton && imageRect().contains(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void TFrameThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
  // A click needs the left button both pressed and released over the image; pressing there and
  // releasing outside it emits nothing.
  const bool click = pressedOnImage_ && event->button() == Qt::LeftButton &&
                     imageRect().contains(event->position().toPoint());
  pressedOnImage_ = false;
  if (click)
    emit imageClicked(this);
  QWidget::mouseReleaseEvent(event);
}

void TFrameThumbnail::mouseMoveEvent(QMouseEvent *event)
{
  // Mouse tracking, set in the constructor, delivers moves with no button held; imageEntered fires
  // once per entry onto the image, and leaveEvent clears the flag so coming back from outside the
  // widget fires it again.
  const bool onImage = imageRect().contains(event->position().toPoint());
  if (onImage && !pointerOnImage_)
    emit imageEntered(this);
  pointerOnImage_ = onImage;
  QWidget::mouseMoveEvent(event);
}

void TFrameThumbnail::leaveEvent(QEvent *event)
{
  pointerOnImage_ = false;
  QWidget::leaveEvent(event);
}

void TFrameThumbnail::keyPressEvent(QKeyEvent *event)
{
  // Only plain Space ticks; Space with a modifier, or any other key, goes to the base class.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    emit imageClicked(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrameThumbnail::focusInEvent(QFocusEvent *event)
{
  // Repaints to draw the dotted focus rectangle; focusOutEvent repaints to erase it.
  update();
  QWidget::focusInEvent(event);
}

void TFrameThumbnail::focusOutEvent(QFocusEvent *event)
{
  update();
  QWidget::focusOutEvent(event);
}

} // namespace pictavo
