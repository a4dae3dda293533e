#pragma once
// What the installation wizard and the uninstaller work with, set at start-up before the wizard
// opens: where to install, under which names, and where the shortcuts and the installation record go.

#include "install/install_user.h"

#include <QString>
#include <QStringList>

namespace pictavo {

struct InstallerParameters {
  QString installFolder; // with trailing "/": the Program Files folder + company folder, or the recorded one
  QString exeName;       // "pictavo"
  QString displayName;   // "Orvane Pictavo"
  QString companyFolder; // "Orvane Software"
  QString uninstallEntryName; // "Uninstall Orvane Pictavo"
  QString startMenuFolder;    // the user's applications folder
  QString installIniPath;     // <data home>/Orvane Software/pictavo.install.ini
  QString programFilesFolder; // "/opt/"
  QString bundleFolder;       // the running program's bundle, with trailing "/"
  InstallUser user;           // whose shortcuts, record and icons these are

  QString executablePath() const { return installFolder + exeName; }
  QString iconsRoot() const; // <data home>/icons
};

// The parameters for this process: the Program Files folder and the bundle from the folder
// environment, the user from CurrentInstallUser, the install folder replaced by the recorded one
// when the record names an existing folder.
InstallerParameters CurrentInstallerParameters();
// The recorded install folder (section "[installation_path]" of the record), trimmed, with a trailing
// "/"; empty when there is no record or it names no existing folder.
QString RecordedInstallFolder(const QString &installIniPath);
// The record's text: "[installation_path]" and the folder, each a line.
QString InstallRecordText(const QString &installFolder);

// The command line that starts the wizard again with administrator rights through pkexec: env with
// the variables that reach the user's display (pkexec clears the environment, and the wizard is a
// window), then the program with "uninstall" or "forceinstall" (the elevated copy runs with root's
// folders, where the download-folder rule would not find it).
QStringList ElevatedWizardCommand(const QString &exeFilePath, bool uninstall);
// Arguments joined so that QProcess::splitCommand gives them back: each quoted, quotes tripled.
QString JoinCommandLine(const QStringList &args);

} // namespace pictavo
