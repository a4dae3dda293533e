#pragma once
// The two folders every other path builds on: the program folder (where the executable lies) and the
// data folder (where settings, databases, logs and sessions live).
//
// Data folder rules, in order:
//   1. switch "noinstall": the program folder (after a notice, once per process, when that lies
//      under /opt);
//   2. program folder under the Program Files folder (/opt): the local data folder ($XDG_DATA_HOME)
//      joined with the program folder's last component (at most 100 characters) - or the roaming one
//      ($XDG_CONFIG_HOME) when a file named as the executable plus ".roaming" lies beside it;
//      created with its parents;
//   3. otherwise the program folder.
// Folders returned here end with "/".

#include <QString>
#include <optional>

namespace pictavo {

// Canonical path of the running executable (links resolved).
QString ExeFilePath();
// Its file name: "pictavo".
QString ExeName();
// Canonical folder of the executable with a trailing "/"; computed once per process.
QString ExeFolder();

// Everything the data folder depends on, so tests can give their own.
struct FolderEnvironment {
  QString exeFilePath;        // the executable (its ".roaming" marker lies beside it)
  QString programFolder;      // with trailing "/"
  QString programFilesFolder; // "/opt/"
  QString localAppData;       // $XDG_DATA_HOME or ~/.local/share
  QString roamingAppData;     // $XDG_CONFIG_HOME or ~/.config
  bool noInstall = false;     // the "noinstall" switch
};

// The real environment, unless an override is set.
FolderEnvironment CurrentFolderEnvironment();
// Replaces the environment for the whole process (tests, and tools that must keep their data apart);
// std::nullopt goes back to the real one. ExeFolder and ExeFilePath are not affected.
void SetFolderEnvironmentOverride(std::optional<FolderEnvironment> env);
QString DataFolderFor(const FolderEnvironment &env);
// Decided anew at every call from CurrentFolderEnvironment().
QString DataFolder();

// Whether the lower-cased program folder begins with the lower-cased Program Files folder (both
// compared with a trailing "/", so /optional is not under /opt).
bool RunningFromProgramFiles(const QString &programFolder, const QString &programFilesFolder);
bool RunningFromProgramFiles();

} // namespace pictavo
