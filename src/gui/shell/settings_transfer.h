#pragma once
// The one-time move of data files out of a protected program folder. A program installed under /opt
// keeps its data in the user's data folder; data files an older copy left beside the executable
// (settings, logs, databases) are moved there once, with the user's consent for each overwrite.
//
// Everything the move depends on comes in as arguments, so it can be exercised on test folders; the
// questions and notices go through the given callbacks (message boxes in the program).

#include "install/program_bundle.h"

#include <QString>
#include <QStringList>
#include <functional>

#include <sys/types.h>

namespace pictavo {

struct SettingsTransferEnvironment {
  QString programFolder;      // with trailing "/"
  QString programFilesFolder; // "/opt/"
  QString localAppData;       // the target's parent: always the local data folder
  bool canWriteProgramFiles = false;
  bool isAdmin = false;       // the "is_admin" switch
  bool noInstall = false;     // the "noinstall" switch: the program folder is the data folder, nothing moves
  // The package's list of installed paths; its files, like those of the bundle's manifest, are the
  // program's own and never move.
  QString packageList = kDebianFileList;
  // Owner of the moved files and of the target folder; -1: the process's own user. An elevated
  // restart (pkexec) moves the files for the user who started it.
  uid_t ownerUid = uid_t(-1);
  gid_t ownerGid = gid_t(-1);
};

struct SettingsTransferUi {
  std::function<void(const QString &text)> info;
  // OK/Cancel question; true for OK.
  std::function<bool(const QString &text)> askOkCancel;
  // Starts the program again with administrator rights (no arguments).
  std::function<void()> restartElevated;
};

enum class SettingsTransferOutcome {
  NotApplicable, // not under /opt, or a development folder: nothing to do
  NoCandidates,  // nothing to move
  Transferred,   // the candidates were handled (some may have been skipped)
  EndProcess,    // no rights: the process must end now, before any window exists
};

// Files of the program folder (not folders) whose lower-cased name contains ".ini", ".log", ".txt",
// ".db" or ".positions", except names containing "bugreport.txt" and the program's own files (listed
// in the bundle's manifest or in the package's list); sorted by name.
QStringList SettingsTransferCandidates(const QString &programFolder, const QString &packageList = kDebianFileList);
// The data folder that receives them: localAppData joined with the program folder's last component.
QString SettingsTransferTarget(const SettingsTransferEnvironment &env);

SettingsTransferOutcome TransferSettings(const SettingsTransferEnvironment &env, const SettingsTransferUi &ui);

// Makes the data folder the current directory, then moves the files with the process's real
// environment and message boxes through ui. Runs once per process; later calls give NotApplicable.
// Run elevated through pkexec, the target is the invoking user's data folder, and what is moved
// there belongs to that user.
SettingsTransferOutcome TransferSettingsFromProgramFilesToLocalSettings(const SettingsTransferUi &ui, bool isAdmin);

// Whether a small file can be created (and is deleted again) in folder.
bool CanWriteFolder(const QString &folder);

} // namespace pictavo
