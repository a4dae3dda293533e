// The rules that keep the program polite and honest with a server: the pace of the site's requests,
// the wait a rate-limit answer asks for, and the check that a downloaded file is the picture it
// claims to be.

#include "net/ie_http.h"
#include "pipeline/queue_flags.h"
#include "pipeline/rate_limit.h"
#include "pipeline/request_pacer.h"
#include "pipeline/saver/picture_content.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace pictavo;
using namespace std::chrono_literals;

class TestPacingAndAnswers : public QObject {
  Q_OBJECT
private slots:
  void retryAfterValues_data();
  void retryAfterValues();
  void rateLimitWaits_data();
  void rateLimitWaits();
  void pacerSpacesTheRequests();
  void closingEndsAPacingWait();
  void pictureContent_data();
  void pictureContent();
};

// Each row pairs a raw Retry-After header value with the seconds RetryAfterSeconds must return for
// it; -1 means the value is unusable.
void TestPacingAndAnswers::retryAfterValues_data()
{
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<int>("seconds");
  // Surrounding space and the line ending are ignored, so " 120\r\n" still reads as 120 seconds.
  QTest::newRow("seconds") << QByteArray(" 120\r\n") << 120;
  QTest::newRow("zero") << QByteArray("0") << 0;
  // A date is measured against the fixed now set in retryAfterValues: a date 90 s after it gives
  // 90, and a date before it gives 0, not a negative wait.
  QTest::newRow("date 90 s ahead") << QByteArray("Tue, 15 Dec 2026 12:01:30 GMT") << 90;
  QTest::newRow("date in the past") << QByteArray("Tue, 15 Dec 2026 11:00:00 GMT") << 0;
  QTest::newRow("negative") << QByteArray("-5") << -1;
  QTest::newRow("nonsense") << QByteArray("soon") << -1;
}

void TestPacingAndAnswers::retryAfterValues()
{
  QFETCH(QByteArray, value);
  QFETCH(int, seconds);
  const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
  QCOMPARE(RetryAfterSeconds(value, now), seconds);
}

void TestPacingAndAnswers::rateLimitWaits_data()
{
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("retryAfter");
  QTest::addColumn<int>("inRow");
  QTest::addColumn<qint64>("waitMs");
  // Expected waits from the default PipelineTiming. An asked-for wait is used as given but capped
  // at 600000 ms. Without Retry-After (-1) the wait backs off from 5000 ms and doubles for each
  // answer in a row: the third is 5000 × 2 × 2 = 20000 ms. At 40 in a row it has long since
  // reached the cap.
  QTest::newRow("as asked") << 429 << 40 << 1 << qint64(40000);
  QTest::newRow("asked for more than the cap") << 503 << 3600 << 1 << qint64(600000);
  QTest::newRow("first back-off") << 503 << -1 << 1 << qint64(5000);
  QTest::newRow("third back-off doubles twice") << 429 << -1 << 3 << qint64(20000);
  QTest::newRow("back-off stops at the cap") << 429 << -1 << 40 << qint64(600000);
}

void TestPacingAndAnswers::rateLimitWaits()
{
  QFETCH(int, status);
  QFETCH(int, retryAfter);
  QFETCH(int, inRow);
  QFETCH(qint64, waitMs);
  const EIEHttpError answer(u"HTTP %1"_qs.arg(status), status, retryAfter);
  QVERIFY(answer.rateLimited());
  const std::chrono::milliseconds wait = RateLimitWait(answer, inRow, PipelineTiming{});
  QCOMPARE(wait.count(), waitMs);
  QCOMPARE(RateLimitedText(40000ms), u"rate limited, retrying in 40 s"_qs);
  // Only 429 and 503 count as rate limits here; a 500 does not.
  QVERIFY(!EIEHttpError(u"HTTP 500"_qs, 500, -1).rateLimited());
}

void TestPacingAndAnswers::pacerSpacesTheRequests()
{
  QueueFlags flags;
  RequestPacer pacer(150ms);
  QElapsedTimer timer;
  timer.start();
  // Two threads share the pace: four turns take at least three intervals, whoever takes them.
  std::thread other([&] {
    QVERIFY(pacer.WaitTurn(flags));
    QVERIFY(pacer.WaitTurn(flags));
  });
  QVERIFY(pacer.WaitTurn(flags));
  QVERIFY(pacer.WaitTurn(flags));
  other.join();
  QVERIFY2(timer.elapsed() >= 440, qPrintable(QString::number(timer.elapsed())));
  // No pace: no wait at all.
  RequestPacer none;
  timer.restart();
  for (int i = 0; i < 100; ++i)
    QVERIFY(none.WaitTurn(flags));
  QVERIFY(timer.elapsed() < 100);
}

void TestPacingAndAnswers::closingEndsAPacingWait()
{
  QueueFlags flags;
  RequestPacer pacer(10s);
  QVERIFY(pacer.WaitTurn(flags)); // the first turn is at once; the next is 10 s away
  QElapsedTimer timer;
  // The timer starts just before the flag is set, so afterClose measures only how long the 10 s
  // wait took to notice the close.
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    timer.start();
    flags.setAppClosing();
  });
  QVERIFY(!pacer.WaitTurn(flags));
  const qint64 afterClose = timer.elapsed();
  closer.join();
  QVERIFY2(afterClose < 200, qPrintable(QString::number(afterClose)));
  // Once the app is closing, every later turn is refused at once.
  QVERIFY(!pacer.WaitTurn(flags));
}

void TestPacingAndAnswers::pictureContent_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("problem");
  const QString webPage = u"the server sent a web page instead of the picture"_qs;
  // The content is checked against the final name's extension. The picture kinds pass when their
  // first bytes match, and an extension outside those checked is let through unread.
  QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0rest", 8) << u"a_O.jpg"_qs << QString();
  QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\nrest", 12) << u"a_O.png"_qs << QString();
  QTest::newRow("gif") << QByteArray("GIF89a...") << u"a.gif"_qs << QString();
  // Markup after leading blank space is reported as a web page even though the name claims a JPEG.
  QTest::newRow("error page as jpeg") << QByteArray("\r\n <!DOCTYPE html><html>") << u"a_O.jpg"_qs << webPage;
  QTest::newRow("jpeg named png") << QByteArray("\xFF\xD8\xFF\xE0rest", 8) << u"a_O.png"_qs
                                  << u"the server sent something that is not a PNG picture"_qs;
  QTest::newRow("kind not checked") << QByteArray("BM....") << u"a.bmp"_qs << QString();
}

void TestPacingAndAnswers::pictureContent()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, name);
  QFETCH(QString, problem);
  QTemporaryDir dir;
  // The bytes go to a separate transfer file, and PictureContentProblem receives both paths. An
  // empty result means the content matches the name.
  const QString part = dir.filePath(u".part"_qs);
  QFile f(part);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  QCOMPARE(PictureContentProblem(part, dir.filePath(name)), problem);
}

QTEST_GUILESS_MAIN(TestPacingAndAnswers)
#include "test_pacing_and_answers.moc"
