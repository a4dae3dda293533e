#pragma once
// The demo site's addresses across restarts. The window program serves the demo on a fixed port when
// it is free, so the last page, favorites and queued lines of an earlier demo run still work. When
// that port is taken, the demo runs on another one, and the addresses kept in the data folder are
// moved to it before the window reads them.
//
//   quint16 port = StartDemoSite(site, kDemoDefaultPort);   // kDemoDefaultPort, or another free one
//   if (port != kDemoDefaultPort) MoveDemoAddressesInDataFolder(dataFolder, port);

#include <QString>

namespace pictavo {

class DemoSite;

// Far from the ports other local servers take by habit, below the ephemeral range (32768-60999 on
// Linux is the usual range, but few programs bind here deliberately).
inline constexpr quint16 kDemoDefaultPort = 47231;

// Starts the site on preferred when that port is free, else on any free port; 0 when neither works.
quint16 StartDemoSite(DemoSite &site, quint16 preferred);

// Every address on the demo site's hosts ("http://" + a name ending in "photos.localhost" + ":PORT")
// with its port replaced by port; all other text as it was.
QString MoveDemoAddresses(const QString &text, quint16 port);

// In the data folder: the settings files (pictavo.ini, pictavo2.ini) and the queue files of every
// session that no running instance holds. Each file is rewritten whole (atomically) only when an
// address changed. Gives the number of files rewritten.
int MoveDemoAddressesInDataFolder(const QString &dataFolder, quint16 port);

} // namespace pictavo
