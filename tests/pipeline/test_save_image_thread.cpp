// The picture saver thread against the demo site: a recognised picture page becomes exactly one q1
// line with its row, session file, "queue1.log" entry and pictures-database record; failures, a
// cancel in progress and closing leave no line and always free the queue_temp entry.

#include "demo_site.h"
#include "library/pictures_db.h"
#include "net/ie_http.h"
#include "pipeline/download_session.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_logs.h"
#include "pipeline/saver/picture_address.h"
#include "pipeline/saver/picture_queue_line.h"
#include "pipeline/saver/save_image_thread.h"
#include "recognition/page_recognition.h"
#include "recording_pipeline_host.h"
#include "session_test_env.h"
#include "support/text_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 30000;

const DemoPicture &fullPicture(int markup)
{
  for (const DemoPicture &p : demoCatalogue().pictures)
    if (p.markup == markup && !p.isPrivate && p.hasLarge && p.hasOriginal && p.originalExt == u"jpg")
      return p;
  qFatal("the demo catalogue has no such picture");
}

QString fileText(const QString &path)
{
  return TryReadTextFile(path).value_or(QString());
}

} // namespace

class TestSaveImageThread : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void queuesOneLinePerPicture_data();
  void queuesOneLinePerPicture();
  void failedSearchQueuesNothing();
  void cancelInProgressQueuesNothing();
  void cancelWhileTheRowIsAddedTakesNothing();
  void cancelOverDuringTheFetchDropsThePicture();
  void databaseFailureIsRetriedThenGivenUp();
  void closingEndsTheFailurePauses();
  void closingStopsASlowPageFetch();

private:
  TImageData recognise(const DemoPicture &picture);
  std::unique_ptr<TThreadSaveImage> makeSaver(const TImageData &data, int size);
  // Starts the saver and waits until it has ended.
  void runToEnd(TThreadSaveImage &saver);

  testing::PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  PipelineTiming timing_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<PipelineQueues> queues_;
  std::unique_ptr<testing::RecordingPipelineHost> host_;
  std::unique_ptr<DownloadSession> session_;
  std::unique_ptr<PicturesDb> db_;
  QString dataFolder_;
};

void TestSaveImageThread::initTestCase()
{
  QVERIFY(site_.start());
  timing_.poll = 20ms;
  timing_.failurePause = 20ms;
  timing_.fetchTries = 2;
  timing_.databaseAttempts = 3;
  timing_.rateLimitBackoff = 20ms;
}

void TestSaveImageThread::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  dataFolder_ = dir_->filePath(u"data"_qs);
  QVERIFY(QDir().mkpath(dataFolder_));
  queues_ = std::make_unique<PipelineQueues>();
  host_ = std::make_unique<testing::RecordingPipelineHost>();
  session_ = std::make_unique<DownloadSession>(dataFolder_, timing_);
  QVERIFY(session_->TakeSlot());
  db_ = std::make_unique<PicturesDb>(dataFolder_, dir_->filePath(u"pictures"_qs));
}

void TestSaveImageThread::cleanup()
{
  db_.reset();
  session_.reset();
  host_.reset();
  queues_.reset();
  dir_.reset();
}

TImageData TestSaveImageThread::recognise(const DemoPicture &picture)
{
  const QString url = site_.picturePageUrl(picture);
  TIEHttp http;
  http.ExecuteUrl(url);
  RecognitionContext context;
  return RecognisePicturePage(QString::fromUtf8(http.ResultMs), url, context);
}

std::unique_ptr<TThreadSaveImage> TestSaveImageThread::makeSaver(const TImageData &data, int size)
{
  SaverEnvironment environment;
  environment.sitePrefix = site_.sitePrefix();
  environment.flickrLogPath = QDir(dataFolder_).filePath(u"flickr.log"_qs);
  environment.fetchTries = timing_.fetchTries;
  auto saver = std::make_unique<TThreadSaveImage>(TThreadSaveImage::Context{
      *queues_, *host_, session_.get(), db_.get(), environment, timing_, dataFolder_});
  saver->ImageData = data;
  saver->RequestedImageSize = size;
  saver->UserImageTags = u"sea_side|dusk"_qs;
  saver->DownloadFolder = dir_->filePath(u"pictures/sub"_qs);
  // As the page worker does: the page is marked as being saved until the saver ends.
  queues_->queue_temp.Add(data.PageUrl);
  return saver;
}

void TestSaveImageThread::runToEnd(TThreadSaveImage &saver)
{
  saver.start();
  QVERIFY(saver.wait(QDeadlineTimer(kBoundMs)));
  QVERIFY(saver.ThreadFinished);
  QCOMPARE(queues_->queue_temp.Count(), 0);
}

void TestSaveImageThread::queuesOneLinePerPicture_data()
{
  QTest::addColumn<int>("markup");
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("fileSize"); // the demo site's size suffix of the file queued
  QTest::addColumn<QString>("letter");

  QTest::newRow("script markup, current") << 1 << 0 << QString() << u"x"_qs;
  QTest::newRow("script markup, large") << 1 << 1 << u"b"_qs << u"L"_qs;
  QTest::newRow("script markup, original") << 1 << 2 << u"o"_qs << u"O"_qs;
  QTest::newRow("link markup, current") << 2 << 0 << QString() << u"M"_qs;
  QTest::newRow("link markup, large") << 2 << 1 << u"b"_qs << u"L"_qs;
  QTest::newRow("link markup, original") << 2 << 2 << u"o"_qs << u"O"_qs;
}

void TestSaveImageThread::queuesOneLinePerPicture()
{
  QFETCH(int, markup);
  QFETCH(int, size);
  QFETCH(QString, fileSize);
  QFETCH(QString, letter);

  const DemoPicture &picture = fullPicture(markup);
  const TImageData data = recognise(picture);
  QCOMPARE(data.ImageId, picture.id);
  auto saver = makeSaver(data, size);
  runToEnd(*saver);

  const QString fileUrl = site_.pictureUrl(picture, fileSize);
  const QString line =
      BuildPictureQueueLine(fileUrl, data, saver->UserImageTags, saver->DownloadFolder, letter);
  QCOMPARE(queues_->q1.ToList(), QStringList{line});
  QCOMPARE(saver->QueuedLine(), line);
  QCOMPARE(host_->rows(), (QList<QPair<QString, QString>>{{fileUrl, line}}));
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);
  QVERIFY(session_->HasSessionFile(QueueId::Q1, line));
  QVERIFY(fileText(QueueLogs(dataFolder_).queue1Path()).endsWith(line));

  const QString key = picture.id + u'_' + picture.secret;
  QVERIFY(db_->FindPictureRecord(key).startsWith(key + u'|' + data.PageUrl + u'|'));
  QVERIFY(fileText(db_->ImagesDbPath()).contains(key + u'|' + data.PageUrl + u'|'));
  QVERIFY2(host_->logs().isEmpty(), qPrintable(host_->logs().join(u'\n')));
}

void TestSaveImageThread::failedSearchQueuesNothing()
{
  // Large on the script markup goes through the zoom page; without it nothing can be queued.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::notFound());
  const DemoPicture &picture = fullPicture(1);
  auto saver = makeSaver(recognise(picture), 1);
  runToEnd(*saver);

  QCOMPARE(queues_->q1.Count(), 0);
  QVERIFY(saver->QueuedLine().isEmpty());
  QVERIFY(host_->rows().isEmpty());
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
  QVERIFY(db_->FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
  QVERIFY(host_->logged(u"URL failed (L/O): "_qs + picture.id + u'_' + picture.secret));
  QVERIFY(host_->logged(u"URL failed (L/O): "_qs + picture.id + u'_' + picture.secret +
                        u": , error= icon icon_download not found, url="_qs));
  QVERIFY(fileText(QDir(dataFolder_).filePath(u"flickr.log"_qs)).contains(u"URL failed (L/O): http"_qs));
}

void TestSaveImageThread::cancelInProgressQueuesNothing()
{
  queues_->flags.requestCancel();
  auto saver = makeSaver(recognise(fullPicture(1)), 0);
  runToEnd(*saver);

  QCOMPARE(queues_->q1.Count(), 0);
  QVERIFY(host_->rows().isEmpty());
  QCOMPARE(db_->ImagesDbCount(), 0);
  QCOMPARE(host_->logs(), QStringList{kCancelInProgressNotice});
}

void TestSaveImageThread::cancelWhileTheRowIsAddedTakesNothing()
{
  // The row is a call that waits for the window; the user's cancel runs there meanwhile.
  QueueListModel list;
  host_->beforeRow = [&](const QString &, const QString &) { CancelQueues(*queues_, session_.get(), list); };
  const DemoPicture &picture = fullPicture(1);
  auto saver = makeSaver(recognise(picture), 0);
  runToEnd(*saver);

  QCOMPARE(host_->rows().size(), 1);
  QCOMPARE(host_->lastStatus(host_->rows().first().first), kStatusCanceled);
  QCOMPARE(queues_->q1.Count(), 0);
  QVERIFY(saver->QueuedLine().isEmpty());
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
  QVERIFY(db_->FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
  QVERIFY(host_->logged(kCancelInProgressNotice));
}

void TestSaveImageThread::cancelOverDuringTheFetchDropsThePicture()
{
  // A cancel that runs to its end (the workers have lowered their flags) while the saver still fetches
  // the zoom page: the picture was on its way when the user canceled.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::slow(256, 200));
  const DemoPicture &picture = fullPicture(1);
  auto saver = makeSaver(recognise(picture), 1);
  const int before = site_.hits(u"/photo_zoom.gne"_qs);
  saver->start();
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(u"/photo_zoom.gne"_qs) > before, kBoundMs);
  QueueListModel list;
  CancelQueues(*queues_, session_.get(), list);
  queues_->flags.setCancelQ1(false);
  queues_->flags.setCancelQ2(false);
  QVERIFY(saver->wait(QDeadlineTimer(kBoundMs)));

  QCOMPARE(queues_->q1.Count(), 0);
  QVERIFY(host_->rows().isEmpty());
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
  QVERIFY(db_->FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
  QCOMPARE(host_->logs(), QStringList{kCancelInProgressNotice});
}

void TestSaveImageThread::databaseFailureIsRetriedThenGivenUp()
{
  // A folder where the database file should be: every append fails.
  QVERIFY(QDir().mkpath(db_->ImagesDbPath()));
  const DemoPicture &picture = fullPicture(1);
  auto saver = makeSaver(recognise(picture), 0);
  runToEnd(*saver);

  // The line is queued all the same: the download does not depend on the record.
  QCOMPARE(queues_->q1.Count(), 1);
  QCOMPARE(host_->loggedCount(kDatabaseRecoveringReport), timing_.databaseAttempts - 1);
  QVERIFY(db_->FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
}

void TestSaveImageThread::closingEndsTheFailurePauses()
{
  // Every zoom fetch fails and every report would hold the saver for an hour.
  timing_.failurePause = std::chrono::hours(1);
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::failTimes(1000));
  auto saver = makeSaver(recognise(fullPicture(1)), 2);
  timing_.failurePause = 20ms;
  saver->start();
  QTRY_VERIFY_WITH_TIMEOUT(host_->logged(u"URL failed (L/O): "_qs), kBoundMs);
  queues_->flags.setAppClosing();
  QVERIFY(saver->wait(QDeadlineTimer(kBoundMs)));
  QVERIFY(saver->ThreadFinished);
  QCOMPARE(queues_->queue_temp.Count(), 0);
  QCOMPARE(queues_->q1.Count(), 0);
}

void TestSaveImageThread::closingStopsASlowPageFetch()
{
  // The zoom page trickles in over minutes; closing must not wait for it, nor for the tries after it.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::slow(1, 2000));
  auto saver = makeSaver(recognise(fullPicture(1)), 2);
  const int before = site_.hits(u"/photo_zoom.gne"_qs);
  saver->start();
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(u"/photo_zoom.gne"_qs) > before, kBoundMs);
  queues_->flags.setAppClosing();
  QVERIFY(saver->wait(QDeadlineTimer(kBoundMs)));
  QCOMPARE(site_.hits(u"/photo_zoom.gne"_qs), before + 1); // no further try once closing
  QVERIFY(!host_->logged(u"URL failed (L/O): "_qs));       // a stop is no failure
  QCOMPARE(queues_->q1.Count(), 0);
}

QTEST_GUILESS_MAIN(TestSaveImageThread)
#include "test_save_image_thread.moc"
