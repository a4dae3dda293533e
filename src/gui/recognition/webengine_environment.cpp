/*
 * Builds the Chromium switch string and writes it into the environment variables Qt WebEngine
 * reads at start-up. PrepareWebEngineEnvironment takes the switches from WebEngineChromiumFlags
 * and appends whatever QTWEBENGINE_CHROMIUM_FLAGS already held, so the user's switches come after
 * the program's own.
 */
#include "recognition/webengine_environment.h"

#include <QtGlobal>

#include <unistd.h>

namespace pictavo {

QByteArray WebEngineChromiumFlags(const WebEngineEnvironmentOptions &options)
{
  QByteArray flags = QByteArrayLiteral("--disable-background-networking --disable-component-update"
                                       " --disable-domain-reliability --disable-sync --no-first-run"
                                       " --disable-breakpad");
  if (options.noGpu)
    flags += QByteArrayLiteral(" --disable-gpu --disable-gpu-compositing");
  // An effective user id of 0 means root; PrepareWebEngineEnvironment makes the same test, so the
  // switch and the sandbox variable agree.
  if (options.forceNoSandbox || geteuid() == 0)
    flags += QByteArrayLiteral(" --no-sandbox");
  return flags;
}

void PrepareWebEngineEnvironment(const WebEngineEnvironmentOptions &options)
{
  if (options.forceNoSandbox || geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = WebEngineChromiumFlags(options);
  const QByteArray own = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
  // A variable holding only spaces is trimmed to empty and counts as unset, so no stray separator
  // is added.
  if (!own.isEmpty())
    flags += ' ' + own;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace pictavo
