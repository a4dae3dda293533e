// The Live Update window driven with clicks and keys against the demo site's update service: a newer
// build shows the window, the package is downloaded, checked and installed over a bundle folder, the
// program started again, and the marker cleaned at the next start; a damaged package is refused and
// deleted; the same or an older build; a reply without a version; cancelling a download; the update
// through pkexec; and an accessible name on every control.

#include "demo_site.h"
#include "install/program_bundle.h"
#include "platform/program_folders.h"
#include "services/bundle_archive.h"
#include "services/orvane_upgrade.h"
#include "services/update_marker.h"
#include "services/update_package.h"
#include "services_test_env.h"
#include "support/command_line.h"
#include "support/text_files.h"
#include "widgets/link_label.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace pictavo;

namespace {

// The upper bound for every signal wait and QTRY polling in this file.
constexpr int kWaitMs = 20000;

template <typename T> T *child(QWidget *w, const char *name)
{
  return w->findChild<T *>(QString::fromLatin1(name));
}

// The text of a QLabel found by object name; a missing label is dereferenced without a check.
QString text(QWidget *w, const char *name)
{
  return child<QLabel>(w, name)->text();
}

// Clicks a button the user can see and use; false when it is hidden, disabled or missing.
bool click(QWidget *w, const char *name)
{
  auto *b = child<QPushButton>(w, name);
  if (!b || !b->isVisible() || !b->isEnabled())
    return false;
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

// The installed program before any update; the failure tests compare it byte for byte to show the
// update left it alone.
const QByteArray kOldProgram = "#!/bin/sh\necho old\n";

} // namespace

class TestFormUpgrade : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void newerBuildIsDownloadedCheckedAndInstalled();
  void damagedDownloadIsRefusedAndDeleted_data();
  void damagedDownloadIsRefusedAndDeleted();
  void sameOrOlderBuild_data();
  void sameOrOlderBuild();
  void replyHandedInIsNotAskedAgain_data();
  void replyHandedInIsNotAskedAgain();
  void noVersionInTheReply_data();
  void noVersionInTheReply();
  void cancellingTheDownload();
  void updateThroughPkexec_data();
  void updateThroughPkexec();
  void everyControlHasAnAccessibleName();

private:
  // The default version is build 56, one below the site's latest build 57, so the default check
  // finds a newer build.
  UpdateWindowSettings settings(const QString &version = u"1.0.2 build:56"_qs) const;
  // The menu's check: the window is on show at once; waits for the check's result.
  TFormUpgrade *menuCheck(TOrvaneUpgrade &upgrade);
  // "Download", then the install page (or back to the status page when refused).
  bool download(TFormUpgrade *w);
  // The tests cut the services prefix off this URL to get the path that the site's faults are set
  // on.
  QString packageUrl() const
  {
    return site_.servicesPrefix() + u"/downloads/pictavo-update-57.tar.gz"_qs;
  }

  DemoSite site_;
  std::unique_ptr<ServicesTestEnv> env_;
  QString install_;
};

void TestFormUpgrade::initTestCase()
{
  QVERIFY(site_.start());
  InstallMessageBoxes();
}

void TestFormUpgrade::init()
{
  site_.clearReceived();
  site_.clearFaults();
  // The build the demo update service reports as the latest, for every test unless changed.
  site_.setLatestBuild(57);
  // Reply and package are reset to empty; tests that need their own set them before the check.
  site_.setUpdateReply({});
  site_.setUpdatePackage({});
  // Made first, so the install folder can live inside its temp folder.
  env_ = std::make_unique<ServicesTestEnv>();
  // An installed bundle the update replaces: an old program, its manifest and the user's settings.
  install_ = env_->path(u"opt/Orvane Software/"_qs);
  // The manifest lists the program and itself but not pictavo.ini, and the install test expects
  // pictavo.ini to be left unchanged.
  WriteBytesFile(install_ + u"pictavo"_qs, kOldProgram);
  WriteBytesFile(install_ + kBundleManifest, "pictavo\npictavo.manifest\n");
  WriteBytesFile(install_ + u"pictavo.ini"_qs, "settings");
}

void TestFormUpgrade::cleanup()
{
  // Deletes update windows left open by a test before the environment restores the earlier hooks.
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TFormUpgrade *>(w))
      delete w;
  }
  env_.reset();
}

UpdateWindowSettings TestFormUpgrade::settings(const QString &version) const
{
  UpdateWindowSettings s;
  // The update check goes to the demo site's services.
  s.upgradeUrl = UpgradeUrlFor(site_.servicesPrefix());
  s.programVersion = version;
  s.dataFolder = env_->data();
  s.installFolder = install_;
  // Install and running folder are the same, so the restart is expected from the install folder.
  s.runningFolder = install_;
  s.restartArguments = {u"data="_qs + env_->data()};
  // Pauses are kept short so retries and progress steps do not slow the tests down.
  s.attemptPauseMs = 20;
  s.progressStepMs = 50;
  return s;
}

TFormUpgrade *TestFormUpgrade::menuCheck(TOrvaneUpgrade &upgrade)
{
  // The spy is made before the click so an early windowShown is still caught.
  QSignalSpy shown(&upgrade, &TOrvaneUpgrade::windowShown);
  upgrade.miCheckUpdatesClick();
  // value(0) gives nullptr when the check opened no window.
  TFormUpgrade *w = upgrade.windows().value(0);
  if (!w || !w->isVisible()) // the menu's check shows its window while it runs
    return nullptr;
  // Waits for the check's result; the window it reports is returned.
  if (!shown.wait(kWaitMs))
    return nullptr;
  return shown.first().first().value<TFormUpgrade *>();
}

bool TestFormUpgrade::download(TFormUpgrade *w)
{
  // The spy exists before the click, so a quick finish is still caught.
  QSignalSpy finished(w, &TFormUpgrade::downloadFinished);
  if (!click(w, "bDownload"))
    return false;
  // True only if the download finished in time and reported success; a button that could not be
  // clicked also gives false.
  return finished.wait(kWaitMs) && finished.first().first().toBool();
}

void TestFormUpgrade::newerBuildIsDownloadedCheckedAndInstalled()
{
  TOrvaneUpgrade upgrade(settings());
  // Counts the quit the window asks for after a successful install.
  QSignalSpy quit(&upgrade, &TOrvaneUpgrade::quitRequested);
  TFormUpgrade *w = menuCheck(upgrade);
  QVERIFY(w);
  QCOMPARE(w->windowTitle(), u"Live Update"_qs);
  QCOMPARE(text(w, "labelTitle"), u"LiveUpdate - Orvane Pictavo"_qs);
  QCOMPARE(text(w, "labelYourVersion"), u"1.0.2 build:56"_qs);
  // The latest-version label gives the build, then the package size, which here ends in " KB".
  QVERIFY2(text(w, "labelLatestVersion").startsWith(u"1.0.3 build:57, "_qs), qPrintable(text(w, "labelLatestVersion")));
  QVERIFY(text(w, "labelLatestVersion").endsWith(u" KB"_qs));
  QCOMPARE(text(w, "labelUrl"), packageUrl());
  QCOMPARE(text(w, "labelStatus"), u"New version available"_qs);
  QVERIFY(child<QPlainTextEdit>(w, "memoNotes")->toPlainText().startsWith(u"Build 57 of the demo update."_qs));
  QVERIFY(child<TLinkLabel>(w, "linkManualDownload")->isVisible());
  QVERIFY(upgrade.NewVersionFound);
  // Download starts with the focus, so a key press reaches it straight away.
  QVERIFY(child<QPushButton>(w, "bDownload")->hasFocus());
  // The service heard which build asks.
  QCOMPARE(site_.received().size(), 1);
  // The space in the version is percent-encoded: "1.0.2 build:56" is sent as "1.0.2%20build:56".
  QCOMPARE(site_.received().first().query, u"app=orvane_pictavo&build=1.0.2%20build:56"_qs);

  // Enter on the focused "Download": the package lands in the temp folder, checked, and the marker
  // names it for the next start.
  QSignalSpy downloaded(w, &TFormUpgrade::downloadFinished);
  QTest::keyClick(child<QPushButton>(w, "bDownload"), Qt::Key_Space);
  // Waits for downloadFinished, whose argument must be true.
  QVERIFY(downloaded.wait(kWaitMs));
  QCOMPARE(downloaded.first().first().toBool(), true);
  QCOMPARE(w->currentPageName(), u"install"_qs);
  QCOMPARE(text(w, "labelInstallStatus"), u"Update downloaded, click install to continue."_qs);
  QCOMPARE(text(w, "labelPercent"), u"100%"_qs);
  const QString package = w->packagePath();
  // The package goes to a per-user folder in the temp folder, e.g. for uid 1000:
  // tmp/pictavo-1000/pictavo-update-57.tar.gz.
  QCOMPARE(package, env_->tmp() + u"pictavo-"_qs + QString::number(::getuid()) + u"/pictavo-update-57.tar.gz"_qs);
  QVERIFY(QFile::exists(package));
  // The marker file holds the package path, for the cleanup at the next start.
  QCOMPARE(ReadTextFile(UpdateMarkerPath(env_->data())).trimmed(), package);
  QVERIFY(env_->asked.isEmpty());

  // "Install": the bundle in its place, the user's files kept, the program started again from there.
  QVERIFY(click(w, "bInstall"));
  // The install runs until the window asks the program to quit.
  QTRY_VERIFY_WITH_TIMEOUT(quit.size() == 1, kWaitMs);
  QVERIFY(ReadBytesFile(install_ + u"pictavo"_qs).contains("Pictavo 1.0.3 build:57 (the demo site's update)"));
  QVERIFY(QFileInfo(install_ + u"pictavo"_qs).isExecutable());
  QCOMPARE(ReadBytesFile(install_ + u"pictavo.ini"_qs), QByteArray("settings"));
  QCOMPARE(env_->started().size(), 1);
  // The restart is recorded by the environment's hook: the program in the install folder, with the
  // settings' arguments plus restart_of and this process's id.
  QCOMPARE(env_->started().first().program, install_ + ExeName());
  QCOMPARE(env_->started().first().args,
           (QStringList{u"data="_qs + env_->data(), u"restart_of="_qs + QString::number(QCoreApplication::applicationPid())}));
  QVERIFY(env_->ran().isEmpty()); // the folder was writable: no pkexec
  QTRY_VERIFY(upgrade.windows().isEmpty());

  // The next start deletes the package and the marker.
  QVERIFY(CleanUpAfterUpdate(env_->data()));
  QVERIFY(!QFile::exists(package));
  QVERIFY(!QFile::exists(UpdateMarkerPath(env_->data())));
}

void TestFormUpgrade::damagedDownloadIsRefusedAndDeleted_data()
{
  QTest::addColumn<QString>("damage");
  QTest::addColumn<QString>("message");
  // Each row names a kind of damage and the start of the message it must produce.
  QTest::newRow("bytes changed on the way") << u"corrupt"_qs << u"The downloaded update does not match its checksum"_qs;
  QTest::newRow("size not the announced one") << u"size"_qs << u"The downloaded update has "_qs;
  QTest::newRow("no checksum announced") << u"no sha256"_qs << u"The update service gave no checksum"_qs;
  QTest::newRow("download fails") << u"404"_qs << u"The update could not be downloaded: HTTP 404"_qs;
}

void TestFormUpgrade::damagedDownloadIsRefusedAndDeleted()
{
  QFETCH(QString, damage);
  QFETCH(QString, message);
  // A small bundle: an executable script and its manifest, packed as the update package.
  const QByteArray package = PackBundleArchive({{u"pictavo/pictavo"_qs, "#!/bin/sh\n", true},
                                                {u"pictavo/pictavo.manifest"_qs, "pictavo\npictavo.manifest\n"}});
  site_.setUpdatePackage(package);
  // The URL's path alone, for setting a fault on the package download.
  const QString path = packageUrl().mid(site_.servicesPrefix().size());
  if (damage == u"corrupt")
    site_.setFault(path, DemoFault::corrupt());
  if (damage == u"404")
    site_.setFault(path, DemoFault::notFound());
  // These two rows get a hand-written reply: the size row claims one byte too many, e.g. 300 bytes
  // announced as 301, while giving the right checksum; the other gives the right size and no
  // [sha256] section.
  if (damage == u"size" || damage == u"no sha256") {
    QString reply = u"[latest version]\r\n1.0.3 build:57\r\n[size]\r\n%1\r\n[url]\r\n%2\r\n"_qs.arg(
        package.size() + (damage == u"size" ? 1 : 0)).arg(packageUrl());
    if (damage == u"size")
      reply += u"[sha256]\r\n"_qs + BytesSha256(package) + u"\r\n"_qs;
    site_.setUpdateReply(reply.toUtf8());
  }

  TOrvaneUpgrade upgrade(settings());
  TFormUpgrade *w = menuCheck(upgrade);
  QVERIFY(w);
  // The download must end in failure.
  QVERIFY(!download(w));
  QCOMPARE(env_->asked.size(), 1);
  QVERIFY2(env_->asked.first().startsWith(message), qPrintable(env_->asked.first()));
  QCOMPARE(w->currentPageName(), u"status"_qs);
  QVERIFY(!QFile::exists(w->packagePath()));
  // Nothing may be left in the package's folder, hidden files included.
  QCOMPARE(QDir(QFileInfo(w->packagePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
  QVERIFY(!QFile::exists(UpdateMarkerPath(env_->data())));
  QVERIFY(!child<QPushButton>(w, "bInstall")->isVisible());
  // The installed program is untouched.
  QCOMPARE(ReadBytesFile(install_ + u"pictavo"_qs), kOldProgram);
  // The user may try again.
  QVERIFY(child<QPushButton>(w, "bDownload")->isVisible());
}

void TestFormUpgrade::sameOrOlderBuild_data()
{
  QTest::addColumn<QString>("programVersion");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("color");
  // The same build as the latest gives a green status; a newer one than the service knows, 58
  // against 57, gives the blue pre-release status.
  QTest::newRow("the latest") << u"1.0.3 build:57"_qs << u"You already have the latest version"_qs << u"green"_qs;
  QTest::newRow("pre-release") << u"1.0.4 build:58"_qs << u"You are using a special pre-release version"_qs << u"blue"_qs;
}

void TestFormUpgrade::sameOrOlderBuild()
{
  QFETCH(QString, programVersion);
  QFETCH(QString, status);
  QFETCH(QString, color);
  TOrvaneUpgrade upgrade(settings(programVersion));
  TFormUpgrade *w = menuCheck(upgrade);
  QVERIFY(w);
  QCOMPARE(text(w, "labelStatus"), status);
  QVERIFY(child<QLabel>(w, "labelStatus")->styleSheet().contains(color));
  // No download is offered when there is nothing newer.
  QVERIFY(!child<QPushButton>(w, "bDownload")->isVisible());
  QVERIFY(!upgrade.NewVersionFound);
  // Escape closes it.
  QTest::keyClick(w, Qt::Key_Escape);
  QTRY_VERIFY(upgrade.windows().isEmpty());
}

void TestFormUpgrade::replyHandedInIsNotAskedAgain_data()
{
  QTest::addColumn<QString>("programVersion");
  QTest::addColumn<bool>("shown");
  QTest::newRow("newer build: shown") << u"1.0.2 build:56"_qs << true;
  QTest::newRow("same build: nothing") << u"1.0.3 build:57"_qs << false;
}

// The silent check hands its reply to a window that is shown only for a newer build.
void TestFormUpgrade::replyHandedInIsNotAskedAgain()
{
  QFETCH(QString, programVersion);
  QFETCH(bool, shown);
  // The reply is handed in, so the window must not ask the service itself.
  const QString reply = u"[latest version]\r\n1.0.3 build:57\r\n[size]\r\n2,500,000\r\n[url]\r\n%1\r\n"
                        "[release notes]\r\nnotes\r\n"_qs.arg(packageUrl());
  TOrvaneUpgrade upgrade(settings(programVersion));
  QSignalSpy windowShown(&upgrade, &TOrvaneUpgrade::windowShown);
  // Execute(false, reply) runs the silent check on the given reply and returns its window.
  QPointer<TFormUpgrade> w = upgrade.Execute(false, reply);
  QCOMPARE(windowShown.size(), shown ? 1 : 0);
  if (shown) {
    QVERIFY(w->isVisible());
    // The size from the reply is shown in MB: 2,500,000 / 1,048,576 = 2.38.
    QCOMPARE(text(w, "labelLatestVersion"), u"1.0.3 build:57, 2.38 MB"_qs);
  } else {
    // For the same build the window is destroyed without being shown.
    QTRY_VERIFY(!w);
  }
  QVERIFY(site_.received().isEmpty());
}

void TestFormUpgrade::noVersionInTheReply_data()
{
  // A row gives the services address, the number of requests the demo site must record and the
  // start of the error message.
  QTest::addColumn<QString>("services"); // empty: the demo site; "-": none
  QTest::addColumn<int>("asked");
  QTest::addColumn<QString>("message");
  QTest::newRow("a reply without a version")
      << QString() << 4 << u"Error while contacting server.\r\nDetais: \r\n\r\nPlease check your internet connection."_qs;
  QTest::newRow("nothing answers")
      << u"http://127.0.0.1:1"_qs << 0 << u"Error while contacting server.\r\nDetais: "_qs;
  QTest::newRow("no services address")
      << u"-"_qs << 0 << u"Error while contacting server.\r\nDetais: No address of the maker's services is set."_qs;
}

void TestFormUpgrade::noVersionInTheReply()
{
  QFETCH(QString, services);
  QFETCH(int, asked);
  QFETCH(QString, message);
  site_.setUpdateReply("The service is down for maintenance.");
  UpdateWindowSettings s = settings();
  if (!services.isEmpty())
    s.upgradeUrl = UpgradeUrlFor(services == u"-" ? QString() : services);
  TOrvaneUpgrade upgrade(s);
  upgrade.miCheckUpdatesClick();
  QPointer<TFormUpgrade> w = upgrade.windows().value(0);
  QVERIFY(w);
  // The window closes by itself after the failure.
  QTRY_VERIFY_WITH_TIMEOUT(!w, kWaitMs);
  QCOMPARE(site_.received().size(), asked);
  // Exactly one message, ending with the hint about the internet connection.
  QCOMPARE(env_->asked.size(), 1);
  QVERIFY2(env_->asked.first().startsWith(message), qPrintable(env_->asked.first()));
  QVERIFY(env_->asked.first().endsWith(u"\r\n\r\nPlease check your internet connection."_qs));
}

void TestFormUpgrade::cancellingTheDownload()
{
  // A package that trickles in: a few bytes a tenth of a second.
  site_.setFault(packageUrl().mid(site_.servicesPrefix().size()), DemoFault::slow(16, 100));
  TOrvaneUpgrade upgrade(settings());
  QPointer<TFormUpgrade> w = menuCheck(upgrade);
  QVERIFY(w);
  QVERIFY(click(w, "bDownload"));
  // The download page comes up as soon as Download is clicked.
  QCOMPARE(w->currentPageName(), u"download"_qs);
  // Waits until some progress has been shown, so the cancel comes during the download.
  QTRY_VERIFY_WITH_TIMEOUT(text(w, "labelDownloadStatus").endsWith(u" KB downloaded"_qs), kWaitMs);

  // "Cancel" asks; "No" goes on downloading.
  env_->answers = {QMessageBox::No};
  QVERIFY(click(w, "bCancel"));
  QCOMPARE(env_->asked, QStringList{u"Are you sure you want to cancel the current download?"_qs});
  QVERIFY(w->isVisible());
  // "Yes" stops it: the window goes, nothing is left in the temp folder and no marker is written.
  env_->answers = {QMessageBox::Yes};
  // Escape asks the same question as Cancel, so there are two questions in all.
  QTest::keyClick(w, Qt::Key_Escape);
  QCOMPARE(env_->asked.size(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(!w, kWaitMs);
  const QString temp = env_->tmp() + u"pictavo-"_qs + QString::number(::getuid());
  // The partly downloaded file is gone, hidden files included.
  QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
  QVERIFY(!QFile::exists(UpdateMarkerPath(env_->data())));
}

void TestFormUpgrade::updateThroughPkexec_data()
{
  QTest::addColumn<int>("exitCode"); // what "pkexec" gives; -1: it could not be started
  QTest::addColumn<QString>("message");
  // A row gives what the fake pkexec returns and the text the message must contain; 126 stands for
  // refused rights, -1 for a pkexec that could not be started.
  QTest::newRow("allowed") << 0 << QString();
  QTest::newRow("refused") << 126 << u"The update was not installed: the administrator rights were refused"_qs;
  QTest::newRow("no pkexec") << -1 << u"needs administrator rights, and pkexec could not be started"_qs;
}

// A folder the program may not write: the running program itself does the update through pkexec,
// and checks the package again there.
void TestFormUpgrade::updateThroughPkexec()
{
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  // Stands in for pkexec: a non-zero code is returned as pkexec's own; with 0 the apply step runs
  // in this process.
  env_->elevatedRun = [exitCode](const QStringList &args) {
    if (exitCode != 0)
      return exitCode;
    // args[0] is the program path, so the rest become the program arguments the apply step reads.
    SetProgramArguments(args.mid(1));
    const auto request = ApplyUpdateRequestFromArguments();
    // Cleared again so later code does not see these arguments.
    SetProgramArguments({});
    // Succeeds only when the arguments parse into a request and the install returns no error text.
    return request && InstallUpdatePackage(*request).isEmpty() ? 0 : 1;
  };
  UpdateWindowSettings s = settings();
  // The install folder counts as not writable, which sends the install through pkexec.
  s.canUpdateFolder = [](const QString &) { return false; };
  TOrvaneUpgrade upgrade(s);
  QSignalSpy quit(&upgrade, &TOrvaneUpgrade::quitRequested);
  QPointer<TFormUpgrade> w = menuCheck(upgrade);
  QVERIFY(w);
  QVERIFY(download(w));
  // The expected pkexec arguments: the program, then the apply arguments for the package path, its
  // SHA-256 and the install folder.
  const QStringList expected = QStringList{ExeFilePath()} +
                               ApplyUpdateArguments({w->packagePath(), BytesSha256(ReadBytesFile(w->packagePath())), install_});
  QVERIFY(click(w, "bInstall"));
  // pkexec is run from the installing thread, so this polls until the run is recorded.
  QTRY_VERIFY_WITH_TIMEOUT(!env_->ran().isEmpty(), kWaitMs);
  QCOMPARE(env_->ran().first().program, u"pkexec"_qs);
  QCOMPARE(env_->ran().first().args, expected);
  if (message.isEmpty()) {
    QTRY_COMPARE_WITH_TIMEOUT(quit.size(), 1, kWaitMs);
    // On success the new program is in place and a restart is recorded.
    QVERIFY(ReadBytesFile(install_ + u"pictavo"_qs).contains("build:57"));
    QCOMPARE(env_->started().size(), 1);
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(env_->asked.size(), 1, kWaitMs);
    QVERIFY2(env_->asked.first().contains(message), qPrintable(env_->asked.first()));
    // On failure the window stays on the install page with Install enabled for another try.
    QCOMPARE(w->currentPageName(), u"install"_qs);
    QVERIFY(child<QPushButton>(w, "bInstall")->isEnabled());
    // The old program is left, nothing is restarted and no quit is asked for.
    QCOMPARE(ReadBytesFile(install_ + u"pictavo"_qs), kOldProgram);
    QVERIFY(env_->started().isEmpty());
    QCOMPARE(quit.size(), 0);
  }
}

void TestFormUpgrade::everyControlHasAnAccessibleName()
{
  TOrvaneUpgrade upgrade(settings());
  TFormUpgrade *w = menuCheck(upgrade);
  QVERIFY(w);
  int checked = 0;
  const QStringList unnamed = UnnamedControls(w, &checked);
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
  // A lower bound, so the check cannot pass on a window where almost no controls were found.
  QVERIFY(checked >= 20);
  QCOMPARE(child<QPlainTextEdit>(w, "memoNotes")->accessibleName(), u"Release notes"_qs);
  QCOMPARE(child<QLabel>(w, "labelLatestVersion")->accessibleName(), u"Latest version"_qs);
}

// Plain QTEST_MAIN makes the QApplication these widget tests need.
QTEST_MAIN(TestFormUpgrade)
#include "test_form_upgrade.moc"
