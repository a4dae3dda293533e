/*
 * Every launch goes through one process-wide launcher held under a mutex. Its real functions start
 * a process detached, run one and wait for it, or call FileManager1.ShowItems over the session
 * bus. ShellOpen resolves .desktop entries first, sends folders to ShowInExplorer, and otherwise
 * passes the target to xdg-open or runs it with its split parameters. ShowInExplorer and
 * OpenInExplorer prefer the program named by AlternativeFileManager, which reads its ini files
 * again at each call. Results are process ids or the kShell codes.
 */
#include "platform/shell_commands.h"

#include "platform/shortcuts.h"
#include "platform/special_folders.h"
#include "support/file_paths.h"
#include "support/text_files.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>
#include <system_error>

namespace pictavo {
namespace {

qint64 realStartDetached(const QString &program, const QStringList &args, const QString &folder)
{
  qint64 pid = 0;
  // A failed start becomes 0, the launcher's "not started" value; callers test the result with >
  // 0.
  if (!QProcess::startDetached(program, args, folder, &pid))
    return 0;
  return pid;
}

int realRun(const QString &program, const QStringList &args)
{
  QProcess p;
  // The child writes to this process's own output channels. waitForFinished(-1) waits with no time
  // limit. A failed start and a crash both give -1, so only a normal exit returns its code.
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
    return -1;
  return p.exitCode();
}

bool realShowItems(const QStringList &paths)
{
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return false;
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  // The service must be running or activatable; without it the result is false and ShowInExplorer
  // falls back to opening the containing folder.
  const bool available = bus.interface()->isServiceRegistered(service).value() ||
                         bus.interface()->activatableServiceNames().value().contains(service);
  if (!available)
    return false;
  // A plain method call: QDBusInterface would first introspect the service, a second blocking trip.
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                     service, QStringLiteral("ShowItems"));
  QStringList uris;
  for (const QString &p : paths)
    uris.append(QUrl::fromLocalFile(p).toString());
  call << uris << QString();
  // Waits at most 5000 ms; an error reply or a timeout gives false.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

// Shared by all threads; it is only read or replaced under launcherMutex.
std::mutex launcherMutex;
ShellLauncher launcher = DefaultShellLauncher();

ShellLauncher currentLauncher()
{
  std::lock_guard lock(launcherMutex);
  // Returns a copy, so the launcher's function runs after the lock is released and a concurrent
  // SetShellLauncher cannot change it mid-call.
  return launcher;
}

qint64 start(const QString &program, const QStringList &args, const QString &folder = QString())
{
  return currentLauncher().startDetached(program, args, folder);
}

// A positive pid is passed on as the result; 0 or a negative value becomes kShellNotStarted.
int asResult(qint64 pid) { return pid > 0 ? int(pid) : kShellNotStarted; }

// xdg-open reads a leading "-" as an option; a path must never be taken for one.
QString asArgument(const QString &target)
{
  // For example "-x.jpg" becomes "./-x.jpg", the same file relative to the working folder.
  return target.startsWith(u'-') ? QStringLiteral("./") + target : target;
}

bool openWithDefault(const QString &target, const QString &folder = QString())
{
  return start(QStringLiteral("xdg-open"), {asArgument(target)}, folder) > 0;
}

} // namespace

ShellLauncher DefaultShellLauncher() { return ShellLauncher{realStartDetached, realShowItems, realRun}; }

ShellLauncher SetShellLauncher(ShellLauncher replacement)
{
  // Empty members fall back to the real functions, so a test may replace only one of them; the
  // previous launcher is returned for restoring.
  if (!replacement.startDetached)
    replacement.startDetached = realStartDetached;
  if (!replacement.showItems)
    replacement.showItems = realShowItems;
  if (!replacement.run)
    replacement.run = realRun;
  std::lock_guard lock(launcherMutex);
  ShellLauncher previous = std::move(launcher);
  launcher = std::move(replacement);
  return previous;
}

QString AlternativeFileManager()
{
  // The local data folder is tried before the roaming one; a missing ini, or text that does not
  // name an executable file, moves on to the next.
  for (const QString &base : {LocalAppDataFolder(), RoamingAppDataFolder()}) {
    const QString ini = JoinPath3(base, CompanyFolderName(), QStringLiteral("QuillonPath.ini"));
    if (!QFileInfo::exists(ini))
      continue;
    const QString program = TryReadTextFile(ini).value_or(QString());
    const QFileInfo info(program);
    if (!program.isEmpty() && info.isFile() && info.isExecutable())
      return program;
  }
  return QString();
}

int ShellOpen(const QString &target, const QString &parameters, const QString &folder)
{
  QString path = target;
  // A .desktop file is only treated as a shortcut when there are no parameters; with parameters it
  // falls through and is run as the program.
  if (parameters.isEmpty() && target.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) {
    const DesktopEntry entry = ReadDesktopEntry(target);
    // An application entry (Exec set, no URL) runs its first argument with the rest as arguments;
    // for example "Exec=gimp %U" runs "gimp" with no arguments.
    if (!entry.exec.isEmpty() && entry.url.isEmpty())
      return asResult(start(entry.exec.first(), entry.exec.mid(1), folder));
    const QString resolved = ResolveShortcut(target);
    if (QFileInfo(resolved).isDir()) {
      path = resolved;
    } else if (resolved.contains(u'/') && !resolved.contains(QStringLiteral("://")) &&
               !QFileInfo::exists(resolved)) {
      ShowInfo(QStringLiteral("Could not find target file: ") + resolved);
      return kShellMissingTarget;
    } else if (!resolved.isEmpty()) {
      path = resolved;
    }
  }
  // A folder, given directly or reached through a shortcut, goes to the file manager; success
  // gives 0 (kShellShownFolder).
  if (QFileInfo(path).isDir())
    return ShowInExplorer(path) ? kShellShownFolder : kShellNotStarted;
  if (parameters.isEmpty())
    return asResult(start(QStringLiteral("xdg-open"), {asArgument(path)}, folder));
  // With parameters the target is the program itself; for example parameters -v "my file" give the
  // two arguments -v and my file.
  return asResult(start(path, QProcess::splitCommand(parameters), folder));
}

int RunElevated(const QString &program, const QString &parameters, const QString &folder)
{
  // pkexec wants the program's full path.
  QString full = program;
  // A bare name is looked up on PATH; when it is not found, full is empty and nothing starts.
  if (!program.contains(u'/'))
    full = QStandardPaths::findExecutable(program);
  if (full.isEmpty())
    return kShellNotStarted;
  // pkexec is started detached, so the result is pkexec's process id and nothing waits for the
  // authorisation.
  return asResult(start(QStringLiteral("pkexec"), QStringList{full} + QProcess::splitCommand(parameters), folder));
}

int RunElevatedAndWait(const QString &program, const QStringList &args)
{
  QString full = program;
  if (!program.contains(u'/'))
    full = QStandardPaths::findExecutable(program);
  if (full.isEmpty())
    return kShellNotStarted;
  const int code = currentLauncher().run(QStringLiteral("pkexec"), QStringList{full} + args);
  // The launcher's -1 (not started or crashed) becomes kShellNotStarted; every other exit code
  // passes through unchanged.
  return code < 0 ? kShellNotStarted : code;
}

qint64 RunCommandLine(const QString &commandLine)
{
  // Quotes group words without a shell: "\"a b\" c" gives two arguments.
  const QStringList args = QProcess::splitCommand(commandLine);
  if (args.isEmpty())
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), "RunCommandLine: empty command");
  const qint64 pid = start(args.first(), args.mid(1));
  if (pid <= 0)
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            ("RunCommandLine: cannot start " + args.first()).toStdString());
  return pid;
}

bool ShowInExplorer(const QString &path)
{
  const QString p = Unquote(path);
  const QFileInfo info(p);
  if (!info.exists())
    return false;
  const QString manager = AlternativeFileManager();
  if (!manager.isEmpty()) {
    if (info.isDir())
      return start(manager, {ParentFolder(p), QStringLiteral("/select=") + info.fileName()}) > 0;
    return start(manager, {p}) > 0;
  }
  if (info.isDir())
    return openWithDefault(p);
  // Without an alternative manager, a file is shown selected through ShowItems; when that fails,
  // its containing folder is opened with xdg-open.
  if (currentLauncher().showItems({info.absoluteFilePath()}))
    return true;
  return openWithDefault(info.absolutePath());
}

bool OpenInExplorer(const QString &path)
{
  const QString p = Unquote(path);
  const QString manager = AlternativeFileManager();
  if (!manager.isEmpty())
    return start(manager, {p}) > 0;
  return openWithDefault(p);
}

QString FolderNotOpenedMessage(const QString &folder)
{
  return QStringLiteral("Could not open the folder \"%1\": no program to open folders was found "
                        "(is xdg-open installed?).")
      .arg(folder);
}

QString FolderMissingMessage(const QString &folder)
{
  return QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
}

bool OpenFolderForUser(const QString &folder)
{
  const QString path = Unquote(folder);
  // A file path counts as missing here too, because only a folder passes.
  if (path.isEmpty() || !QFileInfo(path).isDir()) {
    ShowError(FolderMissingMessage(path));
    return false;
  }
  // ShellOpen sends an existing folder to ShowInExplorer, so only kShellNotStarted means failure;
  // kShellShownFolder (0) counts as success.
  if (ShellOpen(path) == kShellNotStarted) {
    ShowError(FolderNotOpenedMessage(path));
    return false;
  }
  return true;
}

} // namespace pictavo
