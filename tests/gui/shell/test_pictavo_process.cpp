// The built window program, started as a user would: two copies with "nomutex" take their own
// session slots, a second normal start hands over to the running copy and ends, the install decision
// and the installer switches open the wizard, a restarted copy waits for the old one, and the
// screenshot switch saves the window and closes.

#include "platform/named_mutex.h"
#include "services/bundle_archive.h"
#include "services/update_package.h"
#include "shell/single_instance.h"
#include "shell_test_env.h"
#include "support/text_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace pictavo;

namespace {

const QString kNowhere = QStringLiteral("http://127.0.0.1:1");
// The program's own names for its instance mutex and socket.
const QString kProgram = QFileInfo(QStringLiteral(PICTAVO_EXE)).fileName();

} // namespace

class TestPictavoProcess : public QObject {
  Q_OBJECT

private slots:
  void init() { env_ = std::make_unique<ShellTestEnv>(); }
  void cleanup();
  void twoCopiesWithNomutexTakeSlotsOneAndTwo();
  void secondStartHandsOverAndEnds();
  void installerSwitchesOpenTheWizard_data();
  void installerSwitchesOpenTheWizard();
  void bundleInTheDownloadFolderStartsTheWizard_data();
  void bundleInTheDownloadFolderStartsTheWizard();
  void restartedCopyWaitsForTheDyingOne();
  void screenshotSwitchSavesTheWindow();
  void demoRunsOnItsPortAndLeavesTheSiteSetting();
  void updateStepPutsOnlyAVerifiedBundleInPlace_data();
  void updateStepPutsOnlyAVerifiedBundleInPlace();
  void updatePackageIsDeletedAtTheNextStart();
  void screenshotOfTheUpdateWindow();

private:
  QProcess *start(const QStringList &args);

  std::unique_ptr<ShellTestEnv> env_;
  QList<QProcess *> processes_;
};

QProcess *TestPictavoProcess::start(const QStringList &args)
{
  auto *p = new QProcess(this);
  p->setProcessEnvironment(env_->processEnvironment());
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QStringLiteral(PICTAVO_EXE), args);
  processes_ << p;
  return p;
}

void TestPictavoProcess::cleanup()
{
  for (QProcess *p : processes_) {
    if (p->state() != QProcess::NotRunning) {
      p->terminate();
      if (!p->waitForFinished(5000))
        p->kill();
      p->waitForFinished(5000);
    }
    delete p;
  }
  processes_.clear();
  env_.reset();
}

void TestPictavoProcess::twoCopiesWithNomutexTakeSlotsOneAndTwo()
{
  const QStringList args{u"nomutex"_qs, u"data="_qs + env_->dataFolder(), u"site="_qs + kNowhere};
  QProcess *first = start(args);
  QVERIFY(first->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(MutexExists(u"flickrsession_1"_qs), 20000);
  QProcess *second = start(args);
  QVERIFY(second->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(MutexExists(u"flickrsession_2"_qs), 20000);
  QVERIFY(!MutexExists(u"flickrsession_3"_qs));
  // Neither holds the instance mutex.
  QVERIFY(!MutexExists(InstanceMutexName(kProgram)));
  QCOMPARE(first->state(), QProcess::Running);
  QCOMPARE(second->state(), QProcess::Running);
}

void TestPictavoProcess::secondStartHandsOverAndEnds()
{
  const QStringList args{u"data="_qs + env_->dataFolder(), u"site="_qs + kNowhere};
  QProcess *first = start(args);
  QVERIFY(first->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(MutexExists(InstanceMutexName(kProgram)) && QFile::exists(InstanceSocketPath(kProgram)), 20000);

  QElapsedTimer clock;
  clock.start();
  QProcess *second = start(args);
  QVERIFY(second->waitForFinished(20000));
  const qint64 ms = clock.elapsed();
  QCOMPARE(second->exitStatus(), QProcess::NormalExit);
  QCOMPARE(second->exitCode(), 0);
  qInfo("second start handed over and ended after %lld ms (process start included)", ms);
  QCOMPARE(first->state(), QProcess::Running);
  // The first copy logged the hand-over: it was shown and brought to the front.
  QTRY_VERIFY_WITH_TIMEOUT(TryReadTextFile(env_->dataFolder() + u"pictavo.log"_qs).value_or(QString()).contains(u"hand-over"_qs), 10000);
  // And only one session slot is taken: the second start never made a window.
  QVERIFY(!MutexExists(u"flickrsession_2"_qs));
}

void TestPictavoProcess::installerSwitchesOpenTheWizard_data()
{
  QTest::addColumn<QString>("sw");
  QTest::addColumn<QString>("page");
  QTest::newRow("forceinstall") << u"forceinstall"_qs << u"welcome"_qs;
  QTest::newRow("uninstall") << u"/uninstall"_qs << u"uninstall"_qs;
}

// From the build tree only a switch opens the wizard; the wizard, not the main window, is on the shot.
void TestPictavoProcess::installerSwitchesOpenTheWizard()
{
  QFETCH(QString, sw);
  QFETCH(QString, page);
  const QString png = env_->path(u"shot/wizard.png"_qs);
  QProcess *p = start({sw, u"data="_qs + env_->dataFolder(), u"screenshot="_qs + png});
  p->setReadChannel(QProcess::StandardOutput);
  QVERIFY(p->waitForFinished(30000));
  QCOMPARE(p->exitCode(), 0);
  const QString out = QString::fromUtf8(p->readAllStandardOutput());
  QVERIFY2(out.contains(u"installation wizard page: "_qs + page), qPrintable(out));
  QCOMPARE(QImage(png).size(), QSize(536, 326));
  QVERIFY(!MutexExists(u"flickrsession_1"_qs));
}

// A copy of the built bundle in the download folder (or a folder directly inside it) is a fresh
// download: it starts the wizard. Two folders down it is a program like any other.
void TestPictavoProcess::bundleInTheDownloadFolderStartsTheWizard_data()
{
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("wizard");
  QTest::newRow("download folder") << u"home/Downloads"_qs << true;
  QTest::newRow("folder in it") << u"home/Downloads/pictavo-0.1"_qs << true;
  QTest::newRow("deeper") << u"home/Downloads/a/pictavo"_qs << false;
}

void TestPictavoProcess::bundleInTheDownloadFolderStartsTheWizard()
{
  QFETCH(QString, folder);
  QFETCH(bool, wizard);
  const QString bundle = env_->path(folder) + u'/';
  const QString built = QFileInfo(QStringLiteral(PICTAVO_EXE)).absolutePath() + u'/';
  QVERIFY(QDir().mkpath(bundle + u"icons"_qs));
  for (const QString &name : {u"pictavo"_qs, u"pictavo.manifest"_qs, u"icons/pictavo-256.png"_qs})
    QVERIFY2(QFile::copy(built + name, bundle + name), qPrintable(name));
  const QString png = env_->path(u"shot/first.png"_qs);
  auto *p = new QProcess(this);
  QProcessEnvironment e = env_->processEnvironment();
  QVERIFY(QDir().mkpath(env_->path(u"opt"_qs)));
  e.insert(u"PICTAVO_TEST_PROGRAM_FILES"_qs, env_->path(u"opt"_qs));
  p->setProcessEnvironment(e);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  processes_ << p;
  // No data= here: that would be a choice of the user's like noinstall. The program's own folder rules apply.
  p->start(bundle + u"pictavo"_qs, {u"--demo"_qs, u"screenshot="_qs + png});
  QVERIFY(p->waitForFinished(60000));
  QCOMPARE(p->exitCode(), 0);
  const QString out = QString::fromUtf8(p->readAllStandardOutput());
  QCOMPARE(out.contains(u"installation wizard page: welcome"_qs), wizard);
  const QImage shot(png);
  QVERIFY(!shot.isNull());
  QCOMPARE(shot.size() == QSize(536, 326), wizard);
}

// "Restart" after a caught error starts a new copy while the old one is still ending; the new copy
// waits for it instead of handing over to it (or meeting its mutex) and ending.
void TestPictavoProcess::restartedCopyWaitsForTheDyingOne()
{
  const QStringList args{u"data="_qs + env_->dataFolder(), u"site="_qs + kNowhere};
  QProcess *old = start(args);
  QVERIFY(old->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(MutexExists(InstanceMutexName(kProgram)) && QFile::exists(InstanceSocketPath(kProgram)), 20000);
  QProcess *restarted = start(args + QStringList{u"restart_of="_qs + QString::number(old->processId())});
  restarted->setReadChannel(QProcess::StandardOutput);
  QString out;
  const auto waiting = [&] {
    out += QString::fromUtf8(restarted->readAllStandardOutput());
    return out.contains(u"waiting for the previous copy"_qs);
  };
  QTRY_VERIFY_WITH_TIMEOUT(waiting(), 20000);
  // The old copy goes now, leaving its socket file behind as a dying copy does.
  old->kill();
  QVERIFY(old->waitForFinished(10000));
  // The new copy goes on: its window takes the first session slot and the instance mutex.
  QTRY_VERIFY2_WITH_TIMEOUT(MutexExists(u"flickrsession_1"_qs),
                            qPrintable(out + QString::fromUtf8(restarted->readAllStandardOutput()) +
                                       u" state "_qs + QString::number(restarted->state()) + u" exit "_qs +
                                       QString::number(restarted->exitCode())),
                            60000);
  QVERIFY(MutexExists(InstanceMutexName(kProgram)));
  QCOMPARE(restarted->state(), QProcess::Running);
}

void TestPictavoProcess::screenshotSwitchSavesTheWindow()
{
  const QString png = env_->path(u"shot/window.png"_qs);
  // The demo site in the program, as run.sh --demo starts it: the first page is parsed, then the shot.
  QProcess *p = start({u"nomutex"_qs, u"--demo"_qs, u"data="_qs + env_->dataFolder(), u"screenshot="_qs + png});
  QVERIFY(p->waitForFinished(60000));
  QCOMPARE(p->exitCode(), 0);
  const QImage shot(png);
  QVERIFY(!shot.isNull());
  QVERIFY(shot.width() >= 800 && shot.height() >= 500);
}

void TestPictavoProcess::demoRunsOnItsPortAndLeavesTheSiteSetting()
{
  // A port this test knows to be free (never a fixed one), then the same port taken.
  QTcpServer probe;
  QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  const QString site = u"http://127.0.0.1:1"_qs;
  const auto run = [&](const QStringList &extra) -> QString {
    const QString png = env_->path(u"shot/window.png"_qs);
    QProcess *p =
        start(QStringList{u"nomutex"_qs, u"data="_qs + env_->dataFolder(), u"screenshot="_qs + png} + extra);
    p->setReadChannel(QProcess::StandardOutput);
    if (!p->waitForFinished(60000) || p->exitCode() != 0)
      return QString();
    return QString::fromUtf8(p->readAllStandardOutput());
  };
  // A demo run that also names the user's own site: the site is kept, the demo's address is not.
  const QString second = env_->dataFolder() + u"pictavo2.ini"_qs;
  const QString out = run({u"--demo"_qs, u"demo_port="_qs + QString::number(port), u"site="_qs + site});
  QVERIFY2(out.contains(u"demo site: http://www.photos.localhost:%1"_qs.arg(port)), qPrintable(out));
  const QString settings = TryReadTextFile(second).value_or(QString());
  QVERIFY2(settings.contains(u"[edSiteAddress.Text]\r\n>"_qs + site), qPrintable(settings));
  QVERIFY2(!settings.contains(u"[edSiteAddress.Text]\r\n>http://www.photos.localhost"_qs),
           qPrintable(settings));
  // The last page was a demo page on that port.
  QVERIFY(settings.contains(u"www.photos.localhost:%1/"_qs.arg(port)));

  // The port is taken now: another one, and the last page moves with the site.
  QTcpServer squatter;
  QVERIFY(squatter.listen(QHostAddress::LocalHost, port));
  const QString moved = run({u"--demo"_qs, u"demo_port="_qs + QString::number(port)});
  const QRegularExpressionMatch m =
      QRegularExpression(u"demo site: http://www\\.photos\\.localhost:([0-9]+)"_qs).match(moved);
  QVERIFY2(m.hasMatch(), qPrintable(moved));
  const QString newPort = m.captured(1);
  QVERIFY(newPort != QString::number(port));
  const QString after = TryReadTextFile(second).value_or(QString());
  QVERIFY2(after.contains(u"www.photos.localhost:"_qs + newPort + u'/'), qPrintable(after));
  QVERIFY(!after.contains(u"www.photos.localhost:%1/"_qs.arg(port)));
}

void TestPictavoProcess::updateStepPutsOnlyAVerifiedBundleInPlace_data()
{
  QTest::addColumn<bool>("genuine");
  QTest::newRow("the announced package") << true;
  QTest::newRow("another package") << false;
}

// The step the Live Update window runs through pkexec for a folder it may not write: the program
// with "apply_update", no window, the package checked again before anything is unpacked.
void TestPictavoProcess::updateStepPutsOnlyAVerifiedBundleInPlace()
{
  QFETCH(bool, genuine);
  const QString target = env_->path(u"opt/Orvane Software/"_qs);
  QVERIFY(QDir().mkpath(target));
  WriteBytesFile(target + u"pictavo"_qs, "old");
  const QByteArray package = PackBundleArchive({{u"pictavo/pictavo"_qs, "#!/bin/sh\necho new\n", true},
                                                {u"pictavo/pictavo.manifest"_qs, "pictavo\npictavo.manifest\n"}});
  const QString path = env_->path(u"tmp/pictavo-update.tar.gz"_qs);
  WriteBytesFile(path, package);
  const QString sha = genuine ? BytesSha256(package) : BytesSha256("something else");
  auto *p = new QProcess(this);
  processes_ << p;
  // pkexec clears the environment: no display is needed for this step.
  QProcessEnvironment bare;
  bare.insert(u"PATH"_qs, u"/usr/bin:/bin"_qs);
  p->setProcessEnvironment(bare);
  p->start(QStringLiteral(PICTAVO_EXE), ApplyUpdateArguments({path, sha, target}));
  QVERIFY(p->waitForFinished(30000));
  const QString err = QString::fromUtf8(p->readAllStandardError());
  if (genuine) {
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(ReadBytesFile(target + u"pictavo"_qs), QByteArray("#!/bin/sh\necho new\n"));
    QVERIFY(QFileInfo(target + u"pictavo"_qs).isExecutable());
  } else {
    QCOMPARE(p->exitCode(), 1);
    QVERIFY2(err.contains(u"does not match its checksum"_qs), qPrintable(err));
    QCOMPARE(ReadBytesFile(target + u"pictavo"_qs), QByteArray("old"));
  }
}

void TestPictavoProcess::updatePackageIsDeletedAtTheNextStart()
{
  const QString package = env_->path(u"tmp/pictavo-update-57.tar.gz"_qs);
  WriteBytesFile(package, "downloaded last time");
  // The program's marker: its file name and ".delete_temp".
  const QString marker = env_->dataFolder() + kProgram + u".delete_temp"_qs;
  WriteTextFile(marker, package);
  QProcess *p = start({u"nomutex"_qs, u"data="_qs + env_->dataFolder(), u"site="_qs + kNowhere});
  QVERIFY(p->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(package) && !QFile::exists(marker), 20000);
  // The program goes on to its window.
  QTRY_VERIFY_WITH_TIMEOUT(MutexExists(u"flickrsession_1"_qs), 20000);
}

// The README's picture: the Live Update window the menu's check opens on the demo site.
void TestPictavoProcess::screenshotOfTheUpdateWindow()
{
  const QString png = env_->path(u"shot/update.png"_qs);
  QProcess *p = start({u"nomutex"_qs, u"--demo"_qs, u"data="_qs + env_->dataFolder(), u"screenshot="_qs + png,
                       u"screenshot_window=update"_qs});
  p->setReadChannel(QProcess::StandardOutput);
  QVERIFY(p->waitForFinished(60000));
  QCOMPARE(p->exitCode(), 0);
  QVERIFY(QString::fromUtf8(p->readAllStandardOutput()).contains(u"screenshot saved: "_qs + png));
  const QImage shot(png);
  QVERIFY(!shot.isNull());
  // The update window, not the main window.
  QVERIFY2(shot.width() < 800, qPrintable(QString::number(shot.width())));
}

QTEST_GUILESS_MAIN(TestPictavoProcess)
#include "test_pictavo_process.moc"
