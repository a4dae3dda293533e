/*
 * Creates self-deleting notice windows that stay opaque for a delay and then fade out. Stacking
 * positions are kept as taken flags in a static array shared by all popups. CreateForm claims the
 * lowest free position, and releaseSlot gives it back at close or destruction. Two single-shot
 * timers drive each popup's life: timerKickFading_ waits out the delay, then timerFade_ restarts
 * itself every tick, lowering the opacity until zero closes the window. The width follows the
 * label's width.
 */
#include "support/fading_popup.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <array>

namespace pictavo {

namespace {

// The text starts at x 30, right of the painted marker that spans x 8 to 20.
constexpr int kTextLeft = 30;
constexpr int kTextTop = 5;
constexpr int kMinWidth = 110;
// Used twice: as the margin after the text and as the distance from the work area's right edge.
constexpr int kRightSpace = 50;
constexpr int kSlotStep = 30;
constexpr int kFadeStep = 3;
constexpr int kFadeTickMs = 10;

// Index i holds slot i + 1. It is shared by every popup without a lock, which relies on the
// GUI-thread-only rule.
std::array<bool, TFormFadingPopup::kSlots> &stackSlots()
{
  static std::array<bool, TFormFadingPopup::kSlots> taken{};
  return taken;
}

QRect workArea()
{
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

int TFormFadingPopup::SlotTop(int slot, const QRect &area)
{
  // Example: a work area with top 0 and height 1040 gives 1040 - 30 - 30 = 980 for slot 1 and 950
  // for slot 2, leaving 6 px between 24-high strips.
  return area.top() + area.height() - kSlotStep * slot - kSlotStep;
}

int TFormFadingPopup::TakenSlots()
{
  int n = 0;
  for (bool taken : stackSlots())
    n += taken ? 1 : 0;
  return n;
}

TFormFadingPopup::TFormFadingPopup(const QString &message)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      label_(new QLabel(this)), timerKickFading_(new QTimer(this)), timerFade_(new QTimer(this))
{
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  setObjectName(QStringLiteral("FormFadingPopup"));

  label_->setText(message);
  label_->setTextFormat(Qt::PlainText);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(pal);
  label_->adjustSize();
  label_->move(kTextLeft, kTextTop);

  timerKickFading_->setSingleShot(true);
  timerFade_->setSingleShot(true);
  timerFade_->setInterval(kFadeTickMs);
  connect(timerKickFading_, &QTimer::timeout, this, &TFormFadingPopup::TimerKickFadingTimer);
  connect(timerFade_, &QTimer::timeout, this, &TFormFadingPopup::TimerFadeTimer);
}

TFormFadingPopup *TFormFadingPopup::CreateForm(const QString &message, int top, int delayMs)
{
  const QRect area = workArea();
  auto *popup = new TFormFadingPopup(message);
  if (top == -1) {
    // Stays 1 only when the loop finds no free slot; positionTaken_ then stays -1, so closing that
    // popup frees nothing.
    int slot = 1;
    for (int i = 0; i < kSlots; ++i) {
      if (!stackSlots()[i]) {
        stackSlots()[i] = true;
        popup->positionTaken_ = i + 1;
        slot = i + 1;
        break;
      }
    }
    // All taken: overlap in slot 1 without owning it.
    top = SlotTop(slot, area);
  }

  popup->opacity_ = 255;
  popup->setWindowOpacity(1.0);
  // The delay timer starts before the window is shown, so fading begins delayMs after creation.
  popup->timerKickFading_->setInterval(delayMs);
  popup->timerKickFading_->start();

  int width = kMinWidth;
  // Example: a 200-wide label at x 30 needs 280 > 110, so the width is 280; in a work area from 0
  // to 1920 the left edge is 1920 - 280 - 50 = 1590.
  const int needed = popup->label_->x() + popup->label_->width() + kRightSpace;
  if (needed > width)
    width = needed;
  popup->resize(width, kStripHeight);
  popup->move(area.left() + area.width() - width - kRightSpace, top);
  popup->show();
  return popup;
}

// The destructor frees the slot too, for a popup deleted without being closed; releaseSlot sets
// -1, so a second call does nothing.
TFormFadingPopup::~TFormFadingPopup() { releaseSlot(); }

QString TFormFadingPopup::message() const { return label_->text(); }

void TFormFadingPopup::TimerKickFadingTimer()
{
  timerKickFading_->stop();
  timerFade_->start();
}

void TFormFadingPopup::TimerFadeTimer()
{
  // Clamped at 0, so a step that would go below zero still ends exactly at 0.
  opacity_ = std::max(0, opacity_ - kFadeStep);
  setWindowOpacity(opacity_ / 255.0);
  // Because the single-shot timer is restarted on each tick, stopping it in closeEvent ends the
  // chain at once.
  if (opacity_ > 0)
    timerFade_->start();
  else
    close();
}

void TFormFadingPopup::releaseSlot()
{
  if (positionTaken_ >= 1 && positionTaken_ <= kSlots)
    stackSlots()[positionTaken_ - 1] = false;
  positionTaken_ = -1;
}

void TFormFadingPopup::closeEvent(QCloseEvent *event)
{
  timerKickFading_->stop();
  timerFade_->stop();
  // The slot is freed at close rather than at the deferred deletion, so the next popup can take it
  // at once.
  releaseSlot();
  QWidget::closeEvent(event);
}

void TFormFadingPopup::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  // A vertical gradient, darker towards the bottom of the strip.
  QLinearGradient strip(0, 0, 0, height());
  strip.setColorAt(0, QColor(70, 78, 92));
  strip.setColorAt(1, QColor(38, 42, 50));
  p.fillRect(rect(), strip);
  // The marker at the left and the edge at the right stand in for the strip's pictures.
  p.fillRect(QRect(8, 6, 12, height() - 12), QColor(0, 132, 214));
  p.fillRect(QRect(width() - 4, 0, 4, height()), QColor(255, 0, 132));
}

} // namespace pictavo
