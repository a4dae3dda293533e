// Writes that the disk refuses part of the way. A file size limit (RLIMIT_FSIZE, with SIGXFSZ
// ignored) makes a write fail with EFBIG once the file reaches the limit, as a full disk fails one
// with ENOSPC, also for root; the limit is lowered around each write only. Every writer of the
// pipeline must then leave no partial file and no half line, keep what it could keep, and say why.
// A data folder that cannot be written in at all (a path under a file, which holds for root too)
// is said at the start.

#include "demo_site.h"
#include "library/pictures_db.h"
#include "pipeline/download_session.h"
#include "pipeline/download_worker.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_logs.h"
#include "pipeline/queue_status_text.h"
#include "pipeline/saver/picture_file_name.h"
#include "recording_pipeline_host.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"
#include "support/file_error.h"
#include "support/text_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace pictavo;
using namespace pictavo::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 60000;

// Lowers the file size limit of the whole process for as long as it lives.
class FileSizeLimit {
public:
  explicit FileSizeLimit(qint64 bytes)
  {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    rlimit lowered = saved_;
    lowered.rlim_cur = rlim_t(bytes);
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() { restore(); }
  void restore()
  {
    if (ok_)
      ::setrlimit(RLIMIT_FSIZE, &saved_);
    ok_ = false;
  }
  bool ok() const { return ok_; }

private:
  rlimit saved_{};
  bool ok_ = false;
};

QByteArray bytesOf(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Writer { PictureFile, SessionLine, PicturesDbLine, HistoryLine, WholeFile };

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestFullDisk : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void writePastTheLimit_data();
  void writePastTheLimit();
  void unwritableDataFolderIsSaidAtStart();

private:
  QString data() const { return dir_->filePath(u"data"_qs); }
  QString pictures() const { return dir_->filePath(u"pictures"_qs); }

  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestFullDisk::initTestCase()
{
  // Past the limit a write then fails with EFBIG instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  QVERIFY(site_.start());
}

void TestFullDisk::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  QVERIFY(QDir().mkpath(data()));
}

void TestFullDisk::cleanup()
{
  dir_.reset();
}

void TestFullDisk::writePastTheLimit_data()
{
  QTest::addColumn<Writer>("writer");
  QTest::newRow("picture file") << Writer::PictureFile;
  QTest::newRow("session line") << Writer::SessionLine;
  QTest::newRow("pd_images.db line") << Writer::PicturesDbLine;
  QTest::newRow("history line") << Writer::HistoryLine;
  QTest::newRow("whole file replaced") << Writer::WholeFile;
}

void TestFullDisk::writePastTheLimit()
{
  QFETCH(Writer, writer);
  const QString tooLarge = u"File too large"_qs;
  PipelineTiming timing;
  timing.poll = 20ms;
  timing.failurePause = 20ms;
  DownloadSession session(data(), timing, [](const QString &) {});
  QVERIFY(session.TakeSlot());
  const QString q1Folder = session.queueFolder(QueueId::Q1);

  switch (writer) {
  case Writer::PictureFile: {
    const DemoPicture &picture = demoCatalogue().pictures.at(1);
    PictureLine line;
    line.fileUrl = site_.pictureUrl(picture, u"b"_qs);
    line.description = picture.id + u'_' + picture.secret + u' ' + picture.title;
    line.sizeLetter = u"L"_qs;
    line.pageUrl = site_.picturePageUrl(picture);
    line.folder = pictures();
    const QString queueLine = FormatPictureLine(line);
    QVERIFY(session.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, queueLine));
    PipelineQueues queues;
    queues.q1.Add(queueLine);
    RecordingPipelineHost host;
    timing.fetchTries = 5;
    timing.giveUpRounds = 2;
    TThreadDownloadQueue::Config config;
    config.timing = timing;
    config.picturesFolder = pictures();
    QVERIFY(QDir().mkpath(pictures()));
    const int hitsBefore = site_.hits(demoPicturePath(picture, u"b"_qs));
    {
      FileSizeLimit limit(4096);
      QVERIFY(limit.ok());
      TThreadDownloadQueue worker(queues, host, &session, config);
      worker.start();
      QTRY_VERIFY_WITH_TIMEOUT(queues.q1.Count() == 0, kBoundMs);
      worker.Close();
      worker.wait();
    }
    const QString target = PictureFilePath(line.fileUrl, line.description, line.sizeLetter, line.folder,
                                           QString(), QString());
    QCOMPARE(host.lastStatus(line.fileUrl), kStatusFailed);
    QCOMPARE(host.loggedCount(u"could not save \"%1\", error: %2"_qs.arg(target, tooLarge)), 2);
    QVERIFY2(host.rowNotices().contains(
                 line.fileUrl + u"|given up after 2 tries (File too large); kept for the next start"_qs),
             qPrintable(host.rowNotices().join(u'\n')));
    // The disk refused the file: fetching it again within the round would only fail again.
    QCOMPARE(site_.hits(demoPicturePath(picture, u"b"_qs)) - hitsBefore, 2);
    QCOMPARE(FilesUnder(pictures()), QStringList());
    QVERIFY(session.HasSessionFile(QueueId::Q1, line.pageUrl));
    break;
  }
  case Writer::SessionLine: {
    QString error;
    const QString line = u"http://farm1.example/1_a.jpg|1_a title|x|http://www.example/photos/a/1/|"_qs;
    {
      FileSizeLimit limit(20);
      QVERIFY(limit.ok());
      QVERIFY(!session.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, line, &error));
    }
    QVERIFY2(error.contains(q1Folder) && error.endsWith(u'(' + tooLarge + u')'), qPrintable(error));
    QVERIFY(!session.HasSessionFile(QueueId::Q1, line));
    QCOMPARE(FilesUnder(q1Folder), QStringList());
    // Room again: the same line is kept.
    QVERIFY(session.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, line, &error));
    QCOMPARE(FilesUnder(q1Folder).size(), 1);
    break;
  }
  case Writer::PicturesDbLine: {
    PicturesDb db(data(), pictures());
    db.Open();
    QVERIFY(db.AddPictureRecord(u"1_aaaa"_qs, u"http://www.example/photos/a/1/"_qs));
    const QByteArray before = bytesOf(db.ImagesDbPath());
    QString error;
    {
      // Room for a few bytes of the line: the rest fails.
      FileSizeLimit limit(before.size() + 5);
      QVERIFY(limit.ok());
      QVERIFY(!db.AddPictureRecord(u"2_bbbb"_qs, u"http://www.example/photos/a/2/"_qs, &error));
    }
    QCOMPARE(error, u"could not add a line to \"%1\", error: %2"_qs.arg(db.ImagesDbPath(), tooLarge));
    QCOMPARE(bytesOf(db.ImagesDbPath()), before);
    QVERIFY(db.FindImageIdXByPageUrl(u"http://www.example/photos/a/2/"_qs).isEmpty());
    // The next line starts where the last whole one ended.
    QVERIFY(db.AddPictureRecord(u"3_cccc"_qs, u"http://www.example/photos/a/3/"_qs));
    const QList<QByteArray> lines = bytesOf(db.ImagesDbPath()).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).startsWith("3_cccc|http://www.example/photos/a/3/|"));
    break;
  }
  case Writer::HistoryLine: {
    const QueueLogs logs(data());
    QVERIFY(logs.PageQueued(u"http://www.example/photos/a/1/"_qs));
    const QByteArray before = bytesOf(logs.queue2Path());
    {
      FileSizeLimit limit(before.size() + 5);
      QVERIFY(limit.ok());
      QVERIFY(!logs.PageQueued(u"http://www.example/photos/a/2/"_qs));
    }
    QCOMPARE(bytesOf(logs.queue2Path()), before);
    break;
  }
  case Writer::WholeFile: {
    const QString path = dir_->filePath(u"data/pictavo2.ini"_qs);
    WriteTextFile(path, u"[old]\nkept=1"_qs);
    const QByteArray before = bytesOf(path);
    {
      FileSizeLimit limit(before.size() + 5);
      QVERIFY(limit.ok());
      try {
        WriteTextFile(path, u"[new]\n"_qs + QString(200, u'x'));
        QFAIL("the write went through");
      } catch (const FileError &e) {
        QVERIFY2(e.message().endsWith(u'(' + tooLarge + u')'), qPrintable(e.message()));
      }
    }
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(FilesUnder(data()).filter(u"pictavo2"_qs), QStringList{u"pictavo2.ini"_qs});
    break;
  }
  }
  // No temporary file anywhere in the data folder.
  for (const QString &f : FilesUnder(data()))
    QVERIFY2(!QFileInfo(f).fileName().startsWith(u'.'), qPrintable(f));
}

void TestFullDisk::unwritableDataFolderIsSaidAtStart()
{
  // A file where the data folder should be: no write goes through, for root neither.
  const QString blocker = dir_->filePath(u"blocker"_qs);
  QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
  const QString dataFolder = blocker + u"/data"_qs;
  RecordingPipelineHost host;
  Pipeline::Config config;
  config.dataFolder = dataFolder;
  config.picturesFolder = pictures();
  config.sitePrefix = site_.sitePrefix();
  config.timing.poll = 20ms;
  config.timing.pageFetchInterval = 0ms;
  config.dbHooks.showInfo = [](const QString &) {};
  Pipeline pipeline(host, config);
  QVERIFY(pipeline.Start()); // the window opens all the same
  QCOMPARE(host.logs().value(0),
           DataFolderUnwritableText(dataFolder, blocker + u" is not a folder"_qs) + kDataFolderUnwritableConsequence);
  // A line queued now is worked, and says that it is not kept.
  pipeline.flags().setQueuePaused(true);
  QueueListModel list;
  const QString page = site_.sitePrefix() + u"/photos/northwind/1/"_qs;
  QCOMPARE(pipeline.QueuePicturePage(list, page, 0, QString(), pipeline.DownloadFolder(QString())),
           Pipeline::QueueResult::Queued);
  QCOMPARE(pipeline.queues().q2.Count(), 1);
  const QStringList notKept = host.logs().filter(u"could not keep "_qs + page + u" for the next start, error: "_qs);
  QCOMPARE(notKept.size(), 1);
  pipeline.Close();
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "test_full_disk.moc"
