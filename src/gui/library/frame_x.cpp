/*
 * Draws one picture frame by hand: a ground-colour fill, the thumbnail or a grey placeholder at
 * (3, 3), and a comment strip under it when the comment is not empty. The widget's fixed size
 * follows the image size and the font, and is recomputed whenever the thumbnail or comment
 * changes. Mouse and key input becomes four signals carrying the frame itself (mouse down, pointer
 * entering the image, open, menu request). The ground colour is left to whoever handles those
 * signals through setColor.
 */
#include "library/frame_x.h"

#include "library/picture_tags.h"
#include "support/user_messages.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace pictavo {

TFrameX::TFrameX(const QString &frameFilename, const QString &thumbsDir, int frameHeight, QWidget *parent)
    : QWidget(parent), frameFn(frameFilename), _thumbsDir(thumbsDir), color_(normalColor()),
      imageHeight_(frameHeight)
{
  // paintEvent fills the whole rectangle, so Qt may skip clearing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  // A frame is only ever made for a file of the library, which is always known by its full path.
  if (QFileInfo(frameFilename).fileName().toLower() == frameFilename.toLower())
    ShowInfo(QStringLiteral("Frame must be referenced using its full path"));
  // Set last because the size depends on imageHeight_ and on the font, through textHeight.
  updateSize();
}

QString TFrameX::TitleOf(const QString &path)
{
  // The title is built from the bare file name, so folder names never reach it.
  const QString name = QFileInfo(path).fileName();
  const QString tags = GetTagsFromFileName(name).trimmed();
  QString title = GetTitleFromFileName(name);
  // A title that is blank or only spaces, with no tags, falls back to the whole file name,
  // extension included.
  if (title.trimmed().isEmpty() && tags.isEmpty())
    title = name;
  if (!tags.isEmpty())
    title += QStringLiteral(", ") + tags;
  return title;
}

QString TFrameX::HintOf(const QString &path)
{
  const QDateTime written = QFileInfo(path).lastModified();
  // The parts are separated by CR LF, which is the separator setHint splits on.
  return TitleOf(path) + QStringLiteral("\r\n") + QLocale().toString(written, QLocale::ShortFormat) +
         QStringLiteral("\r\n\r\n(right-click for options)");
}

void TFrameX::SetComment(const QString &s)
{
  // An equal comment returns early, skipping a resize and a repaint.
  if (_comment == s)
    return;
  _comment = s;
  updateSize();
  update();
}

void TFrameX::setHint(const QString &hint)
{
  hint_ = hint;
  setToolTip(hint);
  // For example, a hint "T1\r\nT2\r\n\r\nT3" gives the accessible name "T1" and, after
  // simplified() collapses the line breaks, the description "T2 T3".
  const qsizetype lineEnd = hint.indexOf(QStringLiteral("\r\n"));
  setAccessibleName(lineEnd < 0 ? hint : hint.left(lineEnd));
  setAccessibleDescription(lineEnd < 0 ? QString() : hint.mid(lineEnd + 2).simplified());
}

void TFrameX::setThumbnail(const QImage &picture)
{
  picture_ = picture;
  // A null image keeps the previous dimensions, and paintEvent draws the grey placeholder in their
  // place.
  if (!picture_.isNull()) {
    imageWidth_ = picture_.width();
    imageHeight_ = picture_.height();
  }
  updateSize();
  update();
}

void TFrameX::setColor(const QColor &color)
{
  if (color_ == color)
    return;
  color_ = color;
  update();
}

int TFrameX::textHeight() const
{
  // The font's line height plus 2 pixels.
  return fontMetrics().height() + 2;
}

QRect TFrameX::imageRect() const
{
  return QRect(kImageLeft, kImageTop, imageWidth_, imageHeight_);
}

QRect TFrameX::textRect() const
{
  // Under the image, 5 pixels below its height, as wide as the image.
  return QRect(kImageLeft, imageHeight_ + 5, imageWidth_, textHeight());
}

void TFrameX::updateSize()
{
  // As wide as the image and its left offset on both sides, as high as the image, the text and 10.
  setFixedSize(imageWidth_ + 2 * kImageLeft, imageHeight_ + textHeight() + 10);
}

void TFrameX::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.fillRect(rect(), color_);
  const QRect image = imageRect();
  // The placeholder fills the image area until a thumbnail arrives.
  if (picture_.isNull())
    p.fillRect(image, QColor(240, 240, 240));
  else
    p.drawImage(image.topLeft(), picture_);
  if (commentShown()) {
    const QRect text = textRect();
    p.fillRect(text, textColor());
    p.setPen(Qt::black);
    // The 2-pixel inset on each side matches the 4 pixels taken from the elide width, so elided
    // text ends in "…" inside the strip.
    p.drawText(text.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(_comment, Qt::ElideRight, text.width() - 4));
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // The dotted focus rectangle is drawn 1 pixel in from the right and bottom so the whole
    // outline lies inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TFrameX::mousePressEvent(QMouseEvent *event)
{
  // Any button pressed on the image emits the signal. The press still goes to QWidget for focus
  // handling.
  if (imageRect().contains(event->position().toPoint()))
    emit imageMouseDown(this);
  QWidget::mousePressEvent(event);
}

void TFrameX::mouseDoubleClickEvent(QMouseEvent *event)
{
  // Only a left double click on the image opens the picture. Other double clicks go to the base
  // class.
  if (event->button() == Qt::LeftButton && imageRect().contains(event->position().toPoint())) {
    emit imageDoubleClicked(this);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void TFrameX::mouseMoveEvent(QMouseEvent *event)
{
  const bool onImage = imageRect().contains(event->position().toPoint());
  // Emits only on the move that crosses into the image. leaveEvent resets the flag, so leaving and
  // coming back emits again.
  if (onImage && !pointerOnImage_)
    emit imageEntered(this);
  pointerOnImage_ = onImage;
  QWidget::mouseMoveEvent(event);
}

void TFrameX::leaveEvent(QEvent *event)
{
  pointerOnImage_ = false;
  QWidget::leaveEvent(event);
}

void TFrameX::mouseReleaseEvent(QMouseEvent *event)
{
  // The menu opens when the right button comes up over the image, the press having selected the
  // frame; the window system's own request from that click is then left alone (below).
  if (event->button() == Qt::RightButton && imageRect().contains(event->position().toPoint())) {
    emit menuRequested(this, event->globalPosition().toPoint());
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TFrameX::contextMenuEvent(QContextMenuEvent *event)
{
  // Mouse-caused requests are dropped: mouseReleaseEvent has already emitted menuRequested for
  // that click.
  if (event->reason() == QContextMenuEvent::Mouse)
    return;
  // The keyboard's menu request selects the frame as a right click on it would.
  emit imageMouseDown(this);
  // The menu opens at the image centre, mapped to screen coordinates.
  emit menuRequested(this, mapToGlobal(imageRect().center()));
}

void TFrameX::keyPressEvent(QKeyEvent *event)
{
  // The keypad modifier counts as plain, so the keypad's Enter opens the picture just as Return
  // does.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    emit imageDoubleClicked(this);
    return;
  }
  if ((event->key() == Qt::Key_Menu && plain) ||
      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    emit imageMouseDown(this);
    emit menuRequested(this, mapToGlobal(imageRect().center()));
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrameX::focusInEvent(QFocusEvent *event)
{
  // Repaints so the focus rectangle is drawn when focus arrives.
  update();
  QWidget::focusInEvent(event);
}

void TFrameX::focusOutEvent(QFocusEvent *event)
{
  // Repaints so the focus rectangle is removed when focus leaves.
  update();
  QWidget::focusOutEvent(event);
}

} // namespace pictavo
