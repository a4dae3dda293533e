/*
 * Installs, records and removes the program for the user in InstallerParameters, and builds a
 * portable copy in the temporary folder. InstallProgram copies the bundle first and only then
 * writes the desktop and menu entries and the icons, stopping at the first failed shortcut.
 * WriteInstallRecord is a separate call that notes the folder and sets the roaming marker.
 * UninstallProgram removes the shortcuts, icons and marker before the bundle, so that the install
 * folder can end up empty and be removed.
 */
#include "install/installer.h"

#include "install/desktop_entries.h"
#include "install/program_bundle.h"
#include "platform/program_folders.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace pictavo {
namespace {

// Mount points in /proc/self/mountinfo escape blanks and the like as \ooo.
QString unescapeMountPath(const QString &field)
{
  // Works on bytes so that a decoded escape joins the neighbouring UTF-8 bytes before they turn
  // back into text; for example "/mnt/my\040disk" becomes "/mnt/my disk".
  QByteArray out;
  const QByteArray in = field.toUtf8();
  for (qsizetype i = 0; i < in.size(); ++i) {
    // Needs three characters after the backslash; a backslash too near the end, or one not
    // followed by three octal digits, is copied as it stands.
    if (in[i] == '\\' && i + 3 < in.size()) {
      bool ok = false;
      const int code = in.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += char(code);
        // Skips the three digits; the loop's own increment then steps past the last one.
        i += 3;
        continue;
      }
    }
    out += in[i];
  }
  return QString::fromUtf8(out);
}

void removeIfEmpty(const QString &folder)
{
  QDir().rmdir(WithoutSlash(folder));
}

} // namespace

SettingsLocation SettingsLocationFor(const QString &installFolder, const QString &programFilesFolder,
                                     bool roaming)
{
  SettingsLocation s;
  // The roaming box and the Local or Roaming choice apply only when RunningFromProgramFiles
  // accepts the trimmed folder; any other folder keeps its settings beside the executable, and
  // roaming is ignored.
  if (RunningFromProgramFiles(WithSlash(installFolder.trimmed()), programFilesFolder)) {
    s.roamingBoxVisible = true;
    s.choice = roaming ? kSettingsRoaming : kSettingsLocal;
  } else {
    s.choice = kSettingsExeFolder;
  }
  return s;
}

QStringList MountPoints()
{
  QStringList out;
  QFile f(QStringLiteral("/proc/self/mountinfo"));
  if (!f.open(QIODevice::ReadOnly))
    return out;
  // The mount point is the fifth blank-separated field of each line; the empty piece after the
  // final newline has too few fields and is skipped.
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() > 4)
      out << unescapeMountPath(QString::fromUtf8(fields[4]));
  }
  return out;
}

bool IsForbiddenInstallFolder(const QString &folder, const QStringList &mountPoints)
{
  // cleanPath drops a trailing slash and "." parts, so "/mnt/usb/" compares equal to a listed
  // "/mnt/usb"; an empty or blank folder is refused.
  const QString clean = QDir::cleanPath(folder.trimmed());
  if (clean.isEmpty() || clean == u"/")
    return true;
  // Matches only the last component, in any case: "/home/u/Desktop" becomes "/home/u/desktop/" and
  // is refused, while "/home/u/Desktop/app" is not.
  if (LowerAscii(WithSlash(clean)).endsWith(u"/desktop/"))
    return true;
  // Only an exact mount point is refused; a folder below one, such as "/mnt/usb/app", passes.
  const QStringList mounts = mountPoints.isEmpty() ? MountPoints() : mountPoints;
  for (const QString &m : mounts) {
    if (QDir::cleanPath(m) == clean)
      return true;
  }
  return false;
}

QString DesktopShortcutPath(const InstallerParameters &p)
{
  return JoinPath(p.user.desktopFolder, p.displayName + QStringLiteral(".desktop"));
}

QString MenuEntryPath(const InstallerParameters &p)
{
  return JoinPath(p.startMenuFolder, kMenuEntryFile);
}

QString UninstallEntryPath(const InstallerParameters &p)
{
  return JoinPath(p.startMenuFolder, kUninstallEntryFile);
}

InstallOutcome InstallProgram(const InstallerParameters &p, const InstallChoices &choices)
{
  InstallOutcome out;
  if (!QDir().mkpath(p.installFolder) || !QFileInfo(p.installFolder).isDir()) {
    out.error = kCouldNotCreateDestination;
    return out;
  }
  // A failed copy returns before any shortcut is written, so no entry points at a missing
  // executable.
  out.error = CopyBundle(p.bundleFolder, p.installFolder);
  if (!out.error.isEmpty())
    return out;

  DesktopEntrySpec program;
  program.name = p.displayName;
  program.comment = QStringLiteral("Save pictures from a photo-sharing site");
  program.exec = {p.executablePath()};
  program.workingFolder = WithoutSlash(p.installFolder);
  program.icon = kProgramIconName;
  program.categories = QStringLiteral("Graphics;Photography;");
  if (choices.desktopIcon) {
    // The desktop icon comes before the menu entries; if it fails, nothing further is attempted.
    out.desktopIconMade = WriteDesktopEntry(DesktopShortcutPath(p), program, true, p.user);
    if (!out.desktopIconMade) {
      out.error = QStringLiteral("Could not create the desktop icon ") + DesktopShortcutPath(p);
      return out;
    }
  }
  if (choices.startMenu) {
    // Starts as a copy of the program entry, so it keeps the working folder and the executable and
    // changes only the name, comment, arguments, icon and categories.
    DesktopEntrySpec uninstall = program;
    uninstall.name = p.uninstallEntryName;
    uninstall.comment = QStringLiteral("Remove ") + p.displayName + QStringLiteral(" from this computer");
    uninstall.exec = {p.executablePath(), QStringLiteral("uninstall")};
    uninstall.icon = QStringLiteral("user-trash");
    uninstall.categories = QStringLiteral("Settings;");
    if (!WriteDesktopEntry(MenuEntryPath(p), program, false, p.user) ||
        !WriteDesktopEntry(UninstallEntryPath(p), uninstall, false, p.user)) {
      out.error = QStringLiteral("Could not create the menu entries in ") + p.startMenuFolder;
      return out;
    }
  }
  // An icon failure is reported but undoes nothing: the bundle and shortcuts stay, and
  // desktopIconMade keeps its value.
  if (!InstallProgramIcons(p.installFolder, p.iconsRoot(), p.user))
    out.error = QStringLiteral("Could not install the program's icons in ") + p.iconsRoot();
  return out;
}

void WriteInstallRecord(const InstallerParameters &p, bool roaming)
{
  const QString folder = QFileInfo(p.installIniPath).absolutePath();
  QDir().mkpath(folder);
  try {
    WriteTextFile(p.installIniPath, InstallRecordText(p.installFolder));
  } catch (...) {
    // The record only remembers the folder for the next installation; the install itself stands.
  }
  // parentsUpTo is the data home, so the company folder made just above is handed to the user
  // along with the record.
  GiveToUser(p.user, p.installIniPath, p.user.localAppData);
  // An empty file beside the executable; only its existence carries the choice.
  const QString marker = p.executablePath() + QStringLiteral(".roaming");
  if (roaming) {
    QFile f(marker);
    if (f.open(QIODevice::WriteOnly))
      f.close();
  } else {
    QFile::remove(marker);
  }
}

QString UninstallProgram(const InstallerParameters &p)
{
  QFile::remove(DesktopShortcutPath(p));
  QFile::remove(UninstallEntryPath(p));
  QFile::remove(MenuEntryPath(p));
  // Runs after both menu entries are gone; rmdir removes only an empty folder, so other programs'
  // entries keep the applications folder.
  removeIfEmpty(p.startMenuFolder);
  RemoveProgramIcons(p.iconsRoot());
  // The marker is not in the manifest, so it goes here; otherwise RemoveBundle would find the
  // install folder not empty and leave it.
  QFile::remove(p.executablePath() + QStringLiteral(".roaming"));
  return RemoveBundle(p.installFolder);
}

QString PortableCopyFolder()
{
  return WithSlash(TempPath(QStringLiteral("orvanesoftware")));
}

QString PortableArchivePath()
{
  return PortableCopyFolder() + QStringLiteral("pictavo.tar.gz");
}

QString MakePortableCopy(const QString &bundleFolder)
{
  const QString folder = PortableCopyFolder();
  // Removes a leftover copy, its archive included, so the new copy holds exactly the current
  // bundle.
  if (QFileInfo::exists(folder) && !DeleteFolderReport(folder, true))
    return QStringLiteral("Could not delete directory: ") + folder;
  const QString top = folder + QStringLiteral("pictavo/");
  const QString error = CopyBundle(bundleFolder, top);
  if (!error.isEmpty())
    return error;
  // The archive holds the same folder; tar is given its arguments directly, never through a shell.
  const QString archive = PortableArchivePath();
  QFile::remove(archive);
  QProcess tar;
  // -C makes tar enter the copy folder and store only "pictavo", so its entries are named
  // "pictavo/..." and the archive, which lies beside that subfolder, does not include itself.
  tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                                    WithoutSlash(folder), QStringLiteral("pictavo")});
  // Waits two minutes at most; a timeout, a crash or a non-zero exit code is reported as a failed
  // write.
  if (!tar.waitForFinished(120000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
    return QStringLiteral("Could not write ") + archive;
  return QString();
}

} // namespace pictavo
