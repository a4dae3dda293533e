#include "net/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace pictavo {

void EnsureCurlGlobalInit()
{
  static std::once_flag once;
  // Never cleaned up: handles may live in objects destroyed after main returns.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace pictavo
