// The picture download worker against the demo site: real transfers, real files, a real thread,
// and a host that records every main-thread call.

#include "demo_pictures.h"
#include "demo_site.h"
#include "pipeline/download_session.h"
#include "pipeline/download_worker.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/saver/picture_file_name.h"
#include "session_test_env.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

// Tests a picture download worker thread against a local demo web site, using real files in a
// fresh temporary folder for each test. RecordingHost stands in for the main thread: it stores
// every status, log, notice and saved file under one mutex, so the test thread can poll snapshots
// while the worker keeps writing. Each test arms site faults, puts lines into both the session
// file and q1 through queue(), and then calls startWorker(). QTRY macros then wait for the host's
// records, up to kBoundMs. cleanup() stops the worker before destroying what it was given. The
// metatype declaration lets DemoFault be a QTest data column.
Q_DECLARE_METATYPE(pictavo::DemoFault)

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 30000; // generous: a loaded machine, several helpers building at once

// Each worker call either appends to a list under mutex_ or bumps an atomic counter. Every getter
// returns a copy taken under the lock, so a test never iterates a list that the worker thread is
// appending to.
class RecordingHost : public PipelineHost {
public:
  void ShowQueueStatus(const QString &text) override
  {
    std::lock_guard lock(mutex_);
    statusTexts_ << text;
  }
  void ShowDownloadStatus() override { ++downloadStatusCalls; }
  void QueueFinished() override { ++queueFinished; }
  void LogMessage(const QString &message) override
  {
    std::lock_guard lock(mutex_);
    logs_ << message;
  }
  // Calls the tests never check are accepted and dropped.
  void AddToListViewQueue(const QString &, const QString &) override {}
  void SetListViewQueueStatus(const QString &caption, const QString &status) override
  {
    std::lock_guard lock(mutex_);
    statuses_[caption] << status;
  }
  void ImageDownloaded(const QString &fn, const QImage &preview) override
  {
    std::lock_guard lock(mutex_);
    saved_ << fn;
    previews_ << preview;
  }
  void NotEnoughDiskSpace(const QString &picturesFolder) override
  {
    std::lock_guard lock(mutex_);
    // The report is built from the newest log line. QList::value on an empty list yields an empty
    // QString, so the first call also works. lowDiskReportNotRepeated shows the report comes back
    // empty when that line already names the same drive. Example: the last log is "saved" and the
    // folder is "E:\\x", so the report "There is not enough disk space on drive e:\\" is appended;
    // on the next call that is the last line, nothing is added, and only lowDiskCalls grows.
    const QString report = NotEnoughDiskSpaceReport(logs_.value(logs_.size() - 1), picturesFolder);
    if (!report.isEmpty())
      logs_ << report;
    ++lowDiskCalls;
  }
  void ShowPrivatePanel(const QString &) override {}
  void HidePrivatePanel() override {}
  void ShowRowNotice(const QString &caption, const QString &text) override
  {
    std::lock_guard lock(mutex_);
    // Stored as "caption|text", so a test checks a notice with fileUrl + '|' + the expected text.
    notices_ << caption + u'|' + text;
  }
  QStringList notices() const
  {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  // The worker's hidden browser rendering always gets an empty page here.
  QString RenderInHiddenBrowser(const QString &, std::chrono::milliseconds) override { return QString(); }

  QStringList statuses(const QString &caption) const
  {
    std::lock_guard lock(mutex_);
    return statuses_.value(caption);
  }
  QString lastStatus(const QString &caption) const
  {
    // A caption with no status yet gives value(-1), an empty QString, so a QTRY comparison simply
    // keeps polling instead of failing on an index.
    return statuses(caption).value(statuses(caption).size() - 1);
  }
  QStringList logs() const
  {
    std::lock_guard lock(mutex_);
    return logs_;
  }
  int logsStartingWith(const QString &prefix) const
  {
    int n = 0;
    for (const QString &l : logs())
      n += l.startsWith(prefix) ? 1 : 0;
    return n;
  }
  QStringList statusTexts() const
  {
    std::lock_guard lock(mutex_);
    return statusTexts_;
  }
  // Substring match, used to spot progress texts containing "KB" and the "-PAUSED-: " text.
  bool anyStatusText(const QString &part) const
  {
    for (const QString &t : statusTexts())
      if (t.contains(part))
        return true;
    return false;
  }
  QStringList saved() const
  {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  QList<QImage> previews() const
  {
    std::lock_guard lock(mutex_);
    return previews_;
  }

  // Atomic rather than under mutex_, so QTRY conditions can read them directly from the test
  // thread.
  std::atomic<int> downloadStatusCalls = 0;
  std::atomic<int> queueFinished = 0;
  std::atomic<int> lowDiskCalls = 0;

private:
  // mutable so the const getters can lock it.
  mutable std::mutex mutex_;
  QStringList statusTexts_;
  QStringList logs_;
  QHash<QString, QStringList> statuses_;
  QStringList saved_;
  QList<QImage> previews_;
  QStringList notices_;
};

// Every file under folder, hidden ones included.
QStringList allFiles(const QString &folder)
{
  QStringList files;
  // Hidden files and subfolders are included so that a leftover hidden transfer file or a picture
  // in a nested folder still shows up in the comparisons.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << it.next();
  return files;
}

QByteArray readAll(const QString &path)
{
  QFile f(path);
  // A missing file reads as an empty array, so a byte comparison fails cleanly instead of
  // aborting.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDownloadWorker : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void savesPictureByteIdentical();
  void existingFileIsNotDownloadedAgain();
  void pictureFailingTwiceThenSucceeds();
  void unannouncedLengthStillSaves();
  // Each _data slot supplies the rows that QtTest runs through the slot of the same name.
  void answersThatAreNoPicture_data();
  void answersThatAreNoPicture();
  void lineFailingEveryRoundIsGivenUp();
  void slowDripFailsAtTheLowSpeedLimit();
  void trimmedNameCountsAsAlreadyThere();
  void wrongLengthLeavesNoFile();
  void malformedLineIsDropped();
  void lowDiskReportsAndWaits();
  void pauseLetsTransferFinishAndHoldsNextLine();
  void cancelStopsSlowTransfer();
  void closingEndsWorkerMidTransfer();
  void lowDiskDriveText_data();
  void lowDiskDriveText();
  void lowDiskReportNotRepeated();

private:
  // A q1 line for the picture at size, saved into the test folder.
  PictureLine lineFor(const DemoPicture &picture, const QString &size, const QString &letter) const;
  // The path the worker is expected to write. It is computed with the same PictureFilePath call
  // and empty last two arguments, so tests compare against the worker's own naming.
  QString targetOf(const PictureLine &line) const;
  void queue(const PictureLine &line);
  // An empty probe leaves free-space measuring to the worker's own default.
  void startWorker(FreeSpaceProbe probe = {});

  testing::PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  // Copied into each worker's Config at startWorker(), so a test that changes timing_ before
  // starting the worker changes that worker's behaviour.
  PipelineTiming timing_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<PipelineQueues> queues_;
  std::unique_ptr<RecordingHost> host_;
  std::unique_ptr<DownloadSession> session_;
  std::unique_ptr<TThreadDownloadQueue> worker_;
};

void TestDownloadWorker::initTestCase()
{
  // Every test fetches from this site, so the whole case fails here if it cannot listen.
  QVERIFY(site_.start());
  // Pauses shortened to tens of milliseconds so retries, disk waits and rate-limit backoff finish
  // well inside kBoundMs.
  timing_.poll = 50ms;
  timing_.failurePause = 50ms;
  timing_.diskWait = 50ms;
  timing_.rateLimitBackoff = 20ms;
}

void TestDownloadWorker::init()
{
  // Faults armed by the previous test would otherwise hit this test's requests. A new temporary
  // folder each time keeps pictures and session files from carrying over.
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  queues_ = std::make_unique<PipelineQueues>();
  host_ = std::make_unique<RecordingHost>();
  session_ = std::make_unique<DownloadSession>(dir_->filePath(u"data"_qs), timing_);
  // The test stops here if the session cannot take its slot, before any line is written through
  // it.
  QVERIFY(session_->TakeSlot());
}

void TestDownloadWorker::cleanup()
{
  // The worker was given the queues, the host and the session at construction. It is therefore
  // stopped and destroyed before any of them.
  worker_.reset(); // closes and waits
  session_.reset();
  queues_.reset();
  host_.reset();
  dir_.reset();
}

PictureLine TestDownloadWorker::lineFor(const DemoPicture &picture, const QString &size,
                                        const QString &letter) const
{
  PictureLine line;
  line.fileUrl = site_.pictureUrl(picture, size);
  // Description is "id_secret title", the text the target file name is built from.
  line.description = picture.id + u"_"_qs + picture.secret + u" "_qs + picture.title;
  line.sizeLetter = letter;
  line.pageUrl = site_.picturePageUrl(picture);
  // Same folder as config.picturesFolder in startWorker(), so targetOf() and allFiles() look where
  // the worker saves.
  line.folder = dir_->filePath(u"pictures"_qs);
  return line;
}

QString TestDownloadWorker::targetOf(const PictureLine &line) const
{
  return PictureFilePath(line.fileUrl, line.description, line.sizeLetter, line.folder, QString(), QString());
}

void TestDownloadWorker::queue(const PictureLine &line)
{
  // The line goes to the session file first, and the test fails if it cannot be written. Then it
  // goes into q1, and Notify wakes a worker waiting on the flags.
  const QString text = FormatPictureLine(line);
  QVERIFY(session_->WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, text));
  queues_->q1.Add(text);
  queues_->flags.Notify();
}

void TestDownloadWorker::startWorker(FreeSpaceProbe probe)
{
  TThreadDownloadQueue::Config config;
  config.timing = timing_;
  config.picturesFolder = dir_->filePath(u"pictures"_qs);
  // The preview height asserted later (90) comes from this size.
  config.previewSize = QSize(120, 90);
  config.freeSpace = std::move(probe);
  worker_ = std::make_unique<TThreadDownloadQueue>(*queues_, *host_, session_.get(), config);
  worker_->start();
}

void TestDownloadWorker::savesPictureByteIdentical()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(0);
  const PictureLine line = lineFor(picture, u"b"_qs, u"L"_qs);
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusDone, kBoundMs);

  const QString target = targetOf(line);
  QCOMPARE(host_->saved(), QStringList{target});
  QCOMPARE(readAll(target), demoPictureBytes(picture, u"b"_qs));
  // Exactly two row statuses, Working then Done, with no failure or retry between them.
  QCOMPARE(host_->statuses(line.fileUrl), (QStringList{kStatusWorking, kStatusDone}));
  QVERIFY(!host_->previews().value(0).isNull());
  QCOMPARE(host_->previews().value(0).height(), 90);
  // Nothing else beside it: the hidden transfer file became the picture.
  QCOMPARE(allFiles(line.folder), QStringList{target});
  // The line can leave q1 after the Done status is shown, so this waits instead of comparing once.
  QTRY_COMPARE_WITH_TIMEOUT(queues_->q1.Count(), 0, kBoundMs);
  QTRY_VERIFY_WITH_TIMEOUT(host_->queueFinished >= 1, kBoundMs);
  // A finished line no longer has its session file.
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
  QVERIFY(host_->anyStatusText(u"Downloading: "_qs));
}

void TestDownloadWorker::existingFileIsNotDownloadedAgain()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(1);
  // Empty size string with letter M, so the URL has no size suffix.
  const PictureLine line = lineFor(picture, QString(), u"M"_qs);
  const QString target = targetOf(line);
  QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
  {
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusAlreadyExists, kBoundMs);
  QTRY_COMPARE_WITH_TIMEOUT(queues_->q1.Count(), 0, kBoundMs);
  QCOMPARE(readAll(target), QByteArray("kept"));
  // The existing target is detected before any request, so the site never sees the picture path.
  QCOMPARE(site_.hits(demoPicturePath(picture, QString())), 0);
  QVERIFY(host_->saved().isEmpty());
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
}

void TestDownloadWorker::pictureFailingTwiceThenSucceeds()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(2);
  const PictureLine line = lineFor(picture, u"m"_qs, u"x"_qs);
  const QString path = demoPicturePath(picture, u"m"_qs);
  site_.setFault(path, DemoFault::failTimes(2));
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusDone, kBoundMs);
  // Three hits are the two failures plus the success, all within one round. That is why no "Could
  // not download " line, the round-level failure log, appears.
  QCOMPARE(site_.hits(path), 3);
  QCOMPARE(host_->logsStartingWith(u"download failed: url: "_qs + line.fileUrl), 2);
  QCOMPARE(host_->logsStartingWith(u"Could not download "_qs), 0);
  QCOMPARE(readAll(targetOf(line)), demoPictureBytes(picture, u"m"_qs));
}

void TestDownloadWorker::answersThatAreNoPicture_data()
{
  QTest::addColumn<DemoFault>("fault");
  QTest::addColumn<QString>("notice"); // on the row, while the line waits or after the round failed
  QTest::addColumn<int>("atLeastMs");  // the whole save takes at least this long
  QTest::newRow("an error page with a success status")
      << DemoFault::failTimes(2, 200) << u"the server sent a web page instead of the picture"_qs << 0;
  QTest::newRow("too many requests, retry after 2 s")
      << DemoFault::rateLimited(1, 2) << u"rate limited, retrying in 2 s"_qs << 1900;
  QTest::newRow("unavailable, no time given: backing off")
      << DemoFault::rateLimited(2, -1, 503) << u"rate limited, retrying in 1 s"_qs << 0;
}

void TestDownloadWorker::answersThatAreNoPicture()
{
  QFETCH(DemoFault, fault);
  QFETCH(QString, notice);
  QFETCH(int, atLeastMs);
  const DemoPicture &picture = demoCatalogue().pictures.at(4);
  const PictureLine line = lineFor(picture, u"m"_qs, u"x"_qs);
  site_.setFault(demoPicturePath(picture, u"m"_qs), fault);
  queue(line);
  QElapsedTimer timer;
  timer.start();
  startWorker();
  // Nothing of the bad answers is ever saved or reported as saved: the real picture comes after them.
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusDone, kBoundMs);
  // On failure the message shows the measured elapsed time.
  QVERIFY2(timer.elapsed() >= atLeastMs, qPrintable(QString::number(timer.elapsed())));
  QVERIFY2(host_->notices().contains(line.fileUrl + u'|' + notice), qPrintable(host_->notices().join(u'\n')));
  QCOMPARE(host_->saved(), QStringList{targetOf(line)});
  QCOMPARE(allFiles(line.folder), QStringList{targetOf(line)});
  QCOMPARE(readAll(targetOf(line)), demoPictureBytes(picture, u"m"_qs));
}

void TestDownloadWorker::lineFailingEveryRoundIsGivenUp()
{
  // One request per round, so each hit is one round: three hits mean three rounds before the line
  // is given up. failTimes(1000) keeps it failing for the whole test.
  timing_.fetchTries = 1;
  const DemoPicture &broken = demoCatalogue().pictures.at(5);
  const DemoPicture &next = demoCatalogue().pictures.at(6);
  const PictureLine a = lineFor(broken, u"m"_qs, u"x"_qs);
  const PictureLine b = lineFor(next, u"m"_qs, u"x"_qs);
  site_.setFault(demoPicturePath(broken, u"m"_qs), DemoFault::failTimes(1000));
  queue(a);
  queue(b);
  startWorker();
  // Three rounds, then the queue moves on; the line stays in the session for the next start.
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(b.fileUrl), kStatusDone, kBoundMs);
  QCOMPARE(host_->lastStatus(a.fileUrl), kStatusFailed);
  QCOMPARE(site_.hits(demoPicturePath(broken, u"m"_qs)), 3);
  QVERIFY(host_->notices().contains(
      a.fileUrl + u"|given up after 3 tries (HTTP 500 Internal Server Error); kept for the next start"_qs));
  QCOMPARE(queues_->q1.Count(), 0);
  // Given up is not finished: q1 is empty, but the session file remains so the line can be worked
  // again on the next start.
  QVERIFY(session_->HasSessionFile(QueueId::Q1, a.pageUrl));
  QCOMPARE(allFiles(a.folder), QStringList{targetOf(b)});
}

void TestDownloadWorker::slowDripFailsAtTheLowSpeedLimit()
{
  timing_.fetchTries = 1;
  // A single one-request round, so the first failure makes the line Failed.
  timing_.giveUpRounds = 1;
  timing_.lowSpeedSeconds = 1;
  const DemoPicture &picture = demoCatalogue().pictures.at(7);
  const PictureLine line = lineFor(picture, u"m"_qs, u"x"_qs);
  // A byte now and then: bytes keep moving, so only the low-speed limit ends it.
  site_.setFault(demoPicturePath(picture, u"m"_qs), DemoFault::slow(1, 300, true));
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusFailed, kBoundMs);
  // Exactly one failure log, and its error names the 1024-bytes-a-second floor held for
  // lowSpeedSeconds.
  QCOMPARE(host_->logsStartingWith(u"download failed: url: "_qs + line.fileUrl +
                                   u", error: Slower than 1024 bytes a second for 1 s"_qs),
           1);
  QCOMPARE(allFiles(line.folder), QStringList());
}

void TestDownloadWorker::trimmedNameCountsAsAlreadyThere()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(8);
  PictureLine line = lineFor(picture, u"m"_qs, u"x"_qs);
  // 240 extra characters push the path over the length limit, so the worker must apply the same
  // trim to find the earlier file.
  line.description += u' ' + QString(240, u'w');
  // The picture was saved earlier under the trimmed name a long path gets.
  const TrimmedPath saved = TrimLongPicturePath(targetOf(line));
  QVERIFY(saved.trimmed);
  QVERIFY(QDir().mkpath(QFileInfo(saved.path).absolutePath()));
  {
    QFile f(saved.path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusAlreadyExists, kBoundMs);
  QCOMPARE(site_.hits(demoPicturePath(picture, u"m"_qs)), 0);
  QCOMPARE(allFiles(line.folder), QStringList{saved.path});
}

void TestDownloadWorker::unannouncedLengthStillSaves()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(13);
  const PictureLine line = lineFor(picture, QString(), u"M"_qs);
  // The reply carries no length; the body must still be saved whole.
  site_.setFault(demoPicturePath(picture, QString()), DemoFault::noLength());
  queue(line);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusDone, kBoundMs);
  QCOMPARE(readAll(targetOf(line)), demoPictureBytes(picture, QString()));
}

void TestDownloadWorker::wrongLengthLeavesNoFile()
{
  // A high round limit keeps the line queued, not given up, while the test inspects it after the
  // first round.
  timing_.giveUpRounds = 100; // the line is looked at while it still waits for its next round
  const DemoPicture &picture = demoCatalogue().pictures.at(3);
  const PictureLine line = lineFor(picture, u"m"_qs, u"x"_qs);
  site_.setFault(demoPicturePath(picture, u"m"_qs), DemoFault::wrongLength());
  queue(line);
  startWorker();
  QTRY_VERIFY_WITH_TIMEOUT(host_->logsStartingWith(u"Could not download "_qs + line.description) >= 1,
                           kBoundMs);
  QVERIFY(host_->statuses(line.fileUrl).contains(kStatusFailed));
  // Each of the round's fetchTries attempts logs its own failure before the round-level "Could not
  // download".
  QVERIFY(host_->logsStartingWith(u"download failed: url: "_qs) >= timing_.fetchTries);
  // The line stays for the next round, with its session file; no picture, no empty file.
  worker_->Close();
  QVERIFY(worker_->wait(kBoundMs));
  QCOMPARE(queues_->q1.Count(), 1);
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);
  QVERIFY(host_->saved().isEmpty());
  QCOMPARE(allFiles(line.folder), QStringList());
}

void TestDownloadWorker::malformedLineIsDropped()
{
  // Added only to q1, with no session file. It has two fields where the log expects five, and it
  // must be dropped without stopping the good line behind it.
  queues_->q1.Add(u"http://nowhere.localhost/a.jpg|only two"_qs);
  const DemoPicture &picture = demoCatalogue().pictures.at(5);
  const PictureLine good = lineFor(picture, u"t"_qs, u"x"_qs);
  queue(good);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(good.fileUrl), kStatusDone, kBoundMs);
  QCOMPARE(host_->logsStartingWith(u"Could not download http://nowhere.localhost/a.jpg. length <> 5"_qs), 1);
  QTRY_COMPARE_WITH_TIMEOUT(queues_->q1.Count(), 0, kBoundMs);
}

void TestDownloadWorker::lowDiskReportsAndWaits()
{
  // 1024 bytes free is below the minimum the worker requires, so it keeps measuring and waiting.
  // Raising it to exactly timing_.minFreeDiskBytes then lets the line go, so equality counts as
  // enough.
  std::atomic<qint64> free = 1024;
  const DemoPicture &picture = demoCatalogue().pictures.at(6);
  const PictureLine line = lineFor(picture, u"t"_qs, u"x"_qs);
  queue(line);
  startWorker([&free](const QString &) { return free.load(); });
  // Three low-disk calls prove the probe was asked repeatedly while only one report line was
  // logged.
  QTRY_VERIFY_WITH_TIMEOUT(host_->lowDiskCalls >= 3, kBoundMs);
  // Measured again and again, reported once, and nothing taken meanwhile.
  QCOMPARE(host_->logsStartingWith(kNotEnoughDiskSpacePrefix), 1);
  QVERIFY(host_->statuses(line.fileUrl).isEmpty());
  QCOMPARE(queues_->q1.Count(), 1);
  free = timing_.minFreeDiskBytes;
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(line.fileUrl), kStatusDone, kBoundMs);
}

void TestDownloadWorker::pauseLetsTransferFinishAndHoldsNextLine()
{
  const DemoPicture &first = demoCatalogue().pictures.at(8);
  const DemoPicture &second = demoCatalogue().pictures.at(9);
  const PictureLine a = lineFor(first, QString(), u"M"_qs);
  const PictureLine b = lineFor(second, u"t"_qs, u"x"_qs);
  // A slow body gives time to pause while bytes are still arriving; the "KB" progress text signals
  // that the transfer has started.
  site_.setFault(demoPicturePath(first, QString()), DemoFault::slow(2048, 40));
  queue(a);
  queue(b);
  startWorker();
  QTRY_VERIFY_WITH_TIMEOUT(host_->anyStatusText(u"KB"_qs), kBoundMs);
  queues_->flags.setQueuePaused(true);
  // The transfer in progress finishes whole.
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(a.fileUrl), kStatusDone, kBoundMs);
  QCOMPARE(readAll(targetOf(a)), demoPictureBytes(first, QString()));
  QTRY_VERIFY_WITH_TIMEOUT(host_->anyStatusText(u"-PAUSED-: "_qs), kBoundMs);
  // Several poll periods pass without the next line being touched.
  QTest::qWait(int(10 * timing_.poll.count()));
  QVERIFY(host_->statuses(b.fileUrl).isEmpty());
  QCOMPARE(site_.hits(demoPicturePath(second, u"t"_qs)), 0);
  queues_->flags.setQueuePaused(false);
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(b.fileUrl), kStatusDone, kBoundMs);
}

void TestDownloadWorker::cancelStopsSlowTransfer()
{
  const DemoPicture &first = demoCatalogue().pictures.at(10);
  const DemoPicture &second = demoCatalogue().pictures.at(11);
  const PictureLine a = lineFor(first, QString(), u"M"_qs);
  const PictureLine b = lineFor(second, u"t"_qs, u"x"_qs);
  // Slow enough that the cancel request arrives mid-transfer; the reply has no length.
  site_.setFault(demoPicturePath(first, QString()), DemoFault::slow(1024, 200, true));
  queue(a);
  queue(b);
  startWorker();
  QTRY_VERIFY_WITH_TIMEOUT(host_->anyStatusText(u"KB"_qs), kBoundMs);
  // A reply without a length shows the bytes so far, not "of 0KB".
  QVERIFY(!host_->anyStatusText(u"of 0"_qs));
  queues_->flags.requestCancel();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(a.fileUrl), kStatusCanceled, kBoundMs);
  // The next round empties q1 and clears the flag; the second line is never taken.
  QTRY_COMPARE_WITH_TIMEOUT(queues_->q1.Count(), 0, kBoundMs);
  // The cancel flag is cleared by the worker's next round, so it is polled instead of checked
  // once.
  QTRY_VERIFY_WITH_TIMEOUT(!queues_->flags.cancelQ1(), kBoundMs);
  QVERIFY(host_->statuses(b.fileUrl).isEmpty());
  QCOMPARE(site_.hits(demoPicturePath(second, u"t"_qs)), 0);
  QVERIFY(host_->saved().isEmpty());
  QCOMPARE(allFiles(a.folder), QStringList());
  // The canceled line is finished: its session file goes with it.
  QVERIFY(!session_->HasSessionFile(QueueId::Q1, a.pageUrl));
}

void TestDownloadWorker::closingEndsWorkerMidTransfer()
{
  const DemoPicture &picture = demoCatalogue().pictures.at(12);
  const PictureLine line = lineFor(picture, u"b"_qs, u"L"_qs);
  // Minutes for the whole body.
  site_.setFault(demoPicturePath(picture, u"b"_qs), DemoFault::slow(256, 500, true));
  queue(line);
  startWorker();
  QTRY_VERIFY_WITH_TIMEOUT(host_->anyStatusText(u"KB"_qs), kBoundMs);
  QElapsedTimer timer;
  timer.start();
  worker_->Close();
  QVERIFY(worker_->wait(kBoundMs));
  // The shutdown time is printed for information only; the bound is enforced by wait().
  qInfo("worker ended %lld ms after Close", timer.elapsed());
  // Closing is not cancel: the line and its session file stay for the next start.
  QCOMPARE(queues_->q1.Count(), 1);
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);
  QVERIFY(!host_->statuses(line.fileUrl).contains(kStatusCanceled));
  QCOMPARE(allFiles(line.folder), QStringList());
}

// LowDiskDriveText(folder, root) names the drive or share for the low-disk report. A drive path
// becomes the lowercased drive with a backslash, for example "E:\\Pictures\\Flickr" becomes
// "e:\\". A share keeps its server and share name, lowercased, with a trailing separator. A local
// path gives the root it is passed. A bare server or a relative path gives an empty text.
void TestDownloadWorker::lowDiskDriveText_data()
{
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("root");
  QTest::addColumn<QString>("expected");
  QTest::newRow("short") << u"D:"_qs << QString() << u"D:"_qs;
  QTest::newRow("drive") << u"E:\\Pictures\\Flickr"_qs << QString() << u"e:\\"_qs;
  QTest::newRow("share") << u"\\\\NAS\\Photos\\flickr"_qs << QString() << u"\\\\nas\\photos\\"_qs;
  QTest::newRow("share without share name") << u"\\\\NAS"_qs << QString() << QString();
  QTest::newRow("slash share") << u"//NAS/Photos/x"_qs << QString() << u"//nas/photos/"_qs;
  QTest::newRow("local path names its mount") << u"/home/u/Pictures"_qs << u"/home"_qs << u"/home"_qs;
  QTest::newRow("relative") << u"pictures"_qs << u"/"_qs << QString();
}

void TestDownloadWorker::lowDiskDriveText()
{
  QFETCH(QString, folder);
  QFETCH(QString, root);
  QFETCH(QString, expected);
  QCOMPARE(LowDiskDriveText(folder, root), expected);
}

void TestDownloadWorker::lowDiskReportNotRepeated()
{
  QCOMPARE(NotEnoughDiskSpaceReport(u"There is not enough disk space on drive e:\\"_qs, u"E:\\x"_qs),
           QString());
  // Any other last line yields the full report for the folder's drive.
  QCOMPARE(NotEnoughDiskSpaceReport(u"saved"_qs, u"E:\\x"_qs),
           u"There is not enough disk space on drive e:\\"_qs);
}

QTEST_GUILESS_MAIN(TestDownloadWorker)
#include "test_download_worker.moc"
