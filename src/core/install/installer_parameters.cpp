/*
 * Builds the installer's parameters for this process, reads and writes the installation record,
 * and forms the elevated command line with its quoting. CurrentInstallerParameters settles the
 * user first, derives every per-user path from that user's data home, and only then lets the
 * record override the default install folder.
 */
#include "install/installer_parameters.h"

#include "platform/program_folders.h"
#include "platform/special_folders.h"
#include "support/delimited_text.h"
#include "support/file_paths.h"
#include "support/ini_text.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QFileInfo>

namespace pictavo {

QString InstallerParameters::iconsRoot() const
{
  return JoinPath(user.localAppData, QStringLiteral("icons"));
}

QString RecordedInstallFolder(const QString &installIniPath)
{
  const auto text = TryReadTextFile(installIniPath);
  if (!text)
    return QString();
  // Only the first non-empty line of the section counts: if it names a folder that no longer
  // exists, the result is empty and later lines are not tried.
  for (const QString &line : ReadIniSection(QStringLiteral("installation_path"), SplitLines(*text), false)) {
    const QString folder = Trim(line);
    if (!folder.isEmpty())
      return QFileInfo(folder).isDir() ? WithSlash(folder) : QString();
  }
  return QString();
}

QString InstallRecordText(const QString &installFolder)
{
  // Uses CRLF line ends; for "/opt/x/" the text is "[installation_path]\r\n/opt/x/\r\n".
  return QStringLiteral("[installation_path]\r\n") + installFolder + QStringLiteral("\r\n");
}

InstallerParameters CurrentInstallerParameters()
{
  const FolderEnvironment folders = CurrentFolderEnvironment();
  InstallerParameters p;
  p.exeName = QStringLiteral("pictavo");
  p.displayName = QStringLiteral("Orvane Pictavo");
  p.companyFolder = CompanyFolderName();
  p.uninstallEntryName = QStringLiteral("Uninstall ") + p.displayName;
  // Must come before the menu folder and the record path, because both are built from this user's
  // data home.
  p.user = CurrentInstallUser();
  p.programFilesFolder = WithSlash(folders.programFilesFolder);
  p.installFolder = WithSlash(JoinPath(p.programFilesFolder, p.companyFolder));
  p.startMenuFolder = JoinPath(p.user.localAppData, QStringLiteral("applications"));
  p.installIniPath =
      JoinPath3(p.user.localAppData, p.companyFolder, p.exeName + QStringLiteral(".install.ini"));
  // Read only once installIniPath is set; with programFilesFolder "/opt/" and company folder "x",
  // the default "/opt/x/" stays unless the record names an existing folder.
  const QString recorded = RecordedInstallFolder(p.installIniPath);
  if (!recorded.isEmpty())
    p.installFolder = recorded;
  p.bundleFolder = WithSlash(QFileInfo(folders.exeFilePath).absolutePath());
  return p;
}

QStringList ElevatedWizardCommand(const QString &exeFilePath, bool uninstall)
{
  QStringList cmd;
  for (const char *name :
       {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
    const QString value = qEnvironmentVariable(name);
    // Unset or empty variables are left out; a set one is passed as NAME=value, for example
    // "DISPLAY=:0".
    if (!value.isEmpty())
      cmd << QString::fromLatin1(name) + u'=' + value;
  }
  cmd << exeFilePath << (uninstall ? QStringLiteral("uninstall") : QStringLiteral("forceinstall"));
  return cmd;
}

QString JoinCommandLine(const QStringList &args)
{
  QStringList quoted;
  // a is a copy, so replace leaves args untouched; say"hi becomes "say"""hi".
  for (QString a : args)
    quoted << u'"' + a.replace(u'"', QStringLiteral("\"\"\"")) + u'"';
  return quoted.join(u' ');
}

} // namespace pictavo
