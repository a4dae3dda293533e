#pragma once
// The pace of requests to the photo site's web host: at least an interval between the starts of two
// requests, whichever worker makes them (the page worker, the picture savers). A turn is handed out
// under a lock, so two threads never take the same slot; the waiting itself holds no lock and ends
// at once when the program closes.

#include "pipeline/queue_flags.h"

#include <chrono>
#include <mutex>

namespace pictavo {

class RequestPacer {
public:
  using Clock = std::chrono::steady_clock;

  explicit RequestPacer(std::chrono::milliseconds interval = {}) : interval_(interval) {}
  RequestPacer(const RequestPacer &) = delete;
  RequestPacer &operator=(const RequestPacer &) = delete;

  std::chrono::milliseconds interval() const { return interval_; }
  // Waits for this request's turn and counts it as started. False when closing came first (no
  // request should follow then).
  bool WaitTurn(QueueFlags &flags);

private:
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  Clock::time_point next_{};
};

} // namespace pictavo
