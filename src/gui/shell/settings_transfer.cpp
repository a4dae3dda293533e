/*
 * Moves data files left beside the executable into a per-user data folder, at most once per
 * process: the public entry gathers the real folders and owner, TransferSettings turns away setups
 * it does not apply to, picks candidates by name, creates the target and copies each file before
 * deleting its source, and handOver gives what it created to the set owner.
 */
#include "shell/settings_transfer.h"

#include "install/install_user.h"
#include "platform/program_folders.h"
#include "platform/special_folders.h"
#include "support/file_operations.h"
#include "support/file_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <unistd.h>

namespace pictavo {

namespace {

QString lastComponent(const QString &folder)
{
  // Example: "/opt/pictavo/" gives "pictavo"; the name is cut to 100 characters.
  QString f = WithoutSlash(folder);
  return f.mid(f.lastIndexOf(u'/') + 1).left(100);
}

bool isDevelopmentFolder(const QString &programFolder)
{
  const QStringList parts = programFolder.toLower().split(u'/', Qt::SkipEmptyParts);
  for (const char *tool : {"codegear", "borland", "embarcadero"}) {
    if (parts.contains(QLatin1String(tool)))
      return true;
  }
  return false;
}

QString existingAncestor(const QString &path)
{
  QString p = WithoutSlash(path);
  // Climbs until a path exists or no slash is left, giving the deepest folder mkpath will not
  // create.
  while (!QFileInfo::exists(p) && p.contains(u'/'))
    p = WithoutSlash(ParentFolder(p));
  return p;
}

// The path, and the folders between it and stopAt (exclusive) that the transfer created, to the owner.
void handOver(const SettingsTransferEnvironment &env, const QString &path, const QString &stopAt)
{
  // An owner id of -1 leaves everything with the running user.
  if (env.ownerUid == uid_t(-1))
    return;
  QString p = WithoutSlash(path);
  const QString stop = WithoutSlash(stopAt);
  while (!p.isEmpty() && p != stop) {
    // With an empty stopAt, only the path itself changes owner, as for a single moved file.
    if (lchown(QFile::encodeName(p).constData(), env.ownerUid, env.ownerGid) != 0 || stop.isEmpty())
      break;
    const QString parent = WithoutSlash(ParentFolder(p));
    // Example: path "/home/u/.local/share/pictavo" with stopAt "/home/u/.local/share": pictavo
    // changes owner, its parent is no longer than stopAt, and the walk ends.
    if (parent == p || parent.size() <= stop.size())
      break;
    p = parent;
  }
}

} // namespace

bool CanWriteFolder(const QString &folder)
{
  const QString probe = JoinPath(folder, QStringLiteral("test.exe"));
  QFile f(probe);
  // NewOnly fails when the probe already exists, so a leftover probe file makes the folder read as
  // not writable.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return false;
  f.write("x");
  f.close();
  QFile::remove(probe);
  return true;
}

QStringList SettingsTransferCandidates(const QString &programFolder, const QString &packageList)
{
  QStringList out;
  const QStringList names = QDir(programFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString &name : names) {
    const QString lower = name.toLower();
    // These are substring tests, not suffix tests: "notes.txt.bak" is a candidate too.
    if (lower.contains(u"bugreport.txt") || IsBundleFile(programFolder, name, packageList))
      continue;
    for (const char *mark : {".ini", ".log", ".txt", ".db", ".positions"}) {
      if (lower.contains(QLatin1String(mark))) {
        out << name;
        break;
      }
    }
  }
  return out;
}

QString SettingsTransferTarget(const SettingsTransferEnvironment &env)
{
  return WithSlash(JoinPath(env.localAppData, lastComponent(env.programFolder)));
}

SettingsTransferOutcome TransferSettings(const SettingsTransferEnvironment &env, const SettingsTransferUi &ui)
{
  if (env.noInstall || !RunningFromProgramFiles(env.programFolder, env.programFilesFolder))
    return SettingsTransferOutcome::NotApplicable;
  if (env.programFolder.contains(u"pstools") || isDevelopmentFolder(env.programFolder))
    return SettingsTransferOutcome::NotApplicable;
  const QStringList candidates = SettingsTransferCandidates(env.programFolder, env.packageList);
  if (candidates.isEmpty())
    return SettingsTransferOutcome::NoCandidates;

  // Without write rights and not admin, the process ends whatever the answer; OK only adds the
  // elevated restart first.
  if (!env.canWriteProgramFiles && !env.isAdmin) {
    if (ui.askOkCancel && ui.askOkCancel(QStringLiteral("The program requires administrator privileges.\r"
                                                        "Click OK to restart the program as an administrator."))) {
      if (ui.restartElevated)
        ui.restartElevated();
    }
    return SettingsTransferOutcome::EndProcess;
  }

  const QString target = SettingsTransferTarget(env);
  const QString existed = existingAncestor(target);
  // The target exists before the notice, and the folders mkpath added below the existing ancestor
  // are handed over with it.
  QDir().mkpath(target);
  handOver(env, target, existed);
  if (ui.info)
    ui.info(QStringLiteral("The following files will be transferred from ") + env.programFolder + u'\r' +
            QStringLiteral("to: ") + target + u'\r' + candidates.join(u'\n'));
  for (const QString &name : candidates) {
    const QString source = env.programFolder + name;
    const QString dest = target + name;
    if (QFileInfo::exists(dest)) {
      const bool ok = ui.askOkCancel && ui.askOkCancel(QStringLiteral("Overwrite destination file ") + dest +
                                                       QStringLiteral("? (already exists in ") + target + u')');
      if (!ok)
        continue;
      DeleteFileIfExists(dest);
    }
    // A deletion that failed leaves the file in place; it is reported and skipped rather than
    // copied over.
    if (QFileInfo::exists(dest)) {
      if (ui.info)
        ui.info(QStringLiteral("Destination file ") + dest + QStringLiteral(" already exists in ") + target);
      continue;
    }
    // The source is removed only once the copy is seen on disk, so a failed copy leaves it where
    // it was.
    if (CopyFileTo(source, dest) && QFileInfo::exists(dest)) {
      handOver(env, dest, QString());
      QFile::remove(source);
    }
    // A source still present means the copy or its removal failed; declined overwrites left the
    // loop earlier and are not reported.
    if (QFileInfo::exists(source) && ui.info)
      ui.info(QStringLiteral("Could not move file ") + source);
  }
  return SettingsTransferOutcome::Transferred;
}

SettingsTransferOutcome TransferSettingsFromProgramFilesToLocalSettings(const SettingsTransferUi &ui, bool isAdmin)
{
  static std::atomic<bool> done{false};
  // exchange lets only the first caller through, even from several threads.
  if (done.exchange(true))
    return SettingsTransferOutcome::NotApplicable;
  const QString data = DataFolder();
  QDir().mkpath(data);
  QDir::setCurrent(data);

  const FolderEnvironment folders = CurrentFolderEnvironment();
  SettingsTransferEnvironment env;
  env.programFolder = folders.programFolder;
  env.programFilesFolder = folders.programFilesFolder;
  env.localAppData = folders.localAppData;
  env.isAdmin = isAdmin;
  env.noInstall = folders.noInstall;
  const InstallUser user = CurrentInstallUser();
  // When the install user changes owner, the target's parent and the owner of moved files are that
  // user's.
  if (user.changesOwner()) {
    env.localAppData = user.localAppData;
    env.ownerUid = user.uid;
    env.ownerGid = user.gid;
  }
  if (RunningFromProgramFiles(env.programFolder, env.programFilesFolder))
    env.canWriteProgramFiles = CanWriteFolder(env.programFilesFolder);
  return TransferSettings(env, ui);
}

} // namespace pictavo
