// The built window program, started as a user would: two copies with "nomutex" take their own
// session slots, a second normal start hands over to the running copy and ends, and the screenshot
// switch saves the window and closes.

#include "platform/named_mutex.h"
#include "shell/single_instance.h"
#include "shell_test_env.h"
#include "support/text_files.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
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
  void installerSwitchesEndAtOnce_data();
  void installerSwitchesEndAtOnce();
  void screenshotSwitchSavesTheWindow();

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

void TestPictavoProcess::installerSwitchesEndAtOnce_data()
{
  QTest::addColumn<QString>("sw");
  QTest::newRow("forceinstall") << u"forceinstall"_qs;
  QTest::newRow("uninstall") << u"/uninstall"_qs;
}

void TestPictavoProcess::installerSwitchesEndAtOnce()
{
  QFETCH(QString, sw);
  QProcess *p = start({sw, u"data="_qs + env_->dataFolder()});
  p->setReadChannel(QProcess::StandardOutput);
  QVERIFY(p->waitForFinished(20000));
  QCOMPARE(p->exitCode(), 0);
  QVERIFY(p->readAllStandardOutput().contains("The installer is not part of this build."));
  QVERIFY(!MutexExists(u"flickrsession_1"_qs));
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

QTEST_GUILESS_MAIN(TestPictavoProcess)
#include "test_pictavo_process.moc"
