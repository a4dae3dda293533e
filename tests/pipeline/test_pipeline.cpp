// The whole pipeline against the demo site: pages in, picture files out, through the real page
// worker, picture savers and download worker, with a host that records every main-thread call.

#include "demo_site.h"
#include "net/ie_http.h"
#include "pipeline/page_expansion_worker.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_list_model.h"
#include "recognition/paginator.h"
#include "recognition/paging_commands.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace pictavo;
using namespace pictavo::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 120000; // generous: dozens of pictures on a loaded machine

// Records what the pipeline reports: log lines, added rows, the latest status per row caption,
// saved file names and private pages. Pipeline threads write and the test thread reads, so every
// list sits behind one mutex and each getter returns a copy taken under it.
class RecordingHost : public PipelineHost {
public:
  void ShowQueueStatus(const QString &) override {}
  void ShowDownloadStatus() override {}
  // The counter is atomic, so it is bumped without the mutex.
  void QueueFinished() override { ++queueFinished; }
  void LogMessage(const QString &message) override
  {
    std::lock_guard lock(mutex_);
    logs_ << message;
  }
  void AddToListViewQueue(const QString &url, const QString &) override
  {
    std::lock_guard lock(mutex_);
    rows_ << url;
  }
  void SetListViewQueueStatus(const QString &caption, const QString &status) override
  {
    std::lock_guard lock(mutex_);
    statuses_[caption] = status;
  }
  // Hands each saved picture to the pipeline's pictures database before recording its name. With
  // no pipeline attached, only the name is kept.
  void ImageDownloaded(const QString &fn, const QImage &preview) override
  {
    if (pipeline)
      pipeline->picturesDb().ImageDownloaded(fn, preview);
    std::lock_guard lock(mutex_);
    saved_ << fn;
  }
  void NotEnoughDiskSpace(const QString &) override {}
  // The page is recorded, and the lock released, before the call into the page worker, so the
  // mutex is never held across it. With skipPrivate set, the worker is asked to skip the page;
  // photostreamAllPagesSkippingPrivate relies on this.
  void ShowPrivatePanel(const QString &url) override
  {
    {
      std::lock_guard lock(mutex_);
      privatePages_ << url;
    }
    if (skipPrivate && pipeline && pipeline->pageWorker())
      pipeline->pageWorker()->RequestSkip();
  }
  void HidePrivatePanel() override {}
  void ShowRowNotice(const QString &, const QString &) override {}
  QString RenderInHiddenBrowser(const QString &, std::chrono::milliseconds) override { return QString(); }

  QStringList saved() const
  {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  QStringList privatePages() const
  {
    std::lock_guard lock(mutex_);
    return privatePages_;
  }
  // Lists the captions whose latest status IsFailedStatus accepts. statuses_ keeps only the last
  // status per caption, so a row that failed and later moved on is not listed. The order follows
  // QHash iteration, so tests compare the result only with an empty list.
  QStringList failedRows() const
  {
    std::lock_guard lock(mutex_);
    QStringList failed;
    for (auto it = statuses_.cbegin(); it != statuses_.cend(); ++it)
      if (IsFailedStatus(it.value()))
        failed << it.key();
    return failed;
  }
  QStringList logs() const
  {
    std::lock_guard lock(mutex_);
    return logs_;
  }

  // Set by startPipeline. It stays null for pipelines built directly, as in
  // secondPipelineTakesAnotherSlot, which turns off both the database forwarding and the skip
  // request.
  Pipeline *pipeline = nullptr;
  bool skipPrivate = false;
  std::atomic<int> queueFinished = 0;

private:
  // Mutable so the const getters can lock it.
  mutable std::mutex mutex_;
  QStringList logs_;
  QStringList rows_;
  QHash<QString, QString> statuses_;
  QStringList saved_;
  QStringList privatePages_;
};

// Fetches a page synchronously through TIEHttp and decodes the ResultMs body as UTF-8. The tests
// pass this HTML to the pipeline as the starting listing page.
QString fetchPage(const QString &address)
{
  TIEHttp http;
  http.ExecuteUrl(address);
  return QString::fromUtf8(http.ResultMs);
}

// Returns the first catalogue set of the account whose title starts with titleStart. When none
// matches, qFatal ends the whole test run, so the function never falls off its end.
const DemoSet &setNamed(const QString &account, const QString &titleStart)
{
  for (const DemoSet &s : demoCatalogue().sets)
    if (s.account == account && s.title.startsWith(titleStart))
      return s;
  qFatal("no such set");
}

// The queue files left in a data folder's session folder, of any session, temporaries included.
QStringList queueFilesLeft(const QString &dataFolder)
{
  // Prefixes each file with its queue folder name, so a test can tell which queue a leftover
  // belongs to. closeInTheMiddleOfATransferKeepsTheWork checks for a "q1/" entry this way.
  QStringList left;
  for (const QString &q : {u"q1"_qs, u"q2"_qs})
    for (const QString &f : FilesUnder(dataFolder + u"/flickr_sessions/"_qs + q))
      left << q + u'/' + f;
  return left;
}

} // namespace

// The demo site is started once for the class and shared, so its hit counts and any faults carry
// from test to test. The data and pictures folders are new for each test, because init and cleanup
// create and drop the temporary folder.
class TestPipeline : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void setAtOriginalThenNothingTwice();
  void photostreamAllPagesSkippingPrivate();
  void secondPipelineTakesAnotherSlot();
  void newFoldersTakeTheNextPicture();
  void closeInTheMiddleOfATransferKeepsTheWork();
  void resumeAfterCrash();
  void leftoverPartFiles_data();
  void leftoverPartFiles();
  void listingPageAddresses_data();
  void listingPageAddresses();
  void queueListingPagesInOrder();

private:
  Pipeline::Config config() const;
  std::unique_ptr<Pipeline> startPipeline(RecordingHost &host);
  QString dataFolder() const { return dir_->filePath(u"data"_qs); }
  QString picturesFolder() const { return dir_->filePath(u"pictures"_qs); }

  // Declared before site_ and dir_, so it is constructed first and destroyed last.
  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestPipeline::initTestCase()
{
  // One site serves every test; if it cannot start, the fetches in every test would fail.
  QVERIFY(site_.start());
}

void TestPipeline::init()
{
  // A fresh folder per test keeps one test's sessions, queue files and pictures out of the next;
  // cleanup's reset deletes it.
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestPipeline::cleanup()
{
  dir_.reset();
}

// Points the pipeline at the per-test folders and the demo site, with a new cookie jar. Every wait
// is set to tens of milliseconds, so polling and back-off do not dominate test time. A zero
// pageFetchInterval removes the spacing between page fetches. Database notices come out as
// test-log warnings.
Pipeline::Config TestPipeline::config() const
{
  Pipeline::Config c;
  c.dataFolder = dataFolder();
  c.picturesFolder = picturesFolder();
  c.sitePrefix = site_.sitePrefix();
  c.cookies = std::make_shared<CookieJar>();
  c.timing.poll = 20ms;
  c.timing.failurePause = 50ms;
  c.timing.diskWait = 50ms;
  c.timing.saverPoll = 10ms;
  c.timing.pageFetchInterval = 0ms;
  c.timing.rateLimitBackoff = 20ms;
  c.timing.hiddenBrowserWait = 200ms;
  c.timing.hiddenBrowserCheck = 10ms;
  c.dbHooks.showInfo = [](const QString &text) { qWarning("notice: %s", qPrintable(text)); };
  return c;
}

// host.pipeline is set before Start, so callbacks made during Start can already reach the
// pipeline. If Start fails, null is returned, and each caller checks for that with QVERIFY.
std::unique_ptr<Pipeline> TestPipeline::startPipeline(RecordingHost &host)
{
  auto pipeline = std::make_unique<Pipeline>(host, config());
  host.pipeline = pipeline.get();
  if (!pipeline->Start())
    return nullptr;
  return pipeline;
}

// Two runs over the same folders. The first queues both listing pages of a 30-picture set and must
// save every picture and leave no queue file. The second, with the same arguments, must save
// nothing, and the site's hit count for the first picture's "o" file must stay as it was.
void TestPipeline::setAtOriginalThenNothingTwice()
{
  const DemoSet &set = setNamed(u"northwind"_qs, u"Best of"_qs);
  const QString address = site_.sitePrefix() + u"/photos/northwind/sets/"_qs + set.id + u'/';
  const QList<DemoPicture> pictures = CataloguePictures(set.pictures);
  QCOMPARE(pictures.size(), 30); // two pages of the set

  {
    RecordingHost host;
    QueueListModel list;
    auto pipeline = startPipeline(host);
    QVERIFY(pipeline);
    const int pages = pipeline->QueueAllListingPages(list, fetchPage(address), address, 2, QString(),
                                                     pipeline->DownloadFolder(QString()));
    QCOMPARE(pages, 2);
    // Close is called only after the pipeline reports Idle, so it is not cutting off any work.
    QTRY_VERIFY_WITH_TIMEOUT(pipeline->Idle(), kBoundMs);
    pipeline->Close();
    QCOMPARE(host.failedRows(), QStringList());
    QCOMPARE(host.saved().size(), pictures.size());
  }
  QCOMPARE(CheckSavedPictures(site_, pictures, 2, QString(), picturesFolder(), dataFolder()), QString());
  QCOMPARE(queueFilesLeft(dataFolder()), QStringList());

  // Again: every picture is on disk, so the listing pages queue nothing and nothing is fetched.
  const int pictureHitsBefore = site_.hits(demoPicturePath(pictures.first(), u"o"_qs));
  {
    RecordingHost host;
    QueueListModel list;
    auto pipeline = startPipeline(host);
    QVERIFY(pipeline);
    pipeline->QueueAllListingPages(list, fetchPage(address), address, 2, QString(),
                                   pipeline->DownloadFolder(QString()));
    QTRY_VERIFY_WITH_TIMEOUT(pipeline->Idle(), kBoundMs);
    pipeline->Close();
    QCOMPARE(host.saved(), QStringList());
    QCOMPARE(host.failedRows(), QStringList());
  }
  // An unchanged count shows that the second run never requested the original file.
  QCOMPARE(site_.hits(demoPicturePath(pictures.first(), u"o"_qs)), pictureHitsBefore);
  QCOMPARE(CheckSavedPictures(site_, pictures, 2, QString(), picturesFolder(), dataFolder()), QString());
}

void TestPipeline::photostreamAllPagesSkippingPrivate()
{
  const DemoAccount *account = demoCatalogue().account(u"mira_k"_qs);
  QVERIFY(account);
  QList<int> publicPictures;
  QString privatePage;
  // Splits the account's pictures. Public indices are expected on disk, and the private picture's
  // page address is expected in ShowPrivatePanel. If there were several private pictures,
  // privatePage would hold the last one.
  for (int i : account->pictures) {
    if (demoCatalogue().pictures.at(i).isPrivate)
      privatePage = site_.picturePageUrl(demoCatalogue().pictures.at(i));
    else
      publicPictures << i;
  }
  QVERIFY(!privatePage.isEmpty());
  const QString address = site_.sitePrefix() + u"/photos/mira_k/"_qs;

  RecordingHost host;
  host.skipPrivate = true;
  QueueListModel list;
  auto pipeline = startPipeline(host);
  QVERIFY(pipeline);
  const QString tags = u"demo walk"_qs;
  QCOMPARE(pipeline->QueueAllListingPages(list, fetchPage(address), address, 1, tags,
                                          pipeline->DownloadFolder(QString())),
           4); // 61 pictures, 18 a page
  QTRY_VERIFY_WITH_TIMEOUT(pipeline->Idle(), kBoundMs);
  pipeline->Close();

  QCOMPARE(host.privatePages().size(), 1);
  // Compared with startsWith, since the reported address may carry more after the page address.
  QVERIFY(host.privatePages().first().startsWith(privatePage));
  QCOMPARE(host.failedRows(), QStringList());
  QCOMPARE(
      CheckSavedPictures(site_, CataloguePictures(publicPictures), 1, tags, picturesFolder(), dataFolder()),
      QString());
  // The skipped page's line went with its session file.
  QCOMPARE(queueFilesLeft(dataFolder()), QStringList());
}

// Three pipelines share one data folder that allows two session slots. The first two get slots 1
// and 2; the third's Start fails and leaves started() false.
void TestPipeline::secondPipelineTakesAnotherSlot()
{
  RecordingHost host1, host2, host3;
  Pipeline::Config twoSlots = config();
  twoSlots.sessionSlots = 2;
  Pipeline first(host1, twoSlots), second(host2, twoSlots), third(host3, twoSlots);
  QVERIFY(first.Start());
  QVERIFY(second.Start());
  QCOMPARE(first.session().slot(), 1);
  QCOMPARE(second.session().slot(), 2);
  QVERIFY(!third.Start());
  QVERIFY(!third.started());

  // Each writes its own files: the first's queued line is not the second's to find.
  QueueListModel list;
  // With the queue paused, the queued line stays in the first pipeline's session file instead of
  // being worked, so ownFileCount and the leftover file can be checked.
  first.flags().setQueuePaused(true);
  QCOMPARE(first.QueuePicturePage(list, site_.picturePageUrl(demoCatalogue().pictures.at(0)), 0, QString(),
                                  first.DownloadFolder(QString())),
           Pipeline::QueueResult::Queued);
  QCOMPARE(first.session().ownFileCount(QueueId::Q2), 1);
  QVERIFY(!second.FindIncompleteSession());
  first.Close();
  // Closed (not finished): the line stays on disk, and the slot is free only once the first is gone.
  QCOMPARE(queueFilesLeft(dataFolder()).size(), 1);
}

void TestPipeline::newFoldersTakeTheNextPicture()
{
  RecordingHost host;
  QueueListModel list;
  auto pipeline = startPipeline(host);
  QVERIFY(pipeline);
  // The name ends in three dots so the trimming can be seen in picturesFolder().
  const QString moved = dir_->filePath(u"elsewhere..."_qs);
  pipeline->setFolders(moved, u"sub"_qs);
  QCOMPARE(pipeline->picturesFolder(), dir_->filePath(u"elsewhere"_qs)); // trailing dots go
  // A line without a folder of its own goes to the pictures folder and subfolder of the moment.
  const DemoPicture &p =
      demoCatalogue().pictures.at(demoCatalogue().account(u"northwind"_qs)->pictures.at(2));
  QCOMPARE(pipeline->QueuePicturePage(list, site_.picturePageUrl(p), 0, QString(), QString()),
           Pipeline::QueueResult::Queued);
  // Queuing the same page again while its line waits returns AlreadyQueued and adds nothing; that
  // is why exactly one file is saved.
  QCOMPARE(pipeline->QueuePicturePage(list, site_.picturePageUrl(p), 0, QString(), QString()),
           Pipeline::QueueResult::AlreadyQueued);
  QTRY_VERIFY_WITH_TIMEOUT(pipeline->Idle(), kBoundMs);
  QCOMPARE(host.saved().size(), 1);
  QVERIFY2(host.saved().first().startsWith(dir_->filePath(u"elsewhere/sub/"_qs) + p.id + u'_'),
           qPrintable(host.saved().first()));
  // Once saved, the page is known to be on disk.
  QCOMPARE(pipeline->QueuePicturePage(list, site_.picturePageUrl(p), 0, QString(), QString()),
           Pipeline::QueueResult::OnDisk);
}

// Makes the expected picture file slow on the site, closes the pipeline once the transfer has
// begun, then checks that nothing reached the pictures folder and that the picture line survives
// in Q1 and on disk under q1.
void TestPipeline::closeInTheMiddleOfATransferKeepsTheWork()
{
  const DemoPicture &p =
      demoCatalogue().pictures.at(demoCatalogue().account(u"northwind"_qs)->pictures.at(4));
  const QString file = demoPicturePath(p, SizeOfLetter(ExpectedLetter(p, 0)));
  site_.setFault(file, DemoFault::slow(1024, 200)); // tens of seconds for the whole picture
  RecordingHost host;
  QueueListModel list;
  auto pipeline = startPipeline(host);
  QVERIFY(pipeline);
  QCOMPARE(pipeline->QueuePicturePage(list, site_.picturePageUrl(p), 0, QString(), QString()),
           Pipeline::QueueResult::Queued);
  // Waiting for the first hit makes Close land during the transfer, not before the download
  // starts.
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(file) > 0, kBoundMs);
  QElapsedTimer clock;
  clock.start();
  pipeline->Close();
  // Close's duration is only logged, so a slow Close shows in the output without failing the test.
  qInfo("Close() took %lld ms in the middle of a slow transfer", clock.elapsed());
  // Faults are cleared before the checks so that later tests on the shared site get this file at
  // full speed.
  site_.clearFaults();
  // The picture line stays for the next start; no file carries the picture's name.
  QCOMPARE(FilesUnder(picturesFolder()), QStringList());
  QCOMPARE(pipeline->queues().q1.Count(), 1);
  QCOMPARE(queueFilesLeft(dataFolder()).size(), 1);
  QVERIFY(queueFilesLeft(dataFolder()).first().startsWith(u"q1/"_qs));
}

// Builds the files a dead run would leave: two picture pages and a listing page past the end in
// Q2, one picture line in Q1, an empty temporary queue file and a .part file. A new pipeline must
// delete the .part file, find its own session with one plus three lines, resume four rows and save
// three pictures.
void TestPipeline::resumeAfterCrash()
{
  const DemoAccount *account = demoCatalogue().account(u"northwind"_qs);
  const QList<DemoPicture> pictures = CataloguePictures(account->pictures.mid(0, 6));
  const QString folder = picturesFolder() + u'/';
  {
    // A run that dies with two picture pages and a listing page queued and one picture line waiting:
    // its session files stay, and so do a half-written queue file and a half transfer.
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    for (int i : {0, 1}) {
      PageLine page{site_.picturePageUrl(pictures.at(i)), PageKind::Picture, 0, QString(), folder};
      QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, FormatPageLine(page)));
    }
    PageLine listing{site_.sitePrefix() + u"/photos/northwind/tags/"_qs + pictures.at(2).tags.first() +
                         u"/?view=para;page=99"_qs,
                     PageKind::Listing, 0, QString(), folder};
    QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, FormatPageLine(listing)));
    const DemoPicture &p = pictures.at(3);
    PictureLine picture{site_.pictureUrl(p, QString()),
                        PictureDescription(p.id, p.secret, p.title, QString()), u"x"_qs,
                        site_.picturePageUrl(p), folder};
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, FormatPictureLine(picture)));
    // An empty file with a suffix after the queue file name. It holds no line, so found->q2 counts
    // 3, not 4.
    QFile temporary(crashed.queueFolder(QueueId::Q2) + u"/flickrsession_1_q2.txt.aBc123"_qs);
    QVERIFY(temporary.open(QIODevice::WriteOnly));
    QDir().mkpath(picturesFolder() + u"/sub"_qs);
    // Fresh, unlike the aged files in leftoverPartFiles, yet Start still removes it, so
    // leftoverPartsDeleted reports 1.
    QFile part(picturesFolder() + u"/sub/.pictavo-1f2e3d.part.AbC123"_qs);
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("half a picture");
  }

  RecordingHost host;
  QueueListModel list;
  auto pipeline = startPipeline(host);
  QVERIFY(pipeline);
  QCOMPARE(pipeline->session().slot(), 1);
  // Nobody runs, so the half transfer is a crash's leftover; the half-written queue file held no line.
  QVERIFY(!QFile::exists(picturesFolder() + u"/sub/.pictavo-1f2e3d.part.AbC123"_qs));
  QCOMPARE(pipeline->leftoverPartsDeleted(), 1);
  const std::optional<FoundSession> found = pipeline->FindIncompleteSession();
  QVERIFY(found);
  QVERIFY(found->own);
  QCOMPARE(found->q1.size(), 1);
  QCOMPARE(found->q2.size(), 3);
  // An empty list is returned here, and each of the four session lines becomes a row in list.
  QCOMPARE(pipeline->ResumeIncompleteSession(list), QStringList());
  QCOMPARE(list.count(), 4);
  QTRY_VERIFY_WITH_TIMEOUT(pipeline->Idle(), kBoundMs);
  pipeline->Close();

  QCOMPARE(host.failedRows(), QStringList());
  const QStringList saved = FilesUnder(picturesFolder());
  QCOMPARE(saved.size(), 3); // the two pages and the picture line; the page past the end has none
  // Each picture is matched only by its "<id>_" file-name prefix; the rest of the name is not
  // compared.
  for (int i : {0, 1, 3})
    QVERIFY2(std::any_of(saved.cbegin(), saved.cend(),
                         [&](const QString &f) { return f.startsWith(pictures.at(i).id + u'_'); }),
             qPrintable(pictures.at(i).title));
  QCOMPARE(queueFilesLeft(dataFolder()), QStringList());
  QVERIFY(!pipeline->FindIncompleteSession());
}

// Each row gives a file name, its age in minutes, and whether DeleteLeftoverPartFiles with a
// one-hour cutoff should remove it. The rows cover the hidden .pictavo-<random>.part form, with
// and without a trailing suffix, and names that differ in prefix, random part, suffix or leading
// dot.
void TestPipeline::leftoverPartFiles_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("ageMinutes");
  QTest::addColumn<bool>("deleted");
  QTest::newRow("old leftover") << u".pictavo-0a1b2c.part"_qs << 120 << true;
  QTest::newRow("old transfer temporary") << u".pictavo-0a1b2c.part.Xy12Zq"_qs << 120 << true;
  QTest::newRow("fresh: a transfer in progress") << u".pictavo-0a1b2c.part"_qs << 0 << false;
  QTest::newRow("a picture") << u"123_abc Sunset_L.jpg"_qs << 120 << false;
  QTest::newRow("not ours") << u".other-0a1b2c.part"_qs << 120 << false;
  QTest::newRow("no random part") << u".pictavo-.part"_qs << 120 << false;
  QTest::newRow("other suffix") << u".pictavo-0a1b2c.partial"_qs << 120 << false;
  QTest::newRow("visible name") << u"pictavo-0a1b2c.part"_qs << 120 << false;
}

void TestPipeline::leftoverPartFiles()
{
  QFETCH(QString, name);
  QFETCH(int, ageMinutes);
  QFETCH(bool, deleted);
  const QString folder = dir_->filePath(u"p/deep/er"_qs);
  QVERIFY(QDir().mkpath(folder));
  const QString path = folder + u'/' + name;
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.flush(); // a write left for close() would give the file a new time again
  // Backdates the modification time. Against the cutoff of one hour ago, 120 minutes is older and
  // 0 is newer, so only the aged matching names are deleted.
  file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * ageMinutes),
                   QFileDevice::FileModificationTime);
  file.close();
  // The search starts at "p", two folders above the file, so removal must reach nested folders;
  // the return value is the number deleted.
  const int n =
      DeleteLeftoverPartFiles(dir_->filePath(u"p"_qs), QDateTime::currentDateTimeUtc().addSecs(-3600));
  QCOMPARE(n, deleted ? 1 : 0);
  QCOMPARE(QFile::exists(path), !deleted);
}

// Each row is the path fetched plus the expected listing addresses without the site prefix. A
// photostream read on page 2 yields all four /pageN/ addresses. A set read on its first page
// yields ?page=1 and ?page=2. A one-page set and a page past the end yield none.
void TestPipeline::listingPageAddresses_data()
{
  const DemoSet &set = setNamed(u"harbourlight"_qs, u"Best of"_qs);
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("photostream /pageN/")
      << u"/photos/northwind/page2/"_qs
      << QStringList{u"/photos/northwind/page1/"_qs, u"/photos/northwind/page2/"_qs,
                     u"/photos/northwind/page3/"_qs, u"/photos/northwind/page4/"_qs};
  QTest::newRow("set ?page=N, read on its first page")
      << u"/photos/harbourlight/sets/"_qs + set.id + u'/'
      << QStringList{u"/photos/harbourlight/sets/"_qs + set.id + u"/?page=1"_qs,
                     u"/photos/harbourlight/sets/"_qs + set.id + u"/?page=2"_qs};
  QTest::newRow("a set of one page") << u"/photos/mira_k/sets/"_qs + setNamed(u"mira_k"_qs, u"Every"_qs).id +
                                            u'/'
                                     << QStringList{};
  QTest::newRow("past the end: no paginator")
      << u"/photos/harbourlight/sets/"_qs + setNamed(u"harbourlight"_qs, u"Every"_qs).id + u"/?page=9"_qs
      << QStringList{};
}

void TestPipeline::listingPageAddresses()
{
  QFETCH(QString, path);
  QFETCH(QStringList, expected);
  const QString address = site_.sitePrefix() + path;
  QStringList withPrefix;
  for (const QString &e : expected)
    withPrefix << site_.sitePrefix() + e;
  QStringList log;
  // The log must stay empty as well as the addresses matching.
  QCOMPARE(Pipeline::ListingPageAddresses(fetchPage(address), address, site_.sitePrefix(), &log), withPrefix);
  QCOMPARE(log, QStringList()); // every numbering form of the site is known
}

// Reads the paginator on page 2 of four, takes the addresses from the current page to the last
// (pages 2 to 4, three in all), and queues them paused. It then checks the Q2 lines, the row
// captions and the session files, and that pages still waiting are not queued again.
void TestPipeline::queueListingPagesInOrder()
{
  // "Save pages c to m" on page 2 of a photostream of four pages, as the window's page menu does it.
  const QString address = site_.sitePrefix() + u"/photos/northwind/page2/"_qs;
  const PaginatorResult read = ReadPaginator(fetchPage(address), address, site_.sitePrefix(), {}, address);
  QCOMPARE(read.fields.currentPage, 2);
  QCOMPARE(read.fields.maxPages, 4);
  const QStringList addresses = SavePagesAddresses(read.fields, read.fields.currentPage, read.fields.maxPages,
                                                   site_.sitePrefix(), address);
  QCOMPARE(addresses.size(), 3);

  RecordingHost host;
  QueueListModel list;
  auto pipeline = startPipeline(host);
  QVERIFY(pipeline);
  pipeline->flags().setQueuePaused(true); // the lines stay where they were put
  const QString folder = pipeline->DownloadFolder(u"stream"_qs);
  QCOMPARE(pipeline->QueueListingPages(list, addresses, 1, u"tag"_qs, folder), 3);
  QStringList expected;
  QStringList captions;
  for (int page = 2; page <= 4; ++page) {
    const QString pageAddress = site_.sitePrefix() + u"/photos/northwind/page%1/"_qs.arg(page);
    // Each queue line is the page address, then the fixed text "|id:2|1|tag|", then the folder, in
    // the order the pages were queued.
    expected << pageAddress + u"|id:2|1|tag|"_qs + folder;
    captions.prepend(kQ2CaptionPrefix + pageAddress); // the list shows the newest row first
  }
  QCOMPARE(pipeline->queues().q2.ToList(), expected);
  QStringList rows;
  for (const QueueRow &row : list.rows())
    rows << row.caption;
  QCOMPARE(rows, captions);
  for (const QString &line : expected)
    QVERIFY(pipeline->session().HasSessionFile(QueueId::Q2, line));

  // Pages still waiting are not queued twice.
  QCOMPARE(pipeline->QueueListingPages(list, addresses.mid(1), 1, u"tag"_qs, folder), 0);
  QCOMPARE(pipeline->queues().q2.ToList(), expected);
  QCOMPARE(pipeline->QueueListingPages(list, {}, 1, u"tag"_qs, folder), 0);
  pipeline->Close();
}

// Runs the test class with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestPipeline)
#include "test_pipeline.moc"
