#pragma once
// A server that answers 429 (Too Many Requests) or 503 (Service Unavailable) asks the program to
// slow down. Such an answer is no failure: the worker waits and tries again, and says so on the
// line's row and the status text. Only a run of them fails the try.

#include "net/ie_http.h"
#include "pipeline/pipeline_timing.h"

#include <QString>
#include <chrono>

namespace pictavo {

// The wait after the n-th rate-limit answer in a row (from 1): the answer's Retry-After when it gave
// one, else timing.rateLimitBackoff doubled n - 1 times; never more than timing.rateLimitCap.
std::chrono::milliseconds RateLimitWait(const EIEHttpError &answer, int inRow, const PipelineTiming &timing);
// "rate limited, retrying in 40 s"
QString RateLimitedText(std::chrono::milliseconds wait);

} // namespace pictavo
