/*
 * StarButton paints a five-pointed star, gold when lit and grey when dim, and reports the mouse
 * entering or keyboard focus arriving as hovered(number) and their leaving as unhovered.
 * RatingStars puts five of them, numbered 1 to 5, in a row under a caption. Hovering lights stars
 * 1..n as a preview, and leaving goes back to currentRating_. A click only emits starClicked(n):
 * the shown rating changes for good only when setCurrentRating is called.
 */
#include "library/rating_stars.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

namespace pictavo {

StarButton::StarButton(int number, QWidget *parent) : QAbstractButton(parent), number_(number)
{
  setObjectName(QStringLiteral("imageStar%1").arg(number));
  setAccessibleName(number == 1 ? tr("1 star") : tr("%1 stars").arg(number));
  setToolTip(accessibleName());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The button is fixed at sizeHint, 20 by 20, so the layout never stretches a star.
  setFixedSize(sizeHint());
}

void StarButton::setLit(bool lit)
{
  // Skipping an unchanged state avoids a repaint for every star on each hover.
  if (lit_ == lit)
    return;
  lit_ = lit;
  update();
}

void StarButton::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  // For the 20 by 20 button, outer = 10 - 1.5 = 8.5 and inner = 8.5 * 0.45 = 3.825, which keeps
  // the 1 px pen inside the widget.
  const qreal outer = qMin(width(), height()) / 2.0 - 1.5;
  const qreal inner = outer * 0.45;
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 == 0 ? outer : inner;
    // Starting at -90 degrees puts the first tip straight up, since y grows downward. The angle
    // steps by 36 degrees, so the even i are the five tips and the odd i are the notches between
    // them.
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    const QPointF p(c.x() + r * qCos(a), c.y() + r * qSin(a));
    i == 0 ? star.moveTo(p) : star.lineTo(p);
  }
  star.closeSubpath();
  painter.setPen(QPen(lit_ ? QColor(200, 140, 0) : QColor(150, 150, 150), 1));
  painter.setBrush(lit_ ? QColor(255, 200, 0) : QColor(225, 225, 225));
  painter.drawPath(star);
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void StarButton::enterEvent(QEnterEvent *event)
{
  QAbstractButton::enterEvent(event);
  emit hovered(number_);
}

void StarButton::leaveEvent(QEvent *event)
{
  QAbstractButton::leaveEvent(event);
  emit unhovered();
}

void StarButton::focusInEvent(QFocusEvent *event)
{
  QAbstractButton::focusInEvent(event);
  // Focus previews the same way hover does, so tabbing across the stars lights them as the mouse
  // would.
  emit hovered(number_);
}

void StarButton::focusOutEvent(QFocusEvent *event)
{
  QAbstractButton::focusOutEvent(event);
  emit unhovered();
}

void StarButton::keyPressEvent(QKeyEvent *event)
{
  // Enter rates as Space does (Space is the button's own key).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

RatingStars::RatingStars(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ratingStars"));
  auto *caption = new QLabel(tr("RECOMMEND THIS PICTURE:"), this);
  auto *row = new QHBoxLayout;
  row->setSpacing(0);
  for (int n = 1; n <= 5; ++n) {
    auto *star = new StarButton(n, this);
    stars_ << star;
    row->addWidget(star);
    connect(star, &StarButton::hovered, this, &RatingStars::ShowStars);
    // currentRating_ is read when the signal fires, so a rating set after the connection is the
    // one restored.
    connect(star, &StarButton::unhovered, this, [this] { ShowStars(currentRating_); });
    connect(star, &StarButton::clicked, this, [this, n] { emit starClicked(n); });
  }
  row->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption);
  layout->addLayout(row);
}

void RatingStars::ShowStars(int n)
{
  for (StarButton *star : stars_)
    star->setLit(star->number() <= n);
}

int RatingStars::litStars() const
{
  int lit = 0;
  for (StarButton *star : stars_)
    lit += star->lit() ? 1 : 0;
  return lit;
}

void RatingStars::setCurrentRating(int n)
{
  // A negative rating is stored as 0. A value above 5 is kept as given and lights all five stars.
  currentRating_ = qMax(0, n);
  ShowStars(currentRating_);
}

} // namespace pictavo
