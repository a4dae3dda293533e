/*
 * Holds the setters and sleeps behind the workers' flags. Each setter first writes its atomic,
 * then changed() raises a generation counter under the mutex and wakes every waiter on the
 * condition variable. Idle compares that generation with a ticket taken earlier, so a change made
 * between ticket() and Idle still ends the sleep at once. Pause waits only for appClosing, and
 * WaitWhilePaused looks at the pause again after each wake or poll period.
 */
#include "pipeline/queue_flags.h"

namespace pictavo {

void QueueFlags::changed()
{
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  wake_.notify_all();
}

void QueueFlags::setQueuePaused(bool paused)
{
  queuePaused_ = paused;
  changed();
}

bool QueueFlags::toggleQueuePaused()
{
  bool paused = queuePaused_;
  // On a failed exchange, paused is reloaded with the stored value, so the flip always inverts
  // what is really stored, even if another thread changed it meanwhile; the line after then turns
  // it into the new state.
  while (!queuePaused_.compare_exchange_weak(paused, !paused)) {
  }
  paused = !paused;
  changed();
  return paused;
}

void QueueFlags::setCancelQ1(bool on)
{
  if (on)
    ++cancelEpoch_;
  cancelQ1_ = on;
  changed();
}

void QueueFlags::setCancelQ2(bool on)
{
  if (on)
    ++cancelEpoch_;
  cancelQ2_ = on;
  changed();
}

void QueueFlags::setCancel(QueueId queue, bool on)
{
  if (queue == QueueId::Q1)
    setCancelQ1(on);
  else
    setCancelQ2(on);
}

void QueueFlags::requestCancel()
{
  // The epoch moves before the flags rise: a worker that sees either knows a cancel came.
  ++cancelEpoch_;
  cancelQ1_ = true;
  cancelQ2_ = true;
  changed();
}

void QueueFlags::BeginCancel()
{
  cancelRunning_ = true;
  requestCancel();
}

void QueueFlags::EndCancel()
{
  cancelRunning_ = false;
  changed();
}

void QueueFlags::setAppClosing()
{
  appClosing_ = true;
  changed();
}

void QueueFlags::Notify()
{
  changed();
}

QueueFlags::Ticket QueueFlags::ticket() const
{
  std::lock_guard lock(mutex_);
  return generation_;
}

bool QueueFlags::Idle(std::chrono::milliseconds d, Ticket since)
{
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, d, [&] { return appClosing_ || generation_ != since; });
  return !appClosing_;
}

bool QueueFlags::Pause(std::chrono::milliseconds d)
{
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, d, [&] { return bool(appClosing_); });
  return !appClosing_;
}

bool QueueFlags::WaitWhilePaused(QueueId queue, std::chrono::milliseconds poll)
{
  std::unique_lock lock(mutex_);
  while (queuePaused_ && !appClosing_ && !cancel(queue))
    wake_.wait_for(lock, poll);
  return !appClosing_;
}

} // namespace pictavo
