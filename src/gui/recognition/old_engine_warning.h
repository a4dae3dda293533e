#pragma once
// The start-up warning about an old embedded browser: the window shows it (ShowError) when the
// engine's major version is 6 or lower. The old browser could be that old; Chromium never is,
// but the test is computed all the same, from the running engine's version.

#include <QString>
#include <optional>

namespace pictavo {

// The warning's text for an engine of that major version, or nothing when no warning is due.
std::optional<QString> OldEngineVersionWarning(int majorVersion);

// The same for the running engine (TWebBrowserK::GetIEVersionMajor).
std::optional<QString> OldEngineVersionWarning();

} // namespace pictavo
