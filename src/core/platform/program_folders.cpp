/*
 * Locates the executable and decides the data folder. CurrentFolderEnvironment gathers the
 * executable path, the program, program-files and app-data folders and the "noinstall" switch,
 * unless a process-wide override, guarded by a mutex, has been set. DataFolderFor turns such an
 * environment into a folder, and DataFolder joins the two steps.
 */
#include "platform/program_folders.h"

#include "platform/special_folders.h"
#include "support/command_line.h"
#include "support/file_paths.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <mutex>

namespace pictavo {

QString ExeFilePath()
{
  // Resolved once per process from the Linux /proc link; canonicalFilePath gives an empty string
  // when the link cannot be resolved.
  static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return path;
}

QString ExeName() { return QFileInfo(ExeFilePath()).fileName(); }

QString ExeFolder()
{
  static const QString folder = WithSlash(QFileInfo(ExeFilePath()).canonicalPath());
  return folder;
}

namespace {

std::mutex overrideMutex;
std::optional<FolderEnvironment> environmentOverride;

} // namespace

void SetFolderEnvironmentOverride(std::optional<FolderEnvironment> env)
{
  std::lock_guard lock(overrideMutex);
  environmentOverride = std::move(env);
}

FolderEnvironment CurrentFolderEnvironment()
{
  {
    std::lock_guard lock(overrideMutex);
    // An override replaces every field at once; none of its fields is mixed with the live values.
    if (environmentOverride)
      return *environmentOverride;
  }
  FolderEnvironment env;
  env.exeFilePath = ExeFilePath();
  env.programFolder = ExeFolder();
  env.programFilesFolder = WithSlash(ProgramFilesFolder());
  env.localAppData = LocalAppDataFolder();
  env.roamingAppData = RoamingAppDataFolder();
  env.noInstall = HasParam(QStringLiteral("noinstall"));
  return env;
}

bool RunningFromProgramFiles(const QString &programFolder, const QString &programFilesFolder)
{
  if (programFilesFolder.isEmpty())
    return false;
  // Both sides get a trailing slash, so "/opt/app2/" is not taken as inside "/opt/app/";
  // LowerAscii makes the test ignore ASCII case.
  return LowerAscii(WithSlash(programFolder)).startsWith(LowerAscii(WithSlash(programFilesFolder)));
}

bool RunningFromProgramFiles()
{
  return RunningFromProgramFiles(ExeFolder(), ProgramFilesFolder());
}

QString DataFolderFor(const FolderEnvironment &env)
{
  const bool underProgramFiles = RunningFromProgramFiles(env.programFolder, env.programFilesFolder);
  if (env.noInstall) {
    // Said once per process (for each program folder): the data folder is looked up many times
    // during start-up alone.
    static std::mutex toldMutex;
    static QSet<QString> told;
    bool first = false;
    if (underProgramFiles) {
      std::lock_guard lock(toldMutex);
      first = !told.contains(env.programFolder);
      told.insert(env.programFolder);
    }
    if (first) {
      const QString pf = WithoutSlash(env.programFilesFolder);
      ShowInfo(QStringLiteral("You have specified \"noinstall\" while in \"") + pf +
               QStringLiteral("\".\rSome settings will be created in ") + pf);
    }
    // With noinstall the program folder is used even under the program-files folder; the notice
    // above only warns.
    return WithSlash(env.programFolder);
  }
  if (!underProgramFiles)
    return WithSlash(env.programFolder);
  const QString trimmed = WithoutSlash(env.programFolder);
  // Example: "/opt/tools/pictavo/" gives the component "pictavo", cut to at most 100 characters.
  const QString component = trimmed.mid(trimmed.lastIndexOf(u'/') + 1).left(100);
  // A file beside the executable, named like it plus ".roaming", selects the roaming app-data
  // folder instead of the local one.
  const bool roaming = QFileInfo::exists(env.exeFilePath + QStringLiteral(".roaming"));
  const QString folder = WithSlash(JoinPath(roaming ? env.roamingAppData : env.localAppData, component));
  QDir().mkpath(folder);
  return folder;
}

QString DataFolder() { return DataFolderFor(CurrentFolderEnvironment()); }

} // namespace pictavo
