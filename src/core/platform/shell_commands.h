#pragma once
// Opening things for the user: documents and addresses with the desktop's default program, folders
// and files in the file manager, programs with administrator rights. Programs are always started with
// an argument list, never through a shell, so no text from outside can change what runs.
//
// Everything is started through a replaceable launcher, so tests (and a sandbox) can see what would
// run without running it.

#include <QString>
#include <QStringList>
#include <functional>

namespace pictavo {

struct ShellLauncher {
  // Starts a program detached; its process id, or 0 when it could not start.
  std::function<qint64(const QString &program, const QStringList &args, const QString &folder)> startDetached;
  // Asks the desktop's file manager to show these files selected (freedesktop FileManager1.ShowItems
  // over D-Bus); false when no file manager answers.
  std::function<bool(const QStringList &paths)> showItems;
  // Runs a program and waits for its end: its exit code, or -1 when it could not start or crashed.
  std::function<int(const QString &program, const QStringList &args)> run;
};

// Installs a launcher (missing members fall back to the real ones) and returns the previous one.
ShellLauncher SetShellLauncher(ShellLauncher launcher);
ShellLauncher DefaultShellLauncher();

// The program named in "QuillonPath.ini" in the company folder under the local data folder (failing
// that, the roaming one) when its trimmed text names an existing program; else empty.
QString AlternativeFileManager();

// Results of ShellOpen and RunElevated: a started process's id (> 0), or one of these.
inline constexpr int kShellShownFolder = 0;
inline constexpr int kShellMissingTarget = -1;
inline constexpr int kShellNotStarted = -2;

// A .desktop shortcut is resolved first (a folder target replaces the path; a missing file target
// shows "Could not find target file: " and gives -1; an application entry runs its program).
// An existing folder is shown in the file manager (0; kShellNotStarted when nothing could show it).
// Otherwise, without parameters, the target
// (file or address) is opened with xdg-open; with parameters, the target is run as a program with
// them as arguments (split like a command line, no shell), in folder when given.
int ShellOpen(const QString &target, const QString &parameters = QString(), const QString &folder = QString());
// The program run through pkexec with the parameters as arguments.
int RunElevated(const QString &program, const QString &parameters = QString(), const QString &folder = QString());
// The program run through pkexec with these arguments, waited for (blocks the caller; use a helper
// thread in a window): its exit code (pkexec gives 126 when the user dismissed the question, 127 when
// not authorised), or kShellNotStarted when pkexec is missing or could not be started.
int RunElevatedAndWait(const QString &program, const QStringList &args);
// Starts a command line (program and arguments, split without a shell); returns its process id.
// Throws std::system_error when it cannot start.
qint64 RunCommandLine(const QString &commandLine);

// Shows a file selected in the file manager (or its folder opened), or opens a folder.
// False when the path does not exist or nothing could be started.
bool ShowInExplorer(const QString &path);
// Opens the (unquoted) path in the alternative file manager when there is one, else the default one.
bool OpenInExplorer(const QString &path);

// What the folder commands of the window ("Open the data folder", the settings' "Open", the
// subfolder "...") say when the folder could not be shown.
QString FolderNotOpenedMessage(const QString &folder);
QString FolderMissingMessage(const QString &folder);
// Shows an existing folder in the file manager; when the folder is missing or no program could be
// started to show it, tells the user so (ShowError), naming the folder, and gives false.
bool OpenFolderForUser(const QString &folder);

} // namespace pictavo
