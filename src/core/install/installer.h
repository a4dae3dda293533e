#pragma once
// The work of the installation wizard, without windows: install the bundle with its shortcuts and
// icons, record where it went, remove it again, and make a portable copy.

#include "install/installer_parameters.h"

#include <QString>
#include <QStringList>

namespace pictavo {

inline const QString kCannotInstallHere = QStringLiteral("Cannot install at this location");
inline const QString kCouldNotCreateDestination = QStringLiteral("Could not create destination path");

// The "Store Settings in:" choice for an install folder: under the Program Files folder the data
// lives in the user's data folders (roaming when the roaming box is checked), elsewhere beside the
// program. The roaming box is shown only under the Program Files folder.
inline const QString kSettingsLocal = QStringLiteral("Application Data - Local");
inline const QString kSettingsRoaming = QStringLiteral("Application Data - Roaming");
inline const QString kSettingsExeFolder = QStringLiteral(".exe folder");
struct SettingsLocation {
  QString choice;
  bool roamingBoxVisible = false;
};
SettingsLocation SettingsLocationFor(const QString &installFolder, const QString &programFilesFolder,
                                     bool roaming);

// A folder no installation may go to: the root, the root of a mounted file system (mountPoints: as
// /proc/self/mountinfo lists them when empty), or a folder named desktop (any case).
bool IsForbiddenInstallFolder(const QString &folder, const QStringList &mountPoints = {});
QStringList MountPoints();

struct InstallChoices {
  bool desktopIcon = true;
  bool startMenu = true;
  bool roaming = true;
};

struct InstallOutcome {
  QString error; // empty: installed
  bool desktopIconMade = false;
};

// Creates the install folder, copies the bundle, then makes the chosen shortcuts and installs the
// icons for the parameters' user.
InstallOutcome InstallProgram(const InstallerParameters &p, const InstallChoices &choices);
// The installation record, and the ".roaming" marker beside the executable made or removed; also after
// a failed copy (the folder is then recorded all the same, as the user chose it).
void WriteInstallRecord(const InstallerParameters &p, bool roaming);

// File names of the shortcuts the installation makes for p.
QString DesktopShortcutPath(const InstallerParameters &p);
QString MenuEntryPath(const InstallerParameters &p);
QString UninstallEntryPath(const InstallerParameters &p);

// Removes the shortcuts, the icons and the bundle in the install folder. Settings, data and the
// installation record stay (the record names a folder that is gone, so it is passed over).
// Empty on success, else what failed.
QString UninstallProgram(const InstallerParameters &p);

// The portable copy's folder: "orvanesoftware" in the temporary folder.
QString PortableCopyFolder();
// The archive of the copy, beside it in that folder.
QString PortableArchivePath();
// Replaces the folder with a fresh copy of the bundle in its subfolder "pictavo" and writes the
// archive of that subfolder beside it. Empty on success, else what failed.
QString MakePortableCopy(const QString &bundleFolder);

} // namespace pictavo
