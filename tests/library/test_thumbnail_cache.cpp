/*
 * Checks how picture thumbnails are cached on disk. ThumbnailCacheName turns a source path and a
 * thumbs folder into a PNG name; LoadFrameThumbnail fills an ImageHolder and either writes that
 * file or reuses it when it is at least as new as the source; PruneThumbnailCache cuts a thumbs
 * folder down to its 500 most recently modified files; SavePicturePng replaces a file so a reader
 * sees an old or new picture whole. Freshness and pruning both go by modification times, which
 * setTime pushes into the past.
 */
#include "library/picture_fit.h"
#include "library/thumbnail_cache.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace pictavo;

namespace {

// Red and green follow the coordinates and blue comes from a generator seeded with seed, so one
// seed always gives the same picture.
QImage pattern(int w, int h, quint32 seed = 1)
{
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb(x % 256, y % 256, int(rng.bounded(256)));
  }
  return img;
}

// A failed open or set fails the test, but QVERIFY here returns only from this helper, not from
// the test that called it.
void setTime(const QString &path, const QDateTime &t)
{
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
}

QDateTime timeOf(const QString &path) { return QFileInfo(path).lastModified(); }

} // namespace

class TestThumbnailCache : public QObject {
  Q_OBJECT
private slots:
  void cacheName_data();
  void cacheName();
  void cacheNameStaysWithinLimits();
  void makesThenReusesThumbnail();
  void freshnessByTime_data();
  void freshnessByTime();
  void unreadableCacheIsRebuilt();
  void prune_data();
  void prune();
  void neverSeenHalfWritten();
  void failedSaveKeepsPreviousFile();
};

void TestThumbnailCache::cacheName_data()
{
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("thumbs");
  QTest::addColumn<QString>("expected");
  // The cache name is the source file name, an underscore, the source folder with slashes removed,
  // then .png, inside the thumbs folder: /Pics/flickr_images becomes Picsflickr_images.
  QTest::newRow("plain") << "/Pics/flickr_images/123_abc Sea_L.jpg" << "/Pics/flickr_images/thumbs"
                         << "/Pics/flickr_images/thumbs/123_abc Sea_L.jpg_Picsflickr_images.png";
  // A trailing slash on the thumbs folder does not double the separator; /P/a flattens to Pa.
  QTest::newRow("thumbs with slash") << "/P/a/1_b.jpg" << "/P/thumbs/" << "/P/thumbs/1_b.jpg_Pa.png";
  // Colons go like slashes: /m/c:d flattens to mcd.
  QTest::newRow("colon removed") << "/m/c:d/x.png" << "/t" << "/t/x.png_mcd.png";
  // 2 + 5 + 163 - 120 = 50 characters go from the left of the flattened folder.
  QTest::newRow("long folder keeps its right end")
    << "/" + QString(150, u'a') + "/keep_this_end/n.jpg" << "/t"
    << "/t/n.jpg_" + QString(100, u'a') + "keep_this_end.png";
  // The 134-character file name alone leaves no room, so the whole 50-character folder part is
  // dropped and the name itself is kept whole, leaving just the underscore before .png.
  QTest::newRow("budget used up") << "/" + QString(50, u'f') + "/" + QString(130, u'n') + ".jpg" << "/t"
                                  << "/t/" + QString(130, u'n') + ".jpg_.png";
}

void TestThumbnailCache::cacheName()
{
  QFETCH(QString, source);
  QFETCH(QString, thumbs);
  QFETCH(QString, expected);
  QCOMPARE(ThumbnailCacheName(source, thumbs), expected);
}

void TestThumbnailCache::cacheNameStaysWithinLimits()
{
  // 200 two-byte characters: 400 bytes of name, too long for one file-name component.
  const QString name = QString(200, QChar(0xE9)) + QStringLiteral(".jpg");
  const QString cache = ThumbnailCacheName(QStringLiteral("/pics/") + name, QStringLiteral("/pics/thumbs"));
  QVERIFY(cache.startsWith(u"/pics/thumbs/"));
  QVERIFY(cache.endsWith(u".png"));
  // The limit is counted in UTF-8 bytes of the file-name component, not in characters.
  QVERIFY(QFileInfo(cache).fileName().toUtf8().size() <= 255);
  // Two different long sources in one folder still get different names when their starts differ.
  QVERIFY(ThumbnailCacheName(QStringLiteral("/p/1_") + name, QStringLiteral("/p/thumbs")) !=
          ThumbnailCacheName(QStringLiteral("/p/2_") + name, QStringLiteral("/p/thumbs")));
}

void TestThumbnailCache::makesThenReusesThumbnail()
{
  QTemporaryDir pics;
  const QString big = pics.filePath(QStringLiteral("123_abc Sea_L.jpg"));
  const QString small = pics.filePath(QStringLiteral("9_x tiny_L.png"));
  QVERIFY(pattern(1600, 1200).save(big, "jpeg"));
  QVERIFY(pattern(100, 80).save(small));

  // The 1600x1200 source is scaled to 150 high with its 4:3 shape kept, giving 200x150 in the
  // holder and in the new thumbs cache file.
  ImageHolder image(10, 150);
  FrameThumbnail t = LoadFrameThumbnail(big, image, QString(), pics.path());
  QVERIFY(!t.fromCache);
  QCOMPARE(t.fit.load, PictureLoad::Loaded);
  QCOMPARE(image.size(), QSize(200, 150));
  QCOMPARE(QFileInfo(t.cachePath).path(), pics.filePath(QStringLiteral("thumbs")));
  QCOMPARE(QImage(t.cachePath).size(), QSize(200, 150));
  const QImage made = image.picture();

  ImageHolder again(10, 150);
  // A fresh holder finds the file written above; converting both to RGB32 ignores any pixel-format
  // difference between the made and the cached picture.
  t = LoadFrameThumbnail(big, again, QStringLiteral("thumbs"), pics.path());
  QVERIFY(t.fromCache);
  QCOMPARE(again.size(), QSize(200, 150));
  QCOMPARE(again.picture().convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));

  // A picture at most 150 high is cached at its own size.
  ImageHolder tiny(10, 150);
  t = LoadFrameThumbnail(small, tiny, QString(), pics.path());
  QCOMPARE(QImage(t.cachePath).size(), QSize(100, 80));
  QDir thumbs(pics.filePath(QStringLiteral("thumbs")));
  // Only the two thumbnails are in the folder, so no temporary files are left.
  QCOMPARE(thumbs.entryList(QDir::Files).size(), 2); // nothing else left behind
}

void TestThumbnailCache::freshnessByTime_data()
{
  QTest::addColumn<int>("cacheAgeSeconds"); // cache time minus source time
  QTest::addColumn<bool>("reused");
  QTest::newRow("same time: reused") << 0 << true;
  QTest::newRow("newer: reused") << 5 << true;
  // A cache file is reused when its time equals or follows the source's and rebuilt only when it
  // is older.
  QTest::newRow("older than source: rebuilt") << -5 << false;
}

void TestThumbnailCache::freshnessByTime()
{
  QFETCH(int, cacheAgeSeconds);
  QFETCH(bool, reused);
  QTemporaryDir pics;
  const QString source = pics.filePath(QStringLiteral("1_a b_L.png"));
  QVERIFY(pattern(400, 300).save(source));
  ImageHolder image(0, 150);
  const QString cache = LoadFrameThumbnail(source, image, QString(), pics.path()).cachePath;

  // Three days back keeps both set times far from now, so the recency check at the end can tell a
  // touched or rewritten cache file from an untouched one.
  const QDateTime sourceTime = QDateTime::currentDateTime().addDays(-3);
  setTime(source, sourceTime);
  setTime(cache, sourceTime.addSecs(cacheAgeSeconds));
  ImageHolder again(0, 150);
  const FrameThumbnail t = LoadFrameThumbnail(source, again, QString(), pics.path());
  QCOMPARE(t.fromCache, reused);
  QCOMPARE(again.size(), QSize(200, 150));
  // Either way the cache file is now recent: used thumbnails are the ones pruning keeps.
  QVERIFY(timeOf(cache).secsTo(QDateTime::currentDateTime()) < 3600);
}

void TestThumbnailCache::unreadableCacheIsRebuilt()
{
  QTemporaryDir pics;
  const QString source = pics.filePath(QStringLiteral("1_a_L.png"));
  QVERIFY(pattern(400, 300).save(source));
  const QString cache = ThumbnailCacheName(source, pics.filePath(QStringLiteral("thumbs")));
  QVERIFY(QDir().mkpath(QFileInfo(cache).path()));
  // A file at the exact cache name that is not a PNG must count as a miss and be overwritten by a
  // real 200x150 thumbnail.
  QFile junk(cache);
  QVERIFY(junk.open(QIODevice::WriteOnly));
  junk.write("not a png");
  junk.close();
  ImageHolder image(0, 150);
  const FrameThumbnail t = LoadFrameThumbnail(source, image, QString(), pics.path());
  QVERIFY(!t.fromCache);
  QCOMPARE(QImage(cache).size(), QSize(200, 150));
}

void TestThumbnailCache::prune_data()
{
  QTest::addColumn<int>("files");
  QTest::addColumn<int>("left");
  // At most 500 files are kept; at or below that count nothing is removed.
  QTest::newRow("600 -> 500") << 600 << 500;
  QTest::newRow("501 -> 500") << 501 << 500;
  QTest::newRow("500 stay") << 500 << 500;
  QTest::newRow("499 stay") << 499 << 499;
}

void TestThumbnailCache::prune()
{
  QFETCH(int, files);
  QFETCH(int, left);
  QTemporaryDir pics;
  const QString thumbs = pics.filePath(QStringLiteral("thumbs"));
  QVERIFY(QDir().mkpath(thumbs));
  // File i was last used i minutes after the base time; names run against the times, so sorting by
  // name would keep the wrong ones.
  const QDateTime base = QDateTime::currentDateTime().addDays(-10);
  for (int i = 0; i < files; ++i) {
    // With 600 files, i runs 0 to 599, so t10000 is oldest and t9401 newest; pruning removes i 0
    // to 99, and every survivor is at least base plus 100 minutes.
    const QString path = thumbs + QStringLiteral("/t%1.png").arg(10000 - i);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    QVERIFY(f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime));
  }
  QVERIFY(QDir().mkpath(thumbs + QStringLiteral("/sub"))); // folders are not looked at

  // The return value is the count removed: 100 for the 600 row, 0 for 500 or 499.
  QCOMPARE(PruneThumbnailCache(pics.path()), files - left);
  const QFileInfoList rest = QDir(thumbs).entryInfoList(QDir::Files);
  QCOMPARE(rest.size(), left);
  for (const QFileInfo &f : rest) // exactly the most recently used remain
    QVERIFY(f.lastModified() >= base.addSecs(60 * (files - left)));
  QVERIFY(QFileInfo(thumbs + QStringLiteral("/sub")).isDir());
  // A thumbs folder that does not exist prunes nothing and returns 0.
  QCOMPARE(PruneThumbnailCache(pics.filePath(QStringLiteral("nowhere"))), 0);
}

void TestThumbnailCache::neverSeenHalfWritten()
{
  QTemporaryDir pics;
  const QString target = pics.filePath(QStringLiteral("thumbs/t.png"));
  ImageHolder a, b;
  a.setPicture(pattern(300, 200, 1));
  b.setPicture(pattern(200, 300, 2));
  QVERIFY(SavePicturePng(a, target));

  // The reader reopens and decodes the file as fast as it can while the main thread replaces it;
  // any result not of the two sizes, including a null image from a partial file, counts as bad.
  std::atomic<bool> done = false;
  int reads = 0, bad = 0;
  std::thread reader([&] {
    while (!done) {
      QFile f(target);
      if (!f.open(QIODevice::ReadOnly))
        continue;
      const QImage seen = QImage::fromData(f.readAll(), "png");
      ++reads;
      if (seen.size() != QSize(300, 200) && seen.size() != QSize(200, 300))
        ++bad;
    }
  });
  bool saved = true;
  for (int i = 0; i < 20; ++i)
    saved = SavePicturePng(i % 2 ? a : b, target) && saved;
  done = true;
  reader.join();
  QVERIFY(saved);
  QVERIFY(reads > 0);
  QCOMPARE(bad, 0);
  // Listing hidden files too shows that no temporary copy is left beside t.png.
  QCOMPARE(QDir(pics.filePath(QStringLiteral("thumbs"))).entryList(QDir::Files | QDir::Hidden),
           QStringList{QStringLiteral("t.png")});
}

void TestThumbnailCache::failedSaveKeepsPreviousFile()
{
  QTemporaryDir pics;
  const QString target = pics.filePath(QStringLiteral("t.png"));
  ImageHolder good;
  good.setPicture(pattern(30, 20));
  QVERIFY(SavePicturePng(good, target));
  QString error;
  // An empty holder has nothing to save: the call fails, fills error, and the earlier 30x20 file
  // stays.
  QVERIFY(!SavePicturePng(ImageHolder(), target, &error)); // nothing to save
  QVERIFY(!error.isEmpty());
  QCOMPARE(QImage(target).size(), QSize(30, 20));
  // A folder that cannot be made (a file is in the way) fails with a reason.
  error.clear();
  // t.png is a file, so no folder of that name can be made for inside.png.
  QVERIFY(!SavePicturePng(good, target + QStringLiteral("/inside.png"), &error));
  QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnail_cache.moc"
