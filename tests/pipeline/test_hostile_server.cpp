// The whole pipeline against a server that misbehaves on purpose: each misbehaviour, on the picture
// file or on the picture's page, must end the line within a bounded time and memory, as a clear
// failure on its row and in the log, with nothing left on disk but the line's session file; and a
// later start must finish the line once the server behaves.
//
// Each case prints how long it took and how far the peak memory of the process rose.

#include "demo_site.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_list_model.h"
#include "recording_pipeline_host.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"
#include "support/sanitizer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace pictavo;
using namespace pictavo::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 120000;
constexpr qint64 kMiB = 1024 * 1024;
// Far past the 64 MiB an unpacked body may reach, so memory that followed the bomb would show.
constexpr qint64 kBombBytes = 512 * kMiB;

enum class Misbehaviour {
  GzipBomb,           // a small body that unpacks past the 64 MiB limit, announced as gzip
  BareGzipBomb,       // the same, sent as bare bytes
  EndlessBody,        // the real body, then zeros without end
  SlowDrip,           // a byte now and then
  WrongLength,        // fewer bytes than announced, then the connection closes
  RedirectLoop,       // redirects to itself
  HugeHeaders,        // 100 KB of headers
  WebPageAsPicture,   // an HTML page with a success status, sent as image/jpeg
  TooManyRequests,    // 429 with Retry-After every time
};

enum class Target { PictureFile, PicturePage };

DemoFault faultFor(Misbehaviour m, const QString &path)
{
  switch (m) {
  case Misbehaviour::GzipBomb:
    return DemoFault::gzipBomb(kBombBytes, /*labelled=*/true);
  case Misbehaviour::BareGzipBomb:
    return DemoFault::gzipBomb(kBombBytes, /*labelled=*/false);
  case Misbehaviour::EndlessBody:
    return DemoFault::endless();
  case Misbehaviour::SlowDrip:
    return DemoFault::slow(1, 250, /*chunked=*/true);
  case Misbehaviour::WrongLength:
    return DemoFault::wrongLength(5000);
  case Misbehaviour::RedirectLoop:
    return DemoFault::redirect(path);
  case Misbehaviour::HugeHeaders:
    return DemoFault::hugeHeaders(100 * 1024);
  case Misbehaviour::WebPageAsPicture:
    return DemoFault::webPage("image/jpeg");
  case Misbehaviour::TooManyRequests:
    return DemoFault::rateLimited(1000000, 1);
  }
  return DemoFault::notFound();
}

// The process's resident memory now and at its peak, in KiB, from /proc/self/status.
qint64 statusKiB(const char *field)
{
  QFile status(u"/proc/self/status"_qs);
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Starts a new peak (Linux 4.0 and later); false where the system does not let it be reset.
bool resetPeakMemory()
{
  QFile clearRefs(u"/proc/self/clear_refs"_qs);
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

const DemoPicture &pictureWithSizesPages()
{
  for (int i : demoCatalogue().account(u"northwind"_qs)->pictures)
    if (demoCatalogue().pictures.at(i).markup == 2 && !demoCatalogue().pictures.at(i).isPrivate)
      return demoCatalogue().pictures.at(i);
  qFatal("no such picture");
}

} // namespace

Q_DECLARE_METATYPE(Misbehaviour)
Q_DECLARE_METATYPE(Target)

class TestHostileServer : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void misbehavingServer_data();
  void misbehavingServer();

private:
  Pipeline::Config config(qint64 pictureLimit) const;
  QString dataFolder() const { return dir_->filePath(u"data"_qs); }
  QString picturesFolder() const { return dir_->filePath(u"pictures"_qs); }
  int sessionFiles(const QString &queue) const
  {
    return int(FilesUnder(dataFolder() + u"/flickr_sessions/"_qs + queue).size());
  }

  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestHostileServer::initTestCase()
{
  QVERIFY(site_.start());
}

void TestHostileServer::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestHostileServer::cleanup()
{
  dir_.reset();
}

Pipeline::Config TestHostileServer::config(qint64 pictureLimit) const
{
  Pipeline::Config c;
  c.dataFolder = dataFolder();
  c.picturesFolder = picturesFolder();
  c.sitePrefix = site_.sitePrefix();
  c.cookies = std::make_shared<CookieJar>();
  c.timing.poll = 20ms;
  c.timing.failurePause = 20ms;
  c.timing.diskWait = 50ms;
  c.timing.saverPoll = 10ms;
  c.timing.pageFetchInterval = 0ms;
  // Two tries a round and two rounds keep each case short and still show the retry rules at work.
  c.timing.fetchTries = 2;
  c.timing.giveUpRounds = 2;
  c.timing.rateLimitAnswers = 2;
  c.timing.rateLimitBackoff = 20ms;
  c.timing.lowSpeedSeconds = 1;
  if (pictureLimit > 0)
    c.timing.maxPictureBytes = pictureLimit;
  c.dbHooks.showInfo = [](const QString &text) { qWarning("notice: %s", qPrintable(text)); };
  return c;
}

void TestHostileServer::misbehavingServer_data()
{
  QTest::addColumn<Target>("target");
  QTest::addColumn<Misbehaviour>("misbehaviour");
  QTest::addColumn<QString>("reason");        // in the log, and in the given-up picture's notice
  QTest::addColumn<qint64>("pictureLimit");   // 0: the program's own (1 GiB)
  QTest::addColumn<int>("requests");          // to the faulty address; 0: not counted

  const Target file = Target::PictureFile;
  const Target page = Target::PicturePage;
  const QString past64MiB = u"larger than 67108864 bytes"_qs;
  // Two rounds of two tries; a rate-limited try is two answers with one wait between.
  QTest::newRow("picture: gzip bomb") << file << Misbehaviour::GzipBomb << past64MiB << qint64(0) << 4;
  QTest::newRow("picture: bare gzip bomb")
      << file << Misbehaviour::BareGzipBomb << u"could not be unpacked within 67108864 bytes"_qs << qint64(0) << 4;
  QTest::newRow("page: gzip bomb") << page << Misbehaviour::GzipBomb << past64MiB << qint64(0) << 2;
  // The picture limit is 1 GiB; 16 MiB here, so the case ends without a gigabyte on the disk.
  QTest::newRow("picture: endless body")
      << file << Misbehaviour::EndlessBody << u"larger than 16777216 bytes"_qs << 16 * kMiB << 4;
  QTest::newRow("page: endless body") << page << Misbehaviour::EndlessBody << past64MiB << qint64(0) << 2;
  const QString drip = u"Slower than 1024 bytes a second for 1 s"_qs;
  QTest::newRow("picture: slow drip") << file << Misbehaviour::SlowDrip << drip << qint64(0) << 4;
  QTest::newRow("page: slow drip") << page << Misbehaviour::SlowDrip << drip << qint64(0) << 2;
  const QString shortBody = u"bytes remaining to read"_qs;
  QTest::newRow("picture: wrong length") << file << Misbehaviour::WrongLength << shortBody << qint64(0) << 4;
  QTest::newRow("page: wrong length") << page << Misbehaviour::WrongLength << shortBody << qint64(0) << 2;
  const QString loop = u"Maximum (20) redirects followed"_qs;
  QTest::newRow("picture: redirect loop") << file << Misbehaviour::RedirectLoop << loop << qint64(0) << 4 * 21;
  QTest::newRow("page: redirect loop") << page << Misbehaviour::RedirectLoop << loop << qint64(0) << 2 * 21;
  const QString headers = u"The reply's headers are larger than can be read"_qs;
  QTest::newRow("picture: 100 KB of headers") << file << Misbehaviour::HugeHeaders << headers << qint64(0) << 4;
  QTest::newRow("page: 100 KB of headers") << page << Misbehaviour::HugeHeaders << headers << qint64(0) << 2;
  QTest::newRow("picture: web page instead")
      << file << Misbehaviour::WebPageAsPicture << u"the server sent a web page instead of the picture"_qs
      << qint64(0) << 2; // it arrives whole: one try a round
  const QString storm = u"HTTP 429"_qs;
  QTest::newRow("picture: 429 storm") << file << Misbehaviour::TooManyRequests << storm << qint64(0) << 8;
  QTest::newRow("page: 429 storm") << page << Misbehaviour::TooManyRequests << storm << qint64(0) << 4;
}

void TestHostileServer::misbehavingServer()
{
  QFETCH(Target, target);
  QFETCH(Misbehaviour, misbehaviour);
  QFETCH(QString, reason);
  QFETCH(qint64, pictureLimit);
  QFETCH(int, requests);

  const DemoPicture &picture = pictureWithSizesPages();
  const QString pageUrl = site_.picturePageUrl(picture);
  const QString fileUrl = site_.pictureUrl(picture, QString());
  const QString faultyPath =
      target == Target::PictureFile ? demoPicturePath(picture, QString()) : QUrl(pageUrl).path();
  site_.setFault(faultyPath, faultFor(misbehaviour, faultyPath));
  const int hitsBefore = site_.hits(faultyPath);

  const bool measured = resetPeakMemory();
  const qint64 before = statusKiB("VmRSS:");
  QElapsedTimer clock;
  clock.start();
  {
    RecordingPipelineHost host;
    QueueListModel list;
    Pipeline pipeline(host, config(pictureLimit));
    QVERIFY(pipeline.Start());
    QCOMPARE(pipeline.QueuePicturePage(list, pageUrl, 0, QString(), pipeline.DownloadFolder(QString())),
             Pipeline::QueueResult::Queued);
    QTRY_VERIFY_WITH_TIMEOUT(pipeline.Idle(), kBoundMs);
    const qint64 took = clock.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    pipeline.Close();
    if (measured && before > 0 && peak > 0)
      qInfo("ended after %lld ms; peak memory %lld MiB, %lld MiB above the start", took, peak / 1024,
            (peak - before) / 1024);
    else
      qInfo("ended after %lld ms; peak memory not measurable here", took);
    // A page is held in memory and may reach its 64 MiB limit (growing it costs copies); a picture
    // streams to its file, packed or not. The bomb's half gigabyte or an endless body must not show.
    const qint64 boundKiB = target == Target::PicturePage ? 4 * 64 * 1024 : 32 * 1024;
    if (measured && !kSanitizerBuild)
      QVERIFY2(peak - before < boundKiB, qPrintable(QString::number((peak - before) / 1024)));

    // A clear failure where the user looks: the row, the log, and for a picture the notice that it
    // was given up and kept.
    const QStringList logs = host.logs();
    QVERIFY2(logs.filter(reason).size() > 0, qPrintable(logs.join(u'\n')));
    if (target == Target::PictureFile) {
      QCOMPARE(host.lastStatus(fileUrl), kStatusFailed);
      const QStringList givenUp = host.rowNotices().filter(fileUrl + u"|given up after 2 tries ("_qs);
      QCOMPARE(givenUp.size(), 1);
      QVERIFY2(givenUp.first().contains(reason) && givenUp.first().endsWith(u"; kept for the next start"_qs),
               qPrintable(givenUp.first()));
    } else {
      QCOMPARE(host.lastStatus(kQ2CaptionPrefix + pageUrl), kStatusFailed);
    }
    if (requests > 0)
      QCOMPARE(site_.hits(faultyPath) - hitsBefore, requests);
  }
  // Nothing on disk but the line's session file: no picture, no hidden transfer file.
  QCOMPARE(FilesUnder(picturesFolder()), QStringList());
  QCOMPARE(sessionFiles(u"q1"_qs), target == Target::PictureFile ? 1 : 0);
  QCOMPARE(sessionFiles(u"q2"_qs), target == Target::PicturePage ? 1 : 0);

  // The server mends its ways: the next start finishes the line.
  site_.clearFaults();
  RecordingPipelineHost host;
  QueueListModel list;
  Pipeline pipeline(host, config(pictureLimit));
  QVERIFY(pipeline.Start());
  QVERIFY(pipeline.FindIncompleteSession());
  QCOMPARE(pipeline.ResumeIncompleteSession(list), QStringList());
  QTRY_VERIFY_WITH_TIMEOUT(pipeline.Idle(), kBoundMs);
  pipeline.Close();
  QCOMPARE(host.lastStatus(fileUrl), kStatusDone);
  QCOMPARE(CheckSavedPictures(site_, {picture}, 0, QString(), picturesFolder(), dataFolder()), QString());
  QCOMPARE(sessionFiles(u"q1"_qs) + sessionFiles(u"q2"_qs), 0);
}

QTEST_GUILESS_MAIN(TestHostileServer)
#include "test_hostile_server.moc"
