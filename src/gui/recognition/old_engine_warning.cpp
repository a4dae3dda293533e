/*
 * Gives the start-up warning text for an embedded engine of major version 6 or lower and nothing
 * otherwise; the overload without an argument asks TWebBrowserK for the running engine's version.
 */
#include "recognition/old_engine_warning.h"

#include "recognition/web_browser_k.h"

namespace pictavo {

std::optional<QString> OldEngineVersionWarning(int majorVersion)
{
  // Example: 6 gets the text, 7 gets nothing.
  if (majorVersion > 6)
    return std::nullopt;
  return QStringLiteral("It looks like you have an old version of Internet Explorer.\r\n"
                        "This program requires Internet Explorer 7 or 8.\r\n"
                        "The upgrade is free from Microsoft's web site.");
}

std::optional<QString> OldEngineVersionWarning()
{
  return OldEngineVersionWarning(TWebBrowserK::GetIEVersionMajor());
}

} // namespace pictavo
