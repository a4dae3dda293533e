#pragma once
// How long a control's hint (tool tip) stays up. Qt has no application-wide setting for it, only
// one per widget; an application event filter gives every widget that kept Qt's default the
// program's time just before its hint is shown. A widget with its own time keeps it.

class QCoreApplication;

namespace pictavo {

inline constexpr int kHintDisplayTimeMs = 15000;

// Installs the filter on app (once; a second call changes the time).
void SetHintDisplayTime(QCoreApplication *app, int milliseconds = kHintDisplayTimeMs);

} // namespace pictavo
