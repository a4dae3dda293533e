#pragma once
// libcurl's process-wide start-up, done once before the first handle whatever thread asks first.

namespace pictavo {

void EnsureCurlGlobalInit();

} // namespace pictavo
