#pragma once
// The command-line switches the window program reads at start-up. A leading "/" is optional
// (HasParam); "--name" is taken as "name" too, so "pictavo --demo" works as a user would type it.

#include <QString>
#include <QStringList>

namespace pictavo {

struct StartupOptions {
  bool noInstall = false;    // "noinstall": the data folder is the program folder
  bool forceInstall = false; // "forceinstall": the installation wizard
  bool uninstall = false;    // "uninstall": the wizard's removal page
  bool isAdmin = false;      // "is_admin": behave as if /opt were writable
  bool noMutex = false;      // "nomutex": no single-instance check at all
  bool debug = false;        // "debug": debug flag and the thread-status lights
  bool demo = false;         // "demo": the demo site runs in-process; site and services point at it
  quint16 demoPort = 0;      // "demo_port=N": the port the demo site prefers; 0: its fixed default
  QString url;               // "url=address" (or url:address): opened when the window appears
  QString site;              // "site=prefix": the photo site's address, e.g. http://www.photos.localhost:8080
  QString services;          // "services=prefix": the maker's services
  QString screenshot;        // "screenshot=FILE": PNG of the window after the first parsed page, then close
  QString screenshotWindow;  // "screenshot_window=update": the shot is of the Live Update window the menu's check opens
  QString dataFolder;        // "data=FOLDER": keep settings, logs and sessions there (tests, portable use)
  QString search;            // "search=TEXT": a library search once the first page is read
  bool favorites = false;    // "favorites": the favorites panel opened once the first page is read
  qint64 restartOf = 0;      // "restart_of=PID": started by "Restart" of that dying copy; wait for it to end

  // From the process's arguments as ProgramArguments gives them.
  static StartupOptions FromArguments();
};

// "--demo" -> "demo", "--url=x" -> "url=x"; anything else stays.
QStringList NormaliseSwitches(const QStringList &args);

} // namespace pictavo
