/*
 * Turns a rate-limit answer into a capped wait, and the wait into the status text.
 */
#include "pipeline/rate_limit.h"

#include <cmath>

namespace pictavo {

std::chrono::milliseconds RateLimitWait(const EIEHttpError &answer, int inRow, const PipelineTiming &timing)
{
  using std::chrono::milliseconds;
  const qint64 cap = timing.rateLimitCap.count();
  qint64 wait = 0;
  // A negative value means no Retry-After was given. A Retry-After of 0 gives no wait.
  if (answer.retryAfterSeconds() >= 0) {
    wait = qMin<qint64>(qint64(answer.retryAfterSeconds()) * 1000, cap);
  } else {
    // Doubling stops at the cap long before the shift could overflow.
    wait = timing.rateLimitBackoff.count();
    // With a 1 s backoff, a 30 s cap and the fourth answer in a row, the wait goes 1, 2, 4, 8 s.
    // qBound trims a last doubling that passes the cap.
    for (int i = 1; i < inRow && wait < cap; ++i)
      wait *= 2;
  }
  return milliseconds(qBound<qint64>(0, wait, cap));
}

QString RateLimitedText(std::chrono::milliseconds wait)
{
  // Rounds up, so 1500 ms reads as 2 s and 1 ms as 1 s.
  const qint64 seconds = (wait.count() + 999) / 1000;
  return QStringLiteral("rate limited, retrying in %1 s").arg(seconds);
}

} // namespace pictavo
