/*
 * Exercises UrlCache and the TThreadIEThumbs worker that reads from it. UrlCache answers a look-up
 * at once from its folder and, on a miss, fetches the address in the background through the given
 * fetcher, writing one file per address, holding back retries for a delay after a failure and
 * trimming old files when constructed. The worker takes frame|address jobs from a
 * TThreadStringList, looks each address up, hands found files to an IeThumbsHost and drops
 * finished jobs, pausing between passes until woken, stopped or told the app is closing. QTRY
 * macros poll because this work runs off the test thread.
 */
#include "library/ie_thumbs_thread.h"
#include "library/url_cache.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>

using namespace pictavo;

namespace {

// Serves addresses from a table; anything else fails. Counts every fetch.
struct FakeSite {
  QHash<QString, QByteArray> pages;
  // Atomic because fetches run off the test thread while the test reads the count.
  std::atomic<int> fetches = 0;
  UrlCache::Fetcher fetcher()
  {
    // The lambda captures this, so the FakeSite must outlive any UrlCache given this fetcher.
    return [this](const QString &address) -> std::optional<QByteArray> {
      ++fetches;
      if (!pages.contains(address))
        return std::nullopt;
      return pages.value(address);
    };
  }
};

struct Call {
  QString frame;
  QString file;
  QByteArray bytes;
};

// Calls arrive on the worker thread; each is stored under mutex with the cache file's bytes read
// at that moment, so tests can check which picture each frame got.
class RecordingHost : public IeThumbsHost {
public:
  void LoadFrameFromCache(const QString &frameName, const QString &, const QString &cacheFile) override
  {
    QFile f(cacheFile);
    f.open(QIODevice::ReadOnly);
    QMutexLocker lock(&mutex);
    calls.append({frameName, cacheFile, f.readAll()});
    // onCall runs while mutex is held, so it must not call recorded() or frames(), which would
    // lock the same non-recursive QMutex again.
    if (onCall)
      onCall(frameName);
  }
  QList<Call> recorded()
  {
    QMutexLocker lock(&mutex);
    return calls;
  }
  QStringList frames()
  {
    QStringList names;
    for (const Call &c : recorded())
      names.append(c.frame);
    // Sorted so checks do not depend on the order in which the worker handled jobs.
    names.sort();
    return names;
  }
  std::function<void(const QString &)> onCall;

private:
  QMutex mutex;
  QList<Call> calls;
};

} // namespace

class TestThumbnailWorker : public QObject {
  Q_OBJECT
private slots:
  void cacheMissFetchesInBackground();
  void cacheNames_data();
  void cacheNames();
  void failedFetchWaitsBeforeRetry();
  void oneFetchPerAddressAtATime();
  void oldCopiesArePrunedAtStart();
  void workerFillsFramesFromCache();
  void uncachedJobStaysAndOthersProceed();
  void jobReplacedMeanwhileIsKept();
  void wakeEndsIdlePause();
  void stopsPromptlyWhenClosing();
};

void TestThumbnailWorker::cacheMissFetchesInBackground()
{
  QTemporaryDir dir;
  FakeSite site;
  site.pages.insert(QStringLiteral("http://127.0.0.1/t/1_s.jpg"), QByteArray("jpeg bytes"));
  UrlCache cache(dir.filePath(QStringLiteral("urlcache")), site.fetcher());
  const QString address = QStringLiteral("http://127.0.0.1/t/1_s.jpg");
  // The first look-up misses and starts a fetch; the poll keeps calling FindUrlCacheFile until the
  // file appears.
  QVERIFY(!cache.FindUrlCacheFile(address));
  QTRY_VERIFY_WITH_TIMEOUT(cache.FindUrlCacheFile(address).has_value(), 10000);
  const QString file = *cache.FindUrlCacheFile(address);
  QVERIFY(file.endsWith(u".jpg"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("jpeg bytes"));
  // Only one fetch despite the repeated polling: once the file exists, look-ups are answered from
  // disk.
  QCOMPARE(site.fetches.load(), 1);
  // Addresses are compared exactly: another case is another address.
  QVERIFY(!cache.FindUrlCacheFile(QStringLiteral("http://127.0.0.1/t/1_S.jpg")));
}

void TestThumbnailWorker::cacheNames_data()
{
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("jpg") << "http://h/a/b.jpg"
                       << ".jpg";
  QTest::newRow("query ignored") << "http://h/a/b.PNG?x=1.gif"
                                 << ".png";
  QTest::newRow("no extension") << "http://h/photo?id=1"
                                << ".bin";
  QTest::newRow("strange extension") << "http://h/a.j%2Fg"
                                     << ".bin";
  QTest::newRow("traversal attempt") << "http://h/../../etc/passwd"
                                     << ".bin";
}

void TestThumbnailWorker::cacheNames()
{
  QFETCH(QString, address);
  QFETCH(QString, suffix);
  QTemporaryDir dir;
  // Only names are computed, so an empty fetcher is enough.
  UrlCache cache(dir.path(), {});
  const QString name = cache.CacheFileName(address);
  QVERIFY(name.endsWith(suffix));
  // Even the ../ address yields a file directly inside the cache folder.
  QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
  QVERIFY(name != cache.CacheFileName(address + u'x'));
}

void TestThumbnailWorker::failedFetchWaitsBeforeRetry()
{
  QTemporaryDir dir;
  FakeSite site;
  UrlCache cache(dir.path(), site.fetcher());
  const QString address = QStringLiteral("http://127.0.0.1/missing.jpg");
  QVERIFY(!cache.FindUrlCacheFile(address));
  // pendingCount reaching 0 means the failed fetch has finished.
  QTRY_COMPARE_WITH_TIMEOUT(cache.pendingCount(), 0, 10000);
  QCOMPARE(site.fetches.load(), 1);
  for (int i = 0; i < 5; ++i) // within the retry delay: no new requests
    QVERIFY(!cache.FindUrlCacheFile(address));
  QCOMPARE(cache.pendingCount(), 0);
  QCOMPARE(site.fetches.load(), 1);

  // Without a delay, the next look-up after a failure fetches again.
  UrlCache quick(dir.filePath(QStringLiteral("quick")), site.fetcher());
  quick.setRetryDelay(0);
  // This cache shares site, so the count continues from 1.
  QVERIFY(!quick.FindUrlCacheFile(address));
  QTRY_COMPARE_WITH_TIMEOUT(quick.pendingCount(), 0, 10000);
  QCOMPARE(site.fetches.load(), 2);
  QVERIFY(!quick.FindUrlCacheFile(address));
  QTRY_COMPARE_WITH_TIMEOUT(site.fetches.load(), 3, 10000);
}

void TestThumbnailWorker::oneFetchPerAddressAtATime()
{
  QTemporaryDir dir;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> fetches = 0;
  // The fetcher blocks until release is set, keeping the first fetch in flight while the 20
  // look-ups below arrive.
  UrlCache cache(dir.path(), [&](const QString &) -> std::optional<QByteArray> {
    ++fetches;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    return QByteArray("x");
  });
  const QString address = QStringLiteral("http://127.0.0.1/slow.png");
  for (int i = 0; i < 20; ++i)
    QVERIFY(!cache.FindUrlCacheFile(address));
  QTRY_COMPARE_WITH_TIMEOUT(fetches.load(), 1, 10000);
  // All 20 look-ups share the single pending fetch.
  QCOMPARE(cache.pendingCount(), 1);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  QTRY_VERIFY_WITH_TIMEOUT(cache.FindUrlCacheFile(address).has_value(), 10000);
  QCOMPARE(fetches.load(), 1);
}

void TestThumbnailWorker::oldCopiesArePrunedAtStart()
{
  QTemporaryDir dir;
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  for (int i = 0; i < 5; ++i) {
    QFile f(dir.filePath(QStringLiteral("copy%1.jpg").arg(i)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    QVERIFY(f.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime));
  }
  // Built with 3, the cache deletes all but the three newest files by modification time, copy2 to
  // copy4, before any look-up.
  UrlCache cache(dir.path(), {}, 3);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
           (QStringList{"copy2.jpg", "copy3.jpg", "copy4.jpg"}));
}

void TestThumbnailWorker::workerFillsFramesFromCache()
{
  QTemporaryDir dir;
  FakeSite site;
  TThreadStringList queue;
  for (int i = 1; i <= 3; ++i) {
    const QString address = QStringLiteral("http://127.0.0.1/t/%1.jpg").arg(i);
    site.pages.insert(address, QByteArray("picture ") + QByteArray::number(i));
    queue.Add(QStringLiteral("frame%1|").arg(i) + address);
  }
  UrlCache cache(dir.path(), site.fetcher());
  RecordingHost host;
  std::atomic<bool> appClosing = false;
  TThreadIEThumbs worker(
      queue, [&](const QString &a) { return cache.FindUrlCacheFile(a); }, host, appClosing);
  // Short pauses keep the test fast; each job misses on its first look-up and is tried again once
  // its fetch lands.
  worker.setIntervals(5, 5);
  worker.start();
  QTRY_COMPARE_WITH_TIMEOUT(host.recorded().size(), 3, 10000);
  QCOMPARE(host.frames(), (QStringList{"frame1", "frame2", "frame3"}));
  for (const Call &c : host.recorded()) // each frame got its own picture
    QCOMPARE(c.bytes, QByteArray("picture ") + c.frame.right(1).toLatin1());
  QTRY_COMPARE_WITH_TIMEOUT(queue.Count(), 0, 10000);
  // wake() ends the current pause so the worker sees appClosing promptly instead of after its
  // pause.
  appClosing = true;
  worker.wake();
  QVERIFY(worker.wait(10000));
}

void TestThumbnailWorker::uncachedJobStaysAndOthersProceed()
{
  QTemporaryDir dir;
  FakeSite site;
  site.pages.insert(QStringLiteral("http://127.0.0.1/ok.jpg"), QByteArray("ok"));
  TThreadStringList queue;
  queue.Add(QStringLiteral("never|http://127.0.0.1/gone.jpg"));
  queue.Add(QStringLiteral("fine|http://127.0.0.1/ok.jpg"));
  // A job without the pipe separator can never be done and is removed from the queue.
  queue.Add(QStringLiteral("no address at all")); // can never be done: dropped
  UrlCache cache(dir.path(), site.fetcher());
  // With no retry delay, each look-up of the missing address fetches again, so the never job keeps
  // being tried.
  cache.setRetryDelay(0);
  RecordingHost host;
  std::atomic<bool> appClosing = false;
  std::atomic<int> lookups = 0;
  TThreadIEThumbs worker(
      queue,
      [&](const QString &a) {
        ++lookups;
        return cache.FindUrlCacheFile(a);
      },
      host, appClosing);
  worker.setIntervals(5, 5);
  worker.start();
  QTRY_COMPARE_WITH_TIMEOUT(host.frames(), QStringList{"fine"}, 10000);
  // Only the job that cannot complete is left; the finished fine job and the malformed one are
  // gone.
  QTRY_COMPARE_WITH_TIMEOUT(queue.ToList(), QStringList{"never|http://127.0.0.1/gone.jpg"}, 10000);
  const int before = lookups;
  // Rising look-ups show the worker keeps retrying the job left in the queue.
  QTRY_VERIFY_WITH_TIMEOUT(lookups > before + 2, 10000); // still being retried
  appClosing = true;
  worker.wake();
  QVERIFY(worker.wait(10000));
  QCOMPARE(host.frames(), QStringList{"fine"});
}

void TestThumbnailWorker::jobReplacedMeanwhileIsKept()
{
  // While the frame is being filled, the panel is refilled for a new listing: the new job at the
  // same index must survive the worker's clean-up of the old one.
  QTemporaryDir dir;
  FakeSite site;
  site.pages.insert(QStringLiteral("http://127.0.0.1/a.jpg"), QByteArray("a"));
  site.pages.insert(QStringLiteral("http://127.0.0.1/b.jpg"), QByteArray("b"));
  TThreadStringList queue;
  queue.Add(QStringLiteral("old|http://127.0.0.1/a.jpg"));
  UrlCache cache(dir.path(), site.fetcher());
  RecordingHost host;
  // Runs inside LoadFrameFromCache for old, so the queue is swapped before the worker removes its
  // finished job.
  host.onCall = [&](const QString &frame) {
    if (frame == u"old") {
      queue.Clear();
      queue.Add(QStringLiteral("new|http://127.0.0.1/b.jpg"));
    }
  };
  std::atomic<bool> appClosing = false;
  TThreadIEThumbs worker(
      queue, [&](const QString &a) { return cache.FindUrlCacheFile(a); }, host, appClosing);
  worker.setIntervals(5, 5);
  worker.start();
  // new is filled too, which only happens if it outlived the removal of old.
  QTRY_COMPARE_WITH_TIMEOUT(host.frames(), (QStringList{"new", "old"}), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(queue.Count(), 0, 10000);
  worker.stop();
  QVERIFY(worker.wait(10000));
}

void TestThumbnailWorker::wakeEndsIdlePause()
{
  QTemporaryDir dir;
  FakeSite site;
  site.pages.insert(QStringLiteral("http://127.0.0.1/a.jpg"), QByteArray("a"));
  TThreadStringList queue;
  UrlCache cache(dir.path(), site.fetcher());
  RecordingHost host;
  std::atomic<bool> appClosing = false;
  TThreadIEThumbs worker(
      queue, [&](const QString &a) { return cache.FindUrlCacheFile(a); }, host, appClosing);
  worker.setIntervals(600000, 5); // an idle pause far longer than the test's bound
  worker.start();
  // With an empty queue the worker waits in its long idle pause; only wake() can get the new job
  // handled within 10 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(worker.isRunning(), 10000);
  queue.Add(QStringLiteral("f|http://127.0.0.1/a.jpg"));
  worker.wake();
  QTRY_COMPARE_WITH_TIMEOUT(host.frames(), QStringList{"f"}, 10000);
  worker.stop();
  QVERIFY(worker.wait(10000));
}

void TestThumbnailWorker::stopsPromptlyWhenClosing()
{
  // Both pauses far longer than the wait below: only a real wake-up can end the thread in time.
  TThreadStringList queue;
  queue.Add(QStringLiteral("f|http://127.0.0.1/never.jpg"));
  RecordingHost host;
  std::atomic<bool> appClosing = false;
  std::atomic<int> lookups = 0;
  TThreadIEThumbs worker(
      queue,
      [&](const QString &) -> std::optional<QString> {
        ++lookups;
        return std::nullopt;
      },
      host, appClosing);
  worker.setIntervals(600000, 600000);
  worker.start();
  QTRY_COMPARE_WITH_TIMEOUT(lookups.load(), 1, 10000); // now in its retry pause
  appClosing = true;
  worker.wake();
  // wait returning within 10 seconds shows the wake cut the long retry pause short.
  QVERIFY(worker.wait(10000));
  QCOMPARE(queue.Count(), 1); // an unfinished job is left for the panel to clear

  TThreadStringList empty;
  std::atomic<bool> closing2 = false;
  // An empty look-up function is fine because the queue is empty, so nothing is ever looked up.
  TThreadIEThumbs idle(empty, {}, host, closing2);
  idle.setIntervals(600000, 600000);
  idle.start();
  QTRY_VERIFY_WITH_TIMEOUT(idle.isRunning(), 10000);
  closing2 = true;
  idle.wake();
  // Closing plus wake also cuts the idle pause short.
  QVERIFY(idle.wait(10000));
}

QTEST_GUILESS_MAIN(TestThumbnailWorker)
#include "test_thumbnail_worker.moc"
