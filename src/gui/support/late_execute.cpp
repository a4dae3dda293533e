/*
 * Each TLateExecute is a QObject child of its context and owns a single-shot timer whose timeout
 * runs fire, which takes the stored callable, schedules its own deletion and runs the callable for
 * its mode. Cancel stops the timer, empties both callables and deletes the object later.
 */
#include "support/late_execute.h"

#include <QTimer>

namespace pictavo {

TLateExecute::TLateExecute(QObject *context, std::function<void()> call, int delayMs)
    : QObject(context), p1_(std::move(call)), t_(new QTimer(this)), mode_(1)
{
  t_->setSingleShot(true);
  t_->setInterval(delayMs);
  connect(t_, &QTimer::timeout, this, &TLateExecute::fire);
  t_->start();
}

TLateExecute::TLateExecute(QObject *context, std::function<void(QObject *)> event, int delayMs)
    : QObject(context), p2_(std::move(event)), t_(new QTimer(this)), mode_(2)
{
  t_->setSingleShot(true);
  t_->setInterval(delayMs);
  connect(t_, &QTimer::timeout, this, &TLateExecute::fire);
  t_->start();
}

void TLateExecute::Cancel()
{
  t_->stop();
  p1_ = nullptr;
  p2_ = nullptr;
  deleteLater();
}

void TLateExecute::fire()
{
  t_->stop();
  // Taken out first: the call may cancel or free anything, this object included (through its context).
  auto p1 = std::move(p1_);
  auto p2 = std::move(p2_);
  // deleteLater takes effect only back in the event loop, so this object stays valid while the
  // call below runs.
  deleteLater();
  if (mode_ == 1 && p1)
    p1();
  else if (mode_ == 2 && p2)
    p2(nullptr);
}

QPointer<TLateExecute> LateExecute(int delayMs, QObject *context, std::function<void()> call)
{
  return new TLateExecute(context, std::move(call), delayMs);
}

} // namespace pictavo
