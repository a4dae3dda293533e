// The silent update check against the demo site's update service: a newer build is handed on with
// the reply, the same or an older one is not, a reply without "latest version" is asked twice, and
// closing (or no services address) asks nothing.

#include "demo_site.h"
#include "services/update_check_thread.h"
#include "services/update_reply.h"

#include <QtTest>

#include <mutex>

using namespace pictavo;
using namespace std::chrono_literals;

class TestUpdateCheckThread : public QObject {
  Q_OBJECT
private slots:
  // One demo site serves every test in this class.
  void initTestCase() { QVERIFY(site_.start()); }
  void init();
  void handsOnOnlyANewerBuild_data();
  void handsOnOnlyANewerBuild();
  void replyWithoutVersionIsAskedTwice();
  void closingDuringTheDelayAsksNothing();

private:
  // The callback runs on the check's own thread, so the list of replies is guarded by the mutex.
  struct Run {
    std::mutex mutex;
    QStringList replies;
  };
  // No start delay, a short pause before the second ask, and a long request timeout so slow
  // machines do not fail.
  static UpdateCheckTiming fast()
  {
    UpdateCheckTiming t;
    t.startDelay = 0ms;
    t.retryPause = 20ms;
    t.requestTimeout = 10000ms;
    return t;
  }
  DemoSite site_;
};

void TestUpdateCheckThread::init()
{
  // Each test starts with no recorded requests, the default reply and latest build 57.
  site_.clearReceived();
  site_.setUpdateReply({});
  site_.setLatestBuild(57);
}

void TestUpdateCheckThread::handsOnOnlyANewerBuild_data()
{
  QTest::addColumn<QString>("programVersion");
  QTest::addColumn<bool>("handedOn");
  QTest::newRow("older program") << u"1.0.2 build:56"_qs << true;
  QTest::newRow("same build") << u"1.0.3 build:57"_qs << false;
  QTest::newRow("pre-release program") << u"1.0.4 build:58"_qs << false;
  // "debug build:0" is build 0, older than 57, so the reply is handed on.
  QTest::newRow("a file without a version record") << u"debug build:0"_qs << true;
}

void TestUpdateCheckThread::handsOnOnlyANewerBuild()
{
  QFETCH(QString, programVersion);
  QFETCH(bool, handedOn);
  Run run;
  TThreadCheckUpdates check(UpgradeUrlFor(site_.servicesPrefix()), programVersion, fast(), [&run](const QString &r) {
    std::lock_guard lock(run.mutex);
    run.replies << r;
  });
  check.Start();
  // Polls until the check's thread has ended.
  QTRY_VERIFY_WITH_TIMEOUT(check.Finished(), 20000);
  QCOMPARE(run.replies.size(), handedOn ? 1 : 0);
  if (handedOn)
    QCOMPARE(ReadUpdateReply(run.replies.first()).latestVersion, u"1.0.3 build:57"_qs);
  const QList<DemoReceivedRequest> got = site_.received();
  // A reply that contains the latest version is asked for only once.
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].path, u"/CheckUpdates.aspx"_qs);
  // The program version goes into the query with blanks encoded as "%20".
  QCOMPARE(got[0].query, u"app=orvane_pictavo&build="_qs + QString(programVersion).replace(u' ', u"%20"_qs));
}

void TestUpdateCheckThread::replyWithoutVersionIsAskedTwice()
{
  // This reply lacks "latest version", so the check asks again after retryPause and then stops
  // without handing anything on.
  site_.setUpdateReply("Service unavailable today");
  Run run;
  TThreadCheckUpdates check(UpgradeUrlFor(site_.servicesPrefix()), u"1.0.2 build:56"_qs, fast(),
                            [&run](const QString &r) {
                              std::lock_guard lock(run.mutex);
                              run.replies << r;
                            });
  check.Start();
  QTRY_VERIFY_WITH_TIMEOUT(check.Finished(), 20000);
  QCOMPARE(site_.received().size(), 2);
  QVERIFY(run.replies.isEmpty());
}

void TestUpdateCheckThread::closingDuringTheDelayAsksNothing()
{
  UpdateCheckTiming slow = fast();
  // A one-minute delay; Close must cut it short, as the elapsed check below shows.
  slow.startDelay = 60000ms;
  int calls = 0;
  {
    TThreadCheckUpdates check(UpgradeUrlFor(site_.servicesPrefix()), u"1.0.2 build:56"_qs, slow,
                              [&calls](const QString &) { ++calls; });
    check.Start();
    QElapsedTimer clock;
    clock.start();
    check.Close();
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(check.Finished());
  }
  // No services address: nothing is asked either.
  TThreadCheckUpdates none(UpgradeUrlFor(QString()), u"1.0.2 build:56"_qs, fast(), [&calls](const QString &) { ++calls; });
  none.Start();
  QTRY_VERIFY(none.Finished());
  QCOMPARE(calls, 0);
  QVERIFY(site_.received().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateCheckThread)
#include "test_update_check_thread.moc"
