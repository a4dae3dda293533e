/*
 * Keeps one process-wide RetryPolicy behind a mutex, so a reader always gets a whole copy while a
 * test replaces it. SleepFor skips any pause of zero or less.
 */
#include "support/retry_policy.h"

#include <mutex>
#include <thread>

namespace pictavo {
namespace {

std::mutex policyMutex;
RetryPolicy policy;

} // namespace

void SetRetryPolicy(const RetryPolicy &p)
{
  std::lock_guard lock(policyMutex);
  policy = p;
}

RetryPolicy CurrentRetryPolicy()
{
  std::lock_guard lock(policyMutex);
  return policy;
}

void SleepFor(std::chrono::milliseconds pause)
{
  if (pause.count() > 0)
    std::this_thread::sleep_for(pause);
}

} // namespace pictavo
