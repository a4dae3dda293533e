/*
 * Hands each caller the next free start time, spaced by the interval, and sleeps outside the lock
 * until it comes.
 */
#include "pipeline/request_pacer.h"

namespace pictavo {

bool RequestPacer::WaitTurn(QueueFlags &flags)
{
  if (flags.appClosing())
    return false;
  if (interval_.count() <= 0)
    return true;
  Clock::time_point slot;
  {
    std::lock_guard lock(mutex_);
    // Taking the later of now and next_ lets an idle pacer start at once.
    slot = std::max(Clock::now(), next_);
    next_ = slot + interval_;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(slot - Clock::now());
  if (wait.count() > 0)
    return flags.Pause(wait);
  return true;
}

} // namespace pictavo
