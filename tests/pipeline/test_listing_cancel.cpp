// Cancel and close while the page worker expands a listing: the real pipeline against the demo
// site, with a host that serves the queue list as the window does and can hold the worker inside one
// of its calls, so the user's cancel lands exactly where the worker has written a line's session file
// and put it into q2 but not yet finished queueing it.

#include "demo_site.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_list_model.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace pictavo;
using namespace pictavo::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 120000;

// The window's part: the queue list, touched under one lock as the GUI thread would serialise it.
// holdAtPictureRow / holdAtWorking stop the worker inside that call until release().
class WindowLikeHost : public PipelineHost {
public:
  void ShowQueueStatus(const QString &) override {}
  void ShowDownloadStatus() override {}
  void QueueFinished() override {}
  void LogMessage(const QString &) override {}
  void AddToListViewQueue(const QString &url, const QString &queueLine) override
  {
    if (queueLine.contains(u"|id:1|") && ++pictureRows_ == holdAtPictureRow)
      hold();
    std::lock_guard lock(mutex_);
    list_.AddToListViewQueue(url, queueLine);
  }
  void SetListViewQueueStatus(const QString &caption, const QString &status) override
  {
    if (status == kStatusWorking && caption == holdAtWorking)
      hold();
    std::lock_guard lock(mutex_);
    list_.SetListViewQueueStatus(caption, status);
  }
  void ImageDownloaded(const QString &fn, const QImage &preview) override
  {
    if (pipeline)
      pipeline->picturesDb().ImageDownloaded(fn, preview);
  }
  void NotEnoughDiskSpace(const QString &) override {}
  void ShowPrivatePanel(const QString &) override {}
  void HidePrivatePanel() override {}
  void ShowRowNotice(const QString &, const QString &) override {}
  QString RenderInHiddenBrowser(const QString &, std::chrono::milliseconds) override { return QString(); }

  template <typename F> auto withList(F f)
  {
    std::lock_guard lock(mutex_);
    return f(list_);
  }
  bool waitHeld()
  {
    std::unique_lock lock(gate_);
    return gateCv_.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return held_; });
  }
  void release()
  {
    std::lock_guard lock(gate_);
    released_ = true;
    gateCv_.notify_all();
  }
  // Rows no one will ever finish: still waiting after everything has settled.
  QStringList waitingRows()
  {
    return withList([](QueueListModel &list) {
      QStringList waiting;
      for (const QueueRow &row : list.rows())
        if (row.status.isEmpty())
          waiting << row.caption;
      return waiting;
    });
  }

  Pipeline *pipeline = nullptr;
  int holdAtPictureRow = 0;
  QString holdAtWorking;

private:
  void hold()
  {
    std::unique_lock lock(gate_);
    held_ = true;
    gateCv_.notify_all();
    gateCv_.wait(lock, [&] { return released_; });
  }

  std::mutex mutex_;
  QueueListModel list_;
  std::atomic<int> pictureRows_ = 0;
  std::mutex gate_;
  std::condition_variable gateCv_;
  bool held_ = false;
  bool released_ = false;
};

} // namespace

class TestListingCancel : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void cancelLeavesNothingOfTheListing_data();
  void cancelLeavesNothingOfTheListing();
  void closeKeepsTheListingForTheNextStart();

private:
  Pipeline::Config config() const;
  std::unique_ptr<Pipeline> start(WindowLikeHost &host);
  QString listing() const { return site_.sitePrefix() + u"/photos/northwind/"_qs; }
  QString data() const { return dir_->filePath(u"data"_qs); }
  QString pictures() const { return dir_->filePath(u"pictures"_qs); }

  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestListingCancel::initTestCase()
{
  QVERIFY(site_.start());
}

void TestListingCancel::init()
{
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestListingCancel::cleanup()
{
  dir_.reset();
}

Pipeline::Config TestListingCancel::config() const
{
  Pipeline::Config c;
  c.dataFolder = data();
  c.picturesFolder = pictures();
  c.sitePrefix = site_.sitePrefix();
  c.cookies = std::make_shared<CookieJar>();
  c.timing.poll = 20ms;
  c.timing.failurePause = 50ms;
  c.timing.saverPoll = 10ms;
  c.timing.pageFetchInterval = 0ms;
  return c;
}

std::unique_ptr<Pipeline> TestListingCancel::start(WindowLikeHost &host)
{
  auto pipeline = std::make_unique<Pipeline>(host, config());
  host.pipeline = pipeline.get();
  if (!pipeline->Start())
    return nullptr;
  return pipeline;
}

void TestListingCancel::cancelLeavesNothingOfTheListing_data()
{
  QTest::addColumn<int>("pictureRow"); // the picture row the worker is held in; 0: its listing's "<working>"
  QTest::newRow("before the listing is read") << 0;
  QTest::newRow("at the first picture page") << 1;
  QTest::newRow("in the middle") << 9;
  QTest::newRow("at the last picture page") << 18; // the photostream shows 18 a page
}

void TestListingCancel::cancelLeavesNothingOfTheListing()
{
  QFETCH(int, pictureRow);
  {
    WindowLikeHost host;
    host.holdAtPictureRow = pictureRow;
    if (pictureRow == 0)
      host.holdAtWorking = kQ2CaptionPrefix + listing();
    auto pipeline = start(host);
    QVERIFY(pipeline);
    const QString folder = pipeline->DownloadFolder(QString());
    QCOMPARE(host.withList([&](QueueListModel &list) {
      return pipeline->QueueListingPage(list, listing(), 0, QString(), folder);
    }),
             Pipeline::QueueResult::Queued);
    QVERIFY(host.waitHeld());
    // Held: the held line is written and queued, as the cancel finds it.
    QCOMPARE(pipeline->queues().q2.Count(), 1 + pictureRow);
    QCOMPARE(pipeline->session().ownFileCount(QueueId::Q2), 1 + pictureRow);

    host.withList([&](QueueListModel &list) {
      CancelQueues(pipeline->queues(), &pipeline->session(), list);
      return 0;
    });
    host.release();
    QueueFlags &flags = pipeline->flags();
    QTRY_VERIFY_WITH_TIMEOUT(!flags.cancelQ2() && !flags.cancelQ1() && pipeline->Idle(), kBoundMs);

    QCOMPARE(pipeline->session().ownFileCount(QueueId::Q1), 0);
    QCOMPARE(pipeline->session().ownFileCount(QueueId::Q2), 0);
    QCOMPARE(host.waitingRows(), QStringList());
    QCOMPARE(FilesUnder(pictures()), QStringList());
    pipeline->Close();
    QCOMPARE(pipeline->session().ownFileCount(QueueId::Q2), 0);
  }
  // The next start finds nothing to offer.
  WindowLikeHost host;
  auto next = start(host);
  QVERIFY(next);
  const std::optional<FoundSession> found = next->FindIncompleteSession();
  QVERIFY2(!found, found ? qPrintable(found->lines().join(u'\n')) : "");
  QCOMPARE(FilesUnder(data() + u"/flickr_sessions/q2"_qs), QStringList());
}

void TestListingCancel::closeKeepsTheListingForTheNextStart()
{
  const QList<int> firstPage = demoCatalogue().account(u"northwind"_qs)->pictures.mid(0, 18);
  const int heldAt = 9;
  QString listingLine;
  QStringList queuedBeforeClose;
  {
    WindowLikeHost host;
    host.holdAtPictureRow = heldAt;
    auto pipeline = start(host);
    QVERIFY(pipeline);
    const QString folder = pipeline->DownloadFolder(QString());
    host.withList([&](QueueListModel &list) {
      return pipeline->QueueListingPage(list, listing(), 0, QString(), folder);
    });
    listingLine = pipeline->queues().q2.ToList().value(0);
    QVERIFY(host.waitHeld());
    pipeline->RequestClose();
    host.release();
    QVERIFY(pipeline->WaitClosed(std::chrono::milliseconds(kBoundMs)));

    // The pages queued so far and the listing itself stay, each with its session file; no more.
    queuedBeforeClose = pipeline->queues().q2.ToList();
    QCOMPARE(queuedBeforeClose.size(), 1 + heldAt);
    QCOMPARE(queuedBeforeClose.first(), listingLine);
    QCOMPARE(pipeline->session().ownFileCount(QueueId::Q2), 1 + heldAt);
    for (const QString &line : queuedBeforeClose)
      QVERIFY2(pipeline->session().HasSessionFile(QueueId::Q2, line), qPrintable(line));
  }

  WindowLikeHost host;
  auto next = start(host);
  QVERIFY(next);
  const std::optional<FoundSession> found = next->FindIncompleteSession();
  QVERIFY(found);
  QStringList offered;
  for (const SessionLine &l : found->q2)
    offered << l.line;
  offered.sort();
  queuedBeforeClose.sort();
  QCOMPARE(offered, queuedBeforeClose);

  // Resumed, the listing is expanded again: the pages it had not reached are queued, the others are
  // not queued twice, and the page is saved exactly once per picture.
  host.withList([&](QueueListModel &list) { return next->ResumeIncompleteSession(list); });
  QTRY_VERIFY_WITH_TIMEOUT(next->Idle(), kBoundMs);
  next->Close();
  QCOMPARE(CheckSavedPictures(site_, CataloguePictures(firstPage), 0, QString(), pictures(), data()),
           QString());
  QCOMPARE(FilesUnder(data() + u"/flickr_sessions/q1"_qs) + FilesUnder(data() + u"/flickr_sessions/q2"_qs),
           QStringList());
}

QTEST_GUILESS_MAIN(TestListingCancel)
#include "test_listing_cancel.moc"
