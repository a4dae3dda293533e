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
  void installerSwitchesEndAtOnce_data();
  void installerSwitchesEndAtOnce();
  void screenshotSwitchSavesTheWindow();
  void demoRunsOnItsPortAndLeavesTheSiteSetting();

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

QTEST_GUILESS_MAIN(TestPictavoProcess)
#include "test_pictavo_process.moc"
