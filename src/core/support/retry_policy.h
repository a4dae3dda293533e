#pragma once
// How often and how far apart the helpers retry files that another instance may hold open.
// Process-wide and settable, so tests need not wait the full pauses.

#include <chrono>

namespace pictavo {

struct RetryPolicy {
  int attempts = 11;
  std::chrono::milliseconds listPause{200};  // line-list loads and saves
  std::chrono::milliseconds readPause{1000}; // ReadFromFileW_s_5x
};

void SetRetryPolicy(const RetryPolicy &policy);
RetryPolicy CurrentRetryPolicy();

// Runs attempt() up to policy.attempts times, sleeping pause between tries, until it returns true.
template <typename F> bool RetryAttempts(int attempts, std::chrono::milliseconds pause, F attempt);

void SleepFor(std::chrono::milliseconds pause);

template <typename F> bool RetryAttempts(int attempts, std::chrono::milliseconds pause, F attempt)
{
  for (int i = 0; i < attempts; ++i) {
    if (i > 0)
      SleepFor(pause);
    if (attempt())
      return true;
  }
  return false;
}

} // namespace pictavo
