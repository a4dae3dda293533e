#pragma once
// Whether a start of the program is an installation: the program file was just downloaded (it runs
// from a folder named like a download, from the desktop or from the user's download folder) or the
// user asked for it.

#include <QString>

namespace pictavo {

struct InstallDecisionInput {
  QString programFolder; // with trailing "/"
  QString exeFilePath;
  QString desktopFolder;  // the user's XDG desktop folder
  QString downloadFolder; // the user's XDG download folder
  QString buildFolder;    // the build tree this executable was built in (never installs from there)
  bool noInstall = false;
  bool forceInstall = false;
};

struct InstallDecision {
  bool install = false;
  // "You cannot run this program from your desktop" is to be shown first.
  bool warnDesktop = false;
};

// Not with "noinstall"; always with "forceinstall"; never from the build tree; else only when the
// lower-cased program folder contains neither "pstools" nor "scripts", and it contains "incoming", or
// the executable's path contains "_setup", or the folder is a desktop folder (a folder named desktop,
// or the user's desktop folder), or it is the download folder or a folder directly inside it.
InstallDecision DecideInstallation(const InstallDecisionInput &in);

} // namespace pictavo
