// Ratings on disk, the vote line, and the vote sender against the demo site's rating service.

#include "demo_site.h"
#include "library/ratings.h"
#include "library/ratings_vote_line.h"
#include "library/vote_thread.h"
#include "support/text_encodings.h"
#include "support/text_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace pictavo;

class TestRatings : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void roundTrip();
  void storedValues_data();
  void storedValues();
  void refusedWrites_data();
  void refusedWrites();
  void concurrentWriters();
  void voteLine();
  void sendsToService();
  void noServicesAddress();
  void closesPromptly();

private:
  // Started once in initTestCase and shared by every test, so each service test clears the
  // received requests first.
  DemoSite site;
};

void TestRatings::initTestCase()
{
  QVERIFY(site.start());
}

void TestRatings::roundTrip()
{
  QTemporaryDir data;
  QCOMPARE(ReadRating(data.path(), QStringLiteral("123_abc")), 0); // no file yet
  QVERIFY(WriteRating(data.path(), QStringLiteral("123_abc"), 4));
  QVERIFY(WriteRating(data.path(), QStringLiteral("555_fff"), 2));
  QVERIFY(WriteRating(data.path(), QStringLiteral("123_ABC"), 5)); // same key, other case: in place
  QCOMPARE(ReadRating(data.path(), QStringLiteral("123_abc")), 5);
  QCOMPARE(ReadRating(data.path(), QStringLiteral("555_FFF")), 2);
  QCOMPARE(ReadRating(data.path(), QStringLiteral("999_zzz")), 0);

  QFile f(RatingsDbPath(data.path()));
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The file starts with a UTF-8 byte-order mark and uses CRLF lines. The first key keeps its
  // place but takes the case of its latest write, "123_ABC", while "555_fff" is unchanged.
  QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                   "123_ABC=5\r\n555_fff=2\r\n"));
  // No temporary or lock file is left behind.
  QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{"pd_ratings.db"});
}

void TestRatings::storedValues_data()
{
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("expected");
  // ReadRating gives 0 for any value that is not a whole number from 1 to 5. The key must match
  // the whole text before "=", lines without "=" are skipped, and the first matching line wins.
  QTest::newRow("plain") << QByteArray("1_a=3\r\n") << 3;
  QTest::newRow("first line wins") << QByteArray("1_a=2\r\n1_A=4\r\n") << 2;
  QTest::newRow("not whole") << QByteArray("1_a=3.5\r\n") << 0;
  QTest::newRow("not a number") << QByteArray("1_a=good\r\n") << 0;
  QTest::newRow("empty value") << QByteArray("1_a=\r\n") << 0;
  QTest::newRow("out of range") << QByteArray("1_a=9\r\n") << 0;
  QTest::newRow("key only as prefix") << QByteArray("1_ab=3\r\n") << 0;
  QTest::newRow("no equals sign") << QByteArray("1_a\r\n1_a=1\r\n") << 1;
  QTest::newRow("without byte-order mark, LF") << QByteArray("x=1\n1_a=5\n") << 5;
  // The length is given because the embedded NUL byte would otherwise end the literal after zero
  // bytes.
  QTest::newRow("binary junk") << QByteArray("\x00\xff\x01=\x02", 5) << 0;
}

void TestRatings::storedValues()
{
  QFETCH(QByteArray, file);
  QFETCH(int, expected);
  QTemporaryDir data;
  QFile f(RatingsDbPath(data.path()));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();
  QCOMPARE(ReadRating(data.path(), QStringLiteral("1_a")), expected);
}

void TestRatings::refusedWrites_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("n");
  // Only ratings 1 to 5 are accepted. Keys that are empty or contain "=" or a line break are
  // refused, since they would break the key=value line format.
  QTest::newRow("zero") << "1_a" << 0;
  QTest::newRow("six") << "1_a" << 6;
  QTest::newRow("negative") << "1_a" << -1;
  QTest::newRow("empty key") << "" << 3;
  QTest::newRow("key with equals") << "1_a=2" << 3;
  QTest::newRow("key with line break") << "1_a\r\n2_b" << 3;
}

void TestRatings::refusedWrites()
{
  QFETCH(QString, key);
  QFETCH(int, n);
  QTemporaryDir data;
  // A valid rating is written first, so the file exists and a refused write must leave its bytes
  // exactly as they were.
  QVERIFY(WriteRating(data.path(), QStringLiteral("0_z"), 1));
  const QByteArray before = ReadBytesFile(RatingsDbPath(data.path()));
  QVERIFY(!WriteRating(data.path(), key, n));
  QCOMPARE(ReadBytesFile(RatingsDbPath(data.path())), before);
}

void TestRatings::concurrentWriters()
{
  // Every writer loads, changes and rewrites the whole file; none may lose another's rating.
  QTemporaryDir data;
  // This makes 200 distinct keys in all. Each rating is 1+(t+i)%5; for example t=3, i=4 gives
  // 1+7%5 = 3.
  const int threads = 8, perThread = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        if (!WriteRating(data.path(), QStringLiteral("%1_%2").arg(t).arg(i), 1 + (t + i) % 5))
          ++failures;
      }
    });
  }
  for (std::thread &th : pool)
    th.join();
  QCOMPARE(failures.load(), 0);
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < perThread; ++i)
      QCOMPARE(ReadRating(data.path(), QStringLiteral("%1_%2").arg(t).arg(i)), 1 + (t + i) % 5);
}

void TestRatings::voteLine()
{
  // The fields are the key, the rating, the page address, the name, the image address and the
  // title.
  const VoteFields vote{"123_abc",
                        4,
                        "http://site/photos/a/123/",
                        "Mira K.",
                        "http://farm1/1_a.jpg",
                        "North | South\r\nby night"};
  const QString line = BuildVoteLine(vote);
  // In the title, "|" becomes "." and the CRLF becomes a single space, so the six pieces stay
  // separable.
  QCOMPARE(line,
           QStringLiteral(
               "123_abc|4|http://site/photos/a/123/|Mira K.|http://farm1/1_a.jpg|North . South by night"));
  QCOMPARE(SplitVoteLine(line)->size(), 6);
  // A "|" in an address makes the line unsendable.
  QVERIFY(!SplitVoteLine(BuildVoteLine({"1_a", 1, "http://x/?a|b", "", "", ""})));
}

void TestRatings::sendsToService()
{
  site.clearReceived();
  TThreadStringList votesQueue;
  VoteSettings settings;
  settings.servicesAddress = site.servicesPrefix();
  settings.serviceKey = 1234;
  // A short pause between queue polls keeps the test fast.
  settings.pollMs = 20;
  std::atomic<int> thanks{0};
  QStringList done;
  std::mutex doneMutex;
  VoteHooks hooks;
  hooks.thankYou = [&] { ++thanks; };
  hooks.voteDone = [&](const QString &line, bool sent) {
    std::lock_guard<std::mutex> g(doneMutex);
    done.append((sent ? "sent " : "lost ") + line);
  };

  const QString first =
      BuildVoteLine({"123_abc", 4, "http://site/p/123/", "Mira K.", "http://farm/1.jpg", "Café | crème"});
  const QString second = BuildVoteLine({"123_abc", 2, "http://site/p/123/", "", "", "Café | crème"});
  const QString broken = QStringLiteral("1_a|2|http://x/?a|b|||"); // seven pieces: dropped unsent
  votesQueue.Add(first);
  votesQueue.Add(broken);
  votesQueue.Add(second);
  TThreadVote votingThread(votesQueue, settings, hooks);
  votingThread.Resume();
  // The queue empties once every line is taken. Only two requests are awaited, because the broken
  // line is dropped without a request.
  QTRY_COMPARE_WITH_TIMEOUT(votesQueue.Count(), 0, 20000);
  QVERIFY(site.waitForReceived(2, 10000));
  votingThread.Close();

  const QList<DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 2);
  const DemoReceivedRequest &r = got[0];
  QCOMPARE(r.method, QStringLiteral("POST"));
  // The path is appended to the demo site's services prefix given in the settings.
  QCOMPARE(r.path, QStringLiteral("/FlickrImageVote.aspx"));
  QCOMPARE(r.fieldNames(),
           (QStringList{"image_idX", "rating", "page_url", "session_id", "image_url", "image_name"}));
  QCOMPARE(r.field("image_idX"), QStringLiteral("123_abc"));
  QCOMPARE(r.field("rating"), QStringLiteral("4"));
  QCOMPARE(r.field("page_url"), QStringLiteral("http://site/p/123/"));
  // The name travels scrambled with serviceKey 1234 as session_id, and unscrambling with the same
  // key must give it back.
  QCOMPARE(r.field("session_id"), ScrambleHex(QStringLiteral("Mira K."), 1234));
  QCOMPARE(UnscrambleHex(r.field("session_id"), 1234), QStringLiteral("Mira K."));
  QCOMPARE(r.field("image_url"), QStringLiteral("http://farm/1.jpg"));
  // The "|" in the title was already turned into "." when the line was built.
  QCOMPARE(r.field("image_name"), QStringLiteral("Café . crème"));
  QCOMPARE(got[1].field("rating"), QStringLiteral("2")); // in order
  // An empty name gives an empty session_id.
  QCOMPARE(got[1].field("session_id"), QString());
  // thankYou fires once for each vote sent, and not for the dropped line.
  QCOMPARE(thanks.load(), 2);
  std::lock_guard<std::mutex> g(doneMutex);
  // voteDone reports every line in queue order, the dropped one included, marked as lost.
  QCOMPARE(done, (QStringList{"sent " + first, "lost " + broken, "sent " + second}));
}

void TestRatings::noServicesAddress()
{
  site.clearReceived();
  TThreadStringList votesQueue;
  // With no services address, the vote is reported lost and removed from the queue. Nothing is
  // posted and no thanks are given.
  VoteSettings settings; // no address
  settings.pollMs = 10;
  std::atomic<int> lost{0}, thanks{0};
  VoteHooks hooks;
  hooks.thankYou = [&] { ++thanks; };
  hooks.voteDone = [&](const QString &, bool sent) { lost += sent ? 0 : 1; };
  votesQueue.Add(BuildVoteLine({"1_a", 3, "http://site/p/1/", "x", "", "t"}));
  TThreadVote votingThread(votesQueue, settings, hooks);
  votingThread.Resume();
  QTRY_COMPARE_WITH_TIMEOUT(lost.load(), 1, 10000);
  votingThread.Close();
  QCOMPARE(thanks.load(), 0);
  QCOMPARE(votesQueue.Count(), 0);
  QCOMPARE(site.received().size(), 0);
}

void TestRatings::closesPromptly()
{
  // Close ends the pause at once and stops a request under way, so a window never waits on it.
  // The service answers slowly: 1 byte each 5 s.
  site.clearReceived();
  // This fault stays on the shared site until clearFaults at the end.
  site.setFault(QStringLiteral("/FlickrImageVote.aspx"), DemoFault::slow(1, 5000));
  TThreadStringList votesQueue;
  VoteSettings settings;
  settings.servicesAddress = site.servicesPrefix();
  settings.pollMs = 60 * 60 * 1000; // an hour: only Close can end the pause
  settings.timeoutSeconds = 60;
  std::atomic<int> done{0};
  VoteHooks hooks;
  hooks.voteDone = [&](const QString &, bool) { ++done; };
  {
    // The block scope destroys this idle sender before the busy one starts on the same queue.
    TThreadVote idle(votesQueue, settings, hooks);
    idle.Resume();
    QVERIFY(idle.Running());
    idle.Close(); // would hang for the hour if the pause did not end
    QVERIFY(!idle.Running());
  }
  votesQueue.Add(BuildVoteLine({"1_a", 3, "http://site/p/1/", "x", "", "t"}));
  TThreadVote busy(votesQueue, settings, hooks);
  busy.Resume();
  // This waits only until the request arrives at the site, not for the slow answer.
  QVERIFY(site.waitForReceived(1, 10000)); // the request is under way
  busy.Close();
  // The vote in flight is reported exactly once through voteDone by the time Close returns.
  QCOMPARE(done.load(), 1);
  // Removing the fault gives later tests a service that answers normally.
  site.clearFaults();
}

QTEST_GUILESS_MAIN(TestRatings)
#include "test_ratings.moc"
