// Start-up pieces without a window: the one-time move of data files out of /opt, the single-instance
// hand-over over the local socket, the instance mutex, the switches and the crash reporter.

#include "shell/crash_reporter.h"
#include "shell/settings_transfer.h"
#include "shell/single_instance.h"
#include "shell/startup_options.h"
#include "shell_test_env.h"
#include "support/command_line.h"
#include "support/user_messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pictavo;

// Tests the start-up steps that need no window, mostly by building a throwaway folder tree through
// ShellTestEnv, calling one start-up function and then checking files, return values and prompts.
// Settings-transfer tests fill a SettingsTransferEnvironment with folder paths and rights flags,
// and a SettingsTransferUi with lambdas that record the questions and choose the answers, so
// TransferSettings runs without dialogs. Single-instance tests pair an InstanceServer on the main
// thread with HandOverToRunningInstance on a second thread, or with a raw POSIX socket.
// Process-wide state, such as program arguments and the message handler, is set inside a test and
// put back before it ends.
class TestStartup : public QObject {
  Q_OBJECT

private slots:
  void switches_data();
  void switches();
  void transferCandidates();
  void transferMovesFiles();
  void transferAsksBeforeOverwriting_data();
  void transferAsksBeforeOverwriting();
  void transferWithoutRightsEndsProcess();
  void transferLeavesTheProgramsOwnFiles();
  void transferDoesNothingWithNoinstall();
  void elevatedTransferGivesTheFilesToTheInvokingUser();
  void noinstallNoticeOncePerProcess();
  void transferSkipsFoldersOutsideOptAndDevelopmentFolders_data();
  void transferSkipsFoldersOutsideOptAndDevelopmentFolders();
  void handOverIsAnsweredAfterTheWindowWasShown_data();
  void handOverIsAnsweredAfterTheWindowWasShown();
  void handOverWithoutRunningCopyFailsAtOnce();
  void staleSocketIsReplacedOnlyByTheMutexHolder();
  void strayClientIsDropped();
  void instanceMutexIsTakenOnce();
  void crashReportOnFatalSignal();

private:
  // Creates any missing parent folders first, so a test can place a file at a nested path in one
  // call; a failing QVERIFY here returns only from this helper, with the test marked as failed.
  void writeFile(const QString &path, const QByteArray &content = "x")
  {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
};

// Each row gives raw arguments and the options expected after parsing; the last row has a value
// that holds both "=" and ":", so only the first separator may split switch from value.
void TestStartup::switches_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("demo");
  QTest::addColumn<bool>("noMutex");
  QTest::addColumn<QString>("screenshot");
  QTest::newRow("plain") << QStringList{} << QString() << false << false << QString();
  QTest::newRow("dashes") << QStringList{u"--demo"_qs, u"--screenshot=docs/s.png"_qs} << QString() << true << false
                          << u"docs/s.png"_qs;
  QTest::newRow("slash and colon") << QStringList{u"/nomutex"_qs, u"url:http://x.localhost/a"_qs}
                                   << u"http://x.localhost/a"_qs << false << true << QString();
  QTest::newRow("equals before colon") << QStringList{u"url=http://h/p?q=1"_qs} << u"http://h/p?q=1"_qs << false
                                       << false << QString();
}

void TestStartup::switches()
{
  QFETCH(QStringList, args);
  // The arguments reach the parser only through the process-wide program arguments, after
  // NormaliseSwitches has rewritten them; FromArguments takes no list of its own.
  SetProgramArguments(NormaliseSwitches(args));
  const StartupOptions o = StartupOptions::FromArguments();
  QFETCH(QString, url);
  QFETCH(bool, demo);
  QFETCH(bool, noMutex);
  QFETCH(QString, screenshot);
  QCOMPARE(o.url, url);
  QCOMPARE(o.demo, demo);
  QCOMPARE(o.noMutex, noMutex);
  QCOMPARE(o.screenshot, screenshot);
  // Clears the process-wide arguments so later slots do not parse this row's switches.
  SetProgramArguments({});
}

void TestStartup::transferCandidates()
{
  ShellTestEnv env;
  const QString program = env.path(u"opt/Orvane Software/"_qs);
  for (const char *name : {"pictavo.ini", "settings.ini.bak", "pictavo.log", "notes.txt", "pd_images.db",
                           "pictavo.positions", "pictavo-bugreport.txt", "pictavo", "readme.md"})
    writeFile(program + QString::fromLatin1(name));
  // A folder whose name looks like a settings file must not be picked; only regular files count.
  QDir().mkpath(program + u"folder.ini"_qs);
  const QStringList found = SettingsTransferCandidates(program);
  // Of the nine files written, six are data; the result comes back sorted by name, not in the
  // order the files were written.
  QCOMPARE(found, (QStringList{u"notes.txt"_qs, u"pd_images.db"_qs, u"pictavo.ini"_qs, u"pictavo.log"_qs,
                               u"pictavo.positions"_qs, u"settings.ini.bak"_qs}));
}

void TestStartup::transferMovesFiles()
{
  ShellTestEnv env;
  SettingsTransferEnvironment t;
  t.programFilesFolder = env.path(u"opt/"_qs);
  t.programFolder = env.path(u"opt/Orvane Software/"_qs);
  t.localAppData = env.path(u"local"_qs);
  // With write rights to the programs folder, the transfer runs directly instead of taking the
  // elevated-restart path.
  t.canWriteProgramFiles = true;
  writeFile(t.programFolder + u"pictavo.ini"_qs, "[a]");
  writeFile(t.programFolder + u"pd_images.db"_qs, "k|p|s");
  QStringList infos;
  SettingsTransferUi ui;
  ui.info = [&](const QString &s) { infos << s; };
  ui.askOkCancel = [](const QString &) { return true; };
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::Transferred);
  // The target is localAppData plus the program folder's last component, so "opt/<name>/" moves to
  // "local/<name>/".
  const QString target = env.path(u"local/Orvane Software/"_qs);
  QCOMPARE(SettingsTransferTarget(t), target);
  // A move, not a copy: the source file is gone afterwards.
  QVERIFY(!QFile::exists(t.programFolder + u"pictavo.ini"_qs));
  QFile f(target + u"pd_images.db"_qs);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("k|p|s"));
  QCOMPARE(infos.size(), 1);
  // The single info message uses "\r" as its line break, naming the source folder and then the
  // target.
  QVERIFY(infos[0].startsWith(u"The following files will be transferred from "_qs + t.programFolder + u"\rto: "_qs +
                              target + u'\r'));
}

void TestStartup::transferAsksBeforeOverwriting_data()
{
  QTest::addColumn<bool>("answer");
  QTest::newRow("OK replaces") << true;
  QTest::newRow("Cancel keeps both") << false;
}

void TestStartup::transferAsksBeforeOverwriting()
{
  QFETCH(bool, answer);
  ShellTestEnv env;
  // The positional fields are programFolder, programFilesFolder, localAppData and then the
  // write-rights flag, matching the named fields used in transferMovesFiles.
  SettingsTransferEnvironment t{env.path(u"opt/X/"_qs), env.path(u"opt/"_qs), env.path(u"local"_qs), true, false};
  writeFile(t.programFolder + u"pictavo.ini"_qs, "new");
  // A file already at the target is what triggers the overwrite question.
  writeFile(env.path(u"local/X/pictavo.ini"_qs), "old");
  QStringList questions;
  SettingsTransferUi ui;
  ui.info = [](const QString &) {};
  ui.askOkCancel = [&](const QString &q) {
    questions << q;
    return answer;
  };
  // The outcome is not checked here; only the files and the one question matter.
  TransferSettings(t, ui);
  QCOMPARE(questions.size(), 1);
  QVERIFY(questions[0].startsWith(u"Overwrite destination file "_qs));
  QFile f(env.path(u"local/X/pictavo.ini"_qs));
  QVERIFY(f.open(QIODevice::ReadOnly));
  // OK replaces the target and removes the source; Cancel leaves the old target and the source
  // both in place.
  QCOMPARE(f.readAll(), answer ? QByteArray("new") : QByteArray("old"));
  QCOMPARE(QFile::exists(t.programFolder + u"pictavo.ini"_qs), !answer);
}

void TestStartup::transferWithoutRightsEndsProcess()
{
  ShellTestEnv env;
  SettingsTransferEnvironment t{env.path(u"opt/X/"_qs), env.path(u"opt/"_qs), env.path(u"local"_qs), false, false};
  writeFile(t.programFolder + u"pictavo.ini"_qs);
  int restarts = 0;
  QString question;
  SettingsTransferUi ui;
  ui.askOkCancel = [&](const QString &q) {
    question = q;
    return true;
  };
  ui.restartElevated = [&] { ++restarts; };
  // Without write rights the user is asked once, restartElevated runs once, and this process is
  // told to end with the source untouched.
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::EndProcess);
  QCOMPARE(question, u"The program requires administrator privileges.\rClick OK to restart the program as an administrator."_qs);
  QCOMPARE(restarts, 1);
  QVERIFY(QFile::exists(t.programFolder + u"pictavo.ini"_qs));
  // "is_admin" behaves as if /opt were writable.
  t.isAdmin = true;
  // The transfer now really runs and reports what it moves, so info must be set.
  ui.info = [](const QString &) {};
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::Transferred);
}

// An installed bundle holds files whose names look like data (a shipped "readme.txt", "pictavo.db"):
// they are the program's, listed in its manifest or in the package's list, and stay. Were they
// candidates, an ordinary user of an /opt installation would be asked for administrator rights at
// every start, and the program would end.
void TestStartup::transferLeavesTheProgramsOwnFiles()
{
  ShellTestEnv env;
  SettingsTransferEnvironment t{env.path(u"opt/Orvane Software/"_qs), env.path(u"opt/"_qs), env.path(u"local"_qs),
                                false, false};
  // The package list holds absolute paths, one per line; folder entries such as "/opt" sit beside
  // the shipped file's full path.
  t.packageList = env.path(u"pictavo.list"_qs);
  // Manifest entries are names relative to the program folder, and the manifest lists itself.
  writeFile(t.programFolder + u"pictavo.manifest"_qs, "pictavo\nreadme.txt\npictavo.manifest\n");
  writeFile(t.programFolder + u"readme.txt"_qs);
  writeFile(t.programFolder + u"shipped.db"_qs);
  writeFile(t.packageList, "/.\n/opt\n" + (t.programFolder + u"shipped.db"_qs).toUtf8() + "\n");
  // readme.txt is excluded through the manifest and shipped.db through the package list, so
  // nothing is left.
  QCOMPARE(SettingsTransferCandidates(t.programFolder, t.packageList), QStringList{});
  SettingsTransferUi ui;
  bool asked = false;
  // The assignment yields true, so an unexpected question would be both answered OK and recorded.
  ui.askOkCancel = [&](const QString &) { return asked = true; };
  // NoCandidates comes back before any question, even though write rights are missing here.
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::NoCandidates);
  QVERIFY(!asked);
  // A settings file a copy left beside them still moves.
  writeFile(t.programFolder + u"pictavo.ini"_qs);
  QCOMPARE(SettingsTransferCandidates(t.programFolder, t.packageList), QStringList{u"pictavo.ini"_qs});
}

void TestStartup::transferDoesNothingWithNoinstall()
{
  ShellTestEnv env;
  SettingsTransferEnvironment t{env.path(u"opt/X/"_qs), env.path(u"opt/"_qs), env.path(u"local"_qs), true, false};
  t.noInstall = true;
  writeFile(t.programFolder + u"pictavo.ini"_qs, "[mine]");
  SettingsTransferUi ui;
  int calls = 0;
  ui.info = [&](const QString &) { ++calls; };
  // Counts the call and still answers OK, so any prompt at all shows up in calls.
  ui.askOkCancel = [&](const QString &) { return ++calls > 0; };
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::NotApplicable);
  QCOMPARE(calls, 0);
  // "noinstall" keeps the data in the program folder: the last run's settings are where they were.
  QVERIFY(QFile::exists(t.programFolder + u"pictavo.ini"_qs));
  // Not even the target folder is created.
  QVERIFY(!QFileInfo::exists(env.path(u"local/X"_qs)));
}

void TestStartup::elevatedTransferGivesTheFilesToTheInvokingUser()
{
  if (geteuid() != 0)
    QSKIP("handing files to another user needs root, as the elevated restart runs");
  ShellTestEnv env;
  SettingsTransferEnvironment t{env.path(u"opt/X/"_qs), env.path(u"opt/"_qs), env.path(u"home/.local/share"_qs),
                                true, false};
  // Stands for the user who started the elevated restart; the moved files must end up owned by
  // these ids.
  t.ownerUid = 65534;
  t.ownerGid = 65534;
  writeFile(t.programFolder + u"pictavo.ini"_qs, "[a]");
  SettingsTransferUi ui;
  ui.info = [](const QString &) {};
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::Transferred);
  const QFileInfo moved(env.path(u"home/.local/share/X/pictavo.ini"_qs));
  QVERIFY(moved.exists());
  QCOMPARE(moved.ownerId(), 65534u);
  QCOMPARE(moved.groupId(), 65534u);
  // The target folder created by the transfer is handed over as well.
  QCOMPARE(QFileInfo(env.path(u"home/.local/share/X"_qs)).ownerId(), 65534u);
  // The folder that was there before keeps its owner.
  QCOMPARE(QFileInfo(env.path(u"home/.local/share"_qs)).ownerId(), 0u);
}

void TestStartup::noinstallNoticeOncePerProcess()
{
  ShellTestEnv env;
  // Starts from the real environment so that the other fields hold valid values; only the folder
  // fields and the flag are replaced.
  FolderEnvironment f = CurrentFolderEnvironment();
  f.programFilesFolder = env.path(u"opt/"_qs);
  f.programFolder = env.path(u"opt/X/"_qs);
  f.noInstall = true;
  QStringList notices;
  // SetMessageHandler returns the handler it replaces, which is put back after the loop.
  const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString &text) { notices << text; });
  // Ten lookups return the program folder each time but show the notice only once; this relies on
  // no earlier lookup in this process having shown it.
  for (int i = 0; i < 10; ++i)
    QCOMPARE(DataFolderFor(f), f.programFolder);
  SetMessageHandler(previous);
  QCOMPARE(notices.size(), 1);
  QVERIFY(notices[0].startsWith(u"You have specified \"noinstall\" while in \""_qs));
}

// "optional" shares its first letters with "opt", so the check must compare whole folder names
// rather than a string prefix.
void TestStartup::transferSkipsFoldersOutsideOptAndDevelopmentFolders_data()
{
  QTest::addColumn<QString>("programFolder");
  QTest::newRow("outside /opt") << u"tools/X/"_qs;
  QTest::newRow("optional is not opt") << u"optional/X/"_qs;
  QTest::newRow("development tool folder") << u"opt/Embarcadero/X/"_qs;
  QTest::newRow("pstools") << u"opt/pstools/"_qs;
}

void TestStartup::transferSkipsFoldersOutsideOptAndDevelopmentFolders()
{
  QFETCH(QString, programFolder);
  ShellTestEnv env;
  // Write rights are granted, so a skip can only come from where the folder lies.
  SettingsTransferEnvironment t{env.path(programFolder), env.path(u"opt/"_qs), env.path(u"local"_qs), true, false};
  writeFile(t.programFolder + u"pictavo.ini"_qs);
  SettingsTransferUi ui;
  // No callbacks are set, so the function must return before it would use any of them.
  QCOMPARE(TransferSettings(t, ui), SettingsTransferOutcome::NotApplicable);
  QVERIFY(QFile::exists(t.programFolder + u"pictavo.ini"_qs));
}

void TestStartup::handOverIsAnsweredAfterTheWindowWasShown_data()
{
  QTest::addColumn<int>("busyMs");
  QTest::newRow("the copy answers at once") << 0;
  // A long step on the running copy's GUI thread keeps its event loop from the hand-over: the second
  // start waits for it instead of giving up.
  QTest::newRow("the copy is busy for 2 s") << 2000;
}

// The server runs on this thread's event loop, so it can answer only while QTRY_VERIFY spins that
// loop; sleeping first blocks it, like a busy running copy.
void TestStartup::handOverIsAnsweredAfterTheWindowWasShown()
{
  QFETCH(int, busyMs);
  ShellTestEnv env;
  InstanceServer server;
  // true means this server holds the instance mutex, which lets it take the socket name.
  QVERIFY(server.listen(true));
  int shown = 0;
  connect(&server, &InstanceServer::handOverReceived, this, [&] { ++shown; });
  // -1 means the second start has not returned yet, 1 that the hand-over succeeded and 0 that it
  // failed.
  std::atomic<int> result{-1};
  QElapsedTimer clock;
  clock.start();
  std::thread second([&] { result = HandOverToRunningInstance() ? 1 : 0; });
  QThread::msleep(busyMs);
  // Sampled before the event loop has run once, so even the 0 ms row must still be waiting.
  const int whileBusy = result.load();
  // Allows twice the client's own wait, so a client that gives up early still fails the comparison
  // below instead of timing out here.
  QTRY_VERIFY_WITH_TIMEOUT(result != -1, 2 * kHandOverWaitMs);
  // Joined before the checks so that the thread never outlives the locals it captured by
  // reference.
  second.join();
  QCOMPARE(whileBusy, -1); // still waiting, not given up
  QCOMPARE(result.load(), 1);
  QCOMPARE(shown, 1);
  qInfo("hand-over answered in %lld ms", clock.elapsed());
}

void TestStartup::handOverWithoutRunningCopyFailsAtOnce()
{
  ShellTestEnv env;
  // An explicit wait of 1000 ms; the later call uses the default wait, kHandOverWaitMs.
  QVERIFY(!HandOverToRunningInstance(1000));
  // The long wait for a busy copy is no wait when there is no copy at all.
  QElapsedTimer clock;
  clock.start();
  QVERIFY(!HandOverToRunningInstance());
  // With nobody listening, the connect fails at once, well inside the default wait.
  QVERIFY(clock.elapsed() < kHandOverWaitMs);
}

void TestStartup::staleSocketIsReplacedOnlyByTheMutexHolder()
{
  ShellTestEnv env;
  {
    // A crashed copy's socket: bound, then closed without being removed; nobody listens.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(InstanceSocketPath());
    // sun_path must hold the path and its terminating zero; addr was zero-filled, so copying only
    // the path bytes still leaves it terminated.
    QVERIFY(size_t(path.size()) < sizeof addr.sun_path);
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    QVERIFY(QFile::exists(InstanceSocketPath()));
  }
  // Connecting to the stale file fails quickly rather than being taken for a running copy.
  QVERIFY(!HandOverToRunningInstance(1000));
  InstanceServer guest;
  // Without the mutex a server may not remove the stale file, so its listen fails.
  QVERIFY(!guest.listen(false));
  InstanceServer owner;
  // The mutex holder removes the stale file and listens in its place.
  QVERIFY(owner.listen(true));
  // A second copy without the mutex never takes the name from the listening one.
  InstanceServer other;
  QVERIFY(!other.listen(false));
  QVERIFY(owner.isListening());
}

void TestStartup::strayClientIsDropped()
{
  ShellTestEnv env;
  InstanceServer server;
  QVERIFY(server.listen(true));
  QSignalSpy spy(&server, &InstanceServer::handOverReceived);
  QLocalSocket stray;
  stray.connectToServer(InstanceSocketPath());
  QVERIFY(stray.waitForConnected(2000));
  stray.write("GET / HTTP/1.0\r\n\r\n");
  stray.flush();
  // The server is expected to close a client that sends anything other than a hand-over; the wait
  // covers that drop.
  QTRY_VERIFY_WITH_TIMEOUT(stray.state() == QLocalSocket::UnconnectedState, 5000);
  QCOMPARE(spy.count(), 0);
}

void TestStartup::instanceMutexIsTakenOnce()
{
  ShellTestEnv env;
  MutexHandle first = TakeInstanceMutex();
  QVERIFY(first.isValid());
  // The temporary handle is invalid while the first is held, and is destroyed at once.
  QVERIFY(!TakeInstanceMutex().isValid());
  first.release();
  // Once released, the mutex can be taken again.
  QVERIFY(TakeInstanceMutex().isValid());
}

void TestStartup::crashReportOnFatalSignal()
{
  ShellTestEnv env;
  const QString folder = env.dataFolder();
  // The crash runs in a forked child so that this test process survives the signal.
  const pid_t child = fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    InstallCrashReporter(folder);
    ::raise(SIGSEGV);
    // Reached only if raise returns; the child would then exit normally and fail WIFSIGNALED
    // below.
    _exit(0);
  }
  int status = 0;
  QCOMPARE(waitpid(child, &status, 0), child);
  // The process still dies of its signal, as it would without the reporter.
  QVERIFY(WIFSIGNALED(status));
  QCOMPARE(WTERMSIG(status), SIGSEGV);
  QFile report(folder + kCrashReportFile);
  QVERIFY(report.open(QIODevice::ReadOnly));
  const QByteArray text = report.readAll();
  // Prints the report on failure, so a wrong report shows its content.
  QVERIFY2(text.contains("SIGSEGV"), text.constData());
  QVERIFY(text.contains("stack:"));
}

// Runs under QCoreApplication without widgets; the event loop that the local-socket tests need
// still exists.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
