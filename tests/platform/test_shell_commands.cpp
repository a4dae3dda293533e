/*
 * Tests how the program opens files, folders, addresses and desktop shortcuts, runs programs
 * elevated or from a command line, and shows items in a file manager. initTestCase installs a
 * ShellLauncher whose three callbacks record each request in started_ or shownItems_ and answer
 * from startSucceeds_, fileManagerAnswers_ and runExitCode_, so each test steers success or
 * failure by setting a field. init runs before each test and resets those fields, the recorded
 * lists, the collected messages and any QuillonPath.ini left behind by an earlier test. HOME and
 * the XDG folders point into root_, so the alternative file manager settings are read from there.
 */
#include "platform/shell_commands.h"
#include "platform/shortcuts.h"
#include "support/user_messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <system_error>

using namespace pictavo;

namespace {

// One recorded launch; folder stays empty for runs that are waited for, since that callback
// receives no folder.
struct Started {
  QString program;
  QStringList args;
  QString folder;
};

// Creates the parent folders first, then replaces any earlier content of the file.
void write(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

} // namespace

// Nothing is really started: the launcher records what would run.
class TestShellCommands : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void shellOpenFilesAndAddresses();
  void shellOpenWithParametersRunsTheProgram();
  void shellOpenFolderShowsIt();
  void shellOpenDesktopShortcuts();
  void runElevatedUsesPkexec();
  void runCommandLineSplitsWithoutShell();
  void showInExplorer();
  void alternativeFileManager();
  void resolveShortcut();

private:
  QTemporaryDir root_;
  QList<Started> started_;
  QList<QStringList> shownItems_;
  // What the file-manager callback answers; false makes ShowInExplorer open a folder instead.
  bool fileManagerAnswers_ = true;
  // false makes the start callback return 0, which the commands report as not started.
  bool startSucceeds_ = true;
  int runExitCode_ = 0; // what a program run and waited for gives; -1: it could not start
  // Both saved handlers are put back in cleanupTestCase.
  ShellLauncher previousLauncher_;
  MessageHandler previousMessages_;
  QStringList messages_;
};

void TestShellCommands::initTestCase()
{
  qputenv("HOME", root_.filePath(u"home"_qs).toLocal8Bit());
  qputenv("XDG_DATA_HOME", root_.filePath(u"home/data"_qs).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", root_.filePath(u"home/config"_qs).toLocal8Bit());
  previousLauncher_ = SetShellLauncher(ShellLauncher{
      [this](const QString &program, const QStringList &args, const QString &folder) -> qint64 {
        started_.append({program, args, folder});
        return startSucceeds_ ? 4242 : 0;
      },
      [this](const QStringList &paths) {
        shownItems_.append(paths);
        return fileManagerAnswers_;
      },
      [this](const QString &program, const QStringList &args) {
        started_.append({program, args, QString()});
        return runExitCode_;
      }});
  previousMessages_ = SetMessageHandler([this](MessageKind, const QString &t) { messages_.append(t); });
}

void TestShellCommands::cleanupTestCase()
{
  SetShellLauncher(previousLauncher_);
  SetMessageHandler(previousMessages_);
}

void TestShellCommands::init()
{
  started_.clear();
  shownItems_.clear();
  messages_.clear();
  fileManagerAnswers_ = true;
  startSucceeds_ = true;
  runExitCode_ = 0;
  // Removed before every test so only alternativeFileManager, which writes these files, sees an
  // alternative file manager; the local file is under XDG data home, the roaming one under XDG
  // config home.
  QFile::remove(root_.filePath(u"home/data/Orvane Software/QuillonPath.ini"_qs));
  QFile::remove(root_.filePath(u"home/config/Orvane Software/QuillonPath.ini"_qs));
}

void TestShellCommands::shellOpenFilesAndAddresses()
{
  // Addresses and files go to xdg-open as its only argument.
  QCOMPARE(ShellOpen(u"http://127.0.0.1/photos/x"_qs), 4242);
  QCOMPARE(started_.size(), 1);
  QCOMPARE(started_[0].program, u"xdg-open"_qs);
  QCOMPARE(started_[0].args, QStringList{u"http://127.0.0.1/photos/x"_qs});

  // A name that looks like an option is never passed as one.
  started_.clear();
  ShellOpen(u"--help"_qs);
  // A leading "-" gets "./" in front, so xdg-open reads it as a relative file name.
  QCOMPARE(started_[0].args, QStringList{u"./--help"_qs});

  startSucceeds_ = false;
  // When the start callback returns 0, ShellOpen returns kShellNotStarted.
  QCOMPARE(ShellOpen(u"/tmp/x.jpg"_qs), kShellNotStarted);
}

void TestShellCommands::shellOpenWithParametersRunsTheProgram()
{
  // Parameters are split into arguments; shell characters stay plain text.
  ShellOpen(u"/usr/bin/viewer"_qs, u"--page \"two words\" ; rm -rf ~ $(id)"_qs, u"/tmp"_qs);
  QCOMPARE(started_.size(), 1);
  QCOMPARE(started_[0].program, u"/usr/bin/viewer"_qs);
  // Worked split: the double-quoted pair becomes one argument without its quotes and the rest
  // split on blanks, giving seven arguments.
  QCOMPARE(started_[0].args, QStringList({"--page", "two words", ";", "rm", "-rf", "~", "$(id)"}));
  QCOMPARE(started_[0].folder, u"/tmp"_qs);
}

void TestShellCommands::shellOpenFolderShowsIt()
{
  const QString folder = root_.filePath(u"pictures"_qs);
  QDir().mkpath(folder);
  // A folder also goes to xdg-open but returns kShellShownFolder instead of the start callback's
  // value.
  QCOMPARE(ShellOpen(folder), kShellShownFolder);
  QCOMPARE(started_.size(), 1);
  QCOMPARE(started_[0].program, u"xdg-open"_qs);
  QCOMPARE(started_[0].args, QStringList{folder});
  // OpenFolderForUser shows no message when the folder opens.
  QVERIFY(OpenFolderForUser(folder));
  QVERIFY(messages_.isEmpty());

  // Nothing can show a folder: no success is claimed, and the user is told which folder it was.
  startSucceeds_ = false;
  QCOMPARE(ShellOpen(folder), kShellNotStarted);
  QVERIFY(!OpenFolderForUser(folder));
  QCOMPARE(messages_, QStringList{FolderNotOpenedMessage(folder)});
  QVERIFY(messages_.constFirst().contains(folder));
  messages_.clear();
  // A folder that does not exist gets its own message.
  QVERIFY(!OpenFolderForUser(folder + u"/missing"_qs));
  QCOMPARE(messages_, QStringList{FolderMissingMessage(folder + u"/missing"_qs)});
}

void TestShellCommands::shellOpenDesktopShortcuts()
{
  const QString folder = root_.filePath(u"target_folder"_qs);
  QDir().mkpath(folder);
  const QString toFolder = root_.filePath(u"folder.desktop"_qs);
  // A Link entry with a file address is followed to its target, and a folder target is opened as a
  // folder.
  write(toFolder, "[Desktop Entry]\nType=Link\nURL=file://" + QFile::encodeName(folder) + "\n");
  QCOMPARE(ShellOpen(toFolder), kShellShownFolder);
  QCOMPARE(started_.last().args, QStringList{folder});

  const QString missing = root_.filePath(u"missing.desktop"_qs);
  write(missing, "[Desktop Entry]\nType=Link\nURL=file:///nowhere/at/all.jpg\n");
  started_.clear();
  // A missing target is reported and returns kShellMissingTarget, with nothing started.
  QCOMPARE(ShellOpen(missing), kShellMissingTarget);
  QCOMPARE(messages_, QStringList{u"Could not find target file: /nowhere/at/all.jpg"_qs});
  QVERIFY(started_.isEmpty());

  const QString app = root_.filePath(u"app.desktop"_qs);
  // For an Application entry the Exec line is run, and the %U field code is dropped when no files
  // are given.
  write(app, "[Desktop Entry]\nType=Application\nExec=/usr/bin/thing --flag %U\n");
  QCOMPARE(ShellOpen(app), 4242);
  QCOMPARE(started_.last().program, u"/usr/bin/thing"_qs);
  QCOMPARE(started_.last().args, QStringList{u"--flag"_qs});
}

void TestShellCommands::runElevatedUsesPkexec()
{
  // pkexec is started with the program as its first argument, followed by the parameters.
  QCOMPARE(RunElevated(u"/opt/Orvane Software/pictavo"_qs, u"uninstall"_qs), 4242);
  QCOMPARE(started_[0].program, u"pkexec"_qs);
  QCOMPARE(started_[0].args, QStringList({"/opt/Orvane Software/pictavo", "uninstall"}));
  // A program that cannot be found gives kShellNotStarted.
  QCOMPARE(RunElevated(u"no-such-program-anywhere-xyz"_qs), kShellNotStarted);

  // Waited for: pkexec's own exit code (126: the user dismissed the question), or not started.
  started_.clear();
  runExitCode_ = 126;
  QCOMPARE(RunElevatedAndWait(u"/opt/Orvane Software/pictavo"_qs, {u"apply_update=/tmp/a b.tar.gz"_qs}), 126);
  QCOMPARE(started_[0].program, u"pkexec"_qs);
  QCOMPARE(started_[0].args, QStringList({"/opt/Orvane Software/pictavo", "apply_update=/tmp/a b.tar.gz"}));
  // -1 from the run callback means pkexec could not start, which maps to kShellNotStarted.
  runExitCode_ = -1;
  QCOMPARE(RunElevatedAndWait(u"/opt/Orvane Software/pictavo"_qs, {}), kShellNotStarted);
  QCOMPARE(RunElevatedAndWait(u"no-such-program-anywhere-xyz"_qs, {}), kShellNotStarted);
}

void TestShellCommands::runCommandLineSplitsWithoutShell()
{
  // Only double quotes group words; single quotes and "|" stay part of plain arguments.
  QCOMPARE(RunCommandLine(u"\"/opt/my app/run\" a 'b c' |more"_qs), 4242);
  QCOMPARE(started_[0].program, u"/opt/my app/run"_qs);
  QCOMPARE(started_[0].args, QStringList({"a", "'b", "c'", "|more"}));
  startSucceeds_ = false;
  // Unlike ShellOpen, RunCommandLine throws std::system_error when the start fails or the line is
  // empty.
  QVERIFY_THROWS_EXCEPTION(std::system_error, RunCommandLine(u"/bin/false"_qs));
  QVERIFY_THROWS_EXCEPTION(std::system_error, RunCommandLine(QString()));
}

void TestShellCommands::showInExplorer()
{
  const QString file = root_.filePath(u"pics/a.jpg"_qs);
  write(file, "j");
  // The file goes to the file manager for selection and nothing is started.
  QVERIFY(ShowInExplorer(u"\""_qs + file + u"\""_qs)); // quotes are taken off
  QCOMPARE(shownItems_, QList<QStringList>{{file}});
  QVERIFY(started_.isEmpty());

  fileManagerAnswers_ = false; // no file manager on the bus: open the folder instead
  // With no file manager answering, the file's folder is opened with xdg-open.
  QVERIFY(ShowInExplorer(file));
  QCOMPARE(started_.last().program, u"xdg-open"_qs);
  QCOMPARE(started_.last().args, QStringList{root_.filePath(u"pics"_qs)});

  // A folder path opens that folder itself; a path that does not exist gives false.
  QVERIFY(ShowInExplorer(root_.filePath(u"pics"_qs)));
  QCOMPARE(started_.last().args, QStringList{root_.filePath(u"pics"_qs)});
  QVERIFY(!ShowInExplorer(root_.filePath(u"nothing_here"_qs)));

  QVERIFY(OpenInExplorer(root_.filePath(u"pics"_qs)));
  QCOMPARE(started_.last().args, QStringList{root_.filePath(u"pics"_qs)});
}

void TestShellCommands::alternativeFileManager()
{
  // With no QuillonPath.ini in either place there is no alternative file manager.
  QCOMPARE(AlternativeFileManager(), QString());
  const QString program = root_.filePath(u"bin/quillon"_qs);
  write(program, "#!/bin/sh\n");
  // Executable by its owner, so the path counts as a program.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Roaming is the fallback; local wins when both exist.
  write(root_.filePath(u"home/config/Orvane Software/QuillonPath.ini"_qs), QFile::encodeName(program) + "\r\n");
  // Only the roaming file exists: its program is used, with the trailing CR LF removed.
  QCOMPARE(AlternativeFileManager(), program);
  write(root_.filePath(u"home/data/Orvane Software/QuillonPath.ini"_qs), "/no/such/program\r\n");
  QCOMPARE(AlternativeFileManager(), program); // a name that is no program is passed over
  // A leading byte-order mark and surrounding blanks are removed, and the local file then wins
  // over the roaming one.
  write(root_.filePath(u"home/data/Orvane Software/QuillonPath.ini"_qs), "\xEF\xBB\xBF  " + QFile::encodeName(program) + "  \r\n");
  QCOMPARE(AlternativeFileManager(), program);

  const QString file = root_.filePath(u"pics/b.jpg"_qs);
  write(file, "j");
  QVERIFY(ShowInExplorer(file));
  // A file is passed to the alternative program as its only argument.
  QCOMPARE(started_.last().program, program);
  QCOMPARE(started_.last().args, QStringList{file});
  const QString folder = root_.filePath(u"pics"_qs);
  QVERIFY(ShowInExplorer(folder));
  // A folder is shown as its parent folder with a trailing slash, followed by "/select=" and the
  // folder's own name.
  QCOMPARE(started_.last().args, QStringList({root_.path() + u'/', u"/select=pics"_qs}));
  QVERIFY(OpenInExplorer(folder));
  QCOMPARE(started_.last().args, QStringList{folder});
  // The file-manager callback is never reached while an alternative file manager is set.
  QVERIFY(shownItems_.isEmpty());
}

void TestShellCommands::resolveShortcut()
{
  const QString target = root_.filePath(u"real.txt"_qs);
  write(target, "r");
  const QString link = root_.filePath(u"link.txt"_qs);
  QVERIFY(QFile::link(target, link));
  // A symbolic link resolves to the file it points at.
  QCOMPARE(ResolveShortcut(link), target);

  const QString web = root_.filePath(u"web.desktop"_qs);
  // Only the URL in the [Desktop Entry] group counts, and blanks in it are kept.
  write(web, "[Desktop Entry]\nName=x\nType=Link\nURL=https://127.0.0.1/a b\n[Other]\nURL=wrong\n");
  QCOMPARE(ResolveShortcut(web), u"https://127.0.0.1/a b"_qs);
  const QString app = root_.filePath(u"a.desktop"_qs);
  write(app, "[Desktop Entry]\nType=Application\nExec=\"/opt/x y/prog\" %f\n");
  // For an Application entry the result is the program from Exec, without its quotes or the field
  // code.
  QCOMPARE(ResolveShortcut(app), u"/opt/x y/prog"_qs);
  QCOMPARE(ReadDesktopEntry(app).exec, QStringList{u"/opt/x y/prog"_qs});
  // A shortcut file that does not exist resolves to an empty string.
  QCOMPARE(ResolveShortcut(root_.filePath(u"none.desktop"_qs)), QString());
}

QTEST_GUILESS_MAIN(TestShellCommands)
#include "test_shell_commands.moc"
