/*
 * Makes and reuses the strip thumbnails as PNG files. LoadFrameThumbnail names the cache file with
 * ThumbnailCacheName and reuses it when it is not older than the source. Otherwise it loads the
 * source with a height fit and stores the result through SavePicturePng. A cache hit touches its
 * file, and PruneThumbnailCache deletes files oldest first by date, so recently shown thumbnails
 * survive pruning.
 */
#include "library/thumbnail_cache.h"

#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/file_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace pictavo {

namespace {

// Counted in characters of the thumbs folder, the file name and the flattened folder together.
constexpr int kNameBudget = 120; // thumbs folder + name + flattened folder, before the cut

} // namespace

bool SavePicturePng(const ImageHolder &image, const QString &target, QString *error)
{
  auto fail = [error](const QString &why) {
    if (error)
      *error = why;
    return false;
  };
  if (image.picture().isNull())
    return fail(QStringLiteral("no picture to save"));
  const QFileInfo info(target);
  if (!QDir().mkpath(info.absolutePath()))
    return fail(QStringLiteral("cannot create folder ") + info.absolutePath());
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly))
    return fail(file.errorString());
  QImageWriter writer(&file, "png");
  if (!writer.write(image.picture())) {
    // Discards the temporary file, so any earlier file at target stays as it was.
    file.cancelWriting();
    return fail(writer.errorString());
  }
  if (!file.commit())
    return fail(file.errorString());
  return true;
}

QString ThumbnailCacheName(const QString &source, const QString &thumbsFolder)
{
  // With no slash, slash is -1: name is the whole source and flat is empty.
  const qsizetype slash = source.lastIndexOf(u'/');
  const QString name = source.mid(slash + 1);
  QString flat = source.left(slash + 1);
  flat.remove(u'/');
  flat.remove(u':');
  // E.g. folder 30, name 50, flat 60 characters: over is 20, so the first 20 characters of flat
  // go, keeping its deepest folders.
  const qsizetype over = thumbsFolder.size() + name.size() + flat.size() - kNameBudget;
  if (over > 0) {
    flat.remove(0, over);
    // A cut inside a surrogate pair would leave a lone low surrogate at the front, so it is
    // dropped too.
    if (!flat.isEmpty() && flat[0].isLowSurrogate())
      flat.remove(0, 1);
  }

  // LimitPathLength also keeps the name within the file system's 255 bytes.
  return LimitPathLength(JoinPath(thumbsFolder, name + u'_' + flat + QStringLiteral(".png")));
}

FrameThumbnail LoadFrameThumbnail(const QString &source, ImageHolder &image, const QString &thumbsFolder,
                                  const QString &picturesFolder)
{
  const QString thumbs =
    thumbsFolder.contains(u'/') ? thumbsFolder : JoinPath(picturesFolder, QStringLiteral("thumbs"));
  FrameThumbnail result;
  result.cachePath = ThumbnailCacheName(source, thumbs);

  const QFileInfo cacheInfo(result.cachePath);
  if (cacheInfo.isFile()) {
    // A source whose time cannot be read counts as time zero, i.e. never newer than the cache.
    const QDateTime sourceTime = QFileInfo(source).lastModified();
    // A cache file with the same time as its source still counts as fresh.
    if (!sourceTime.isValid() || sourceTime <= cacheInfo.lastModified()) {
      QImage cached;
      QImageReader reader(result.cachePath, "png");
      if (reader.read(&cached)) {
        // Setting the time to now keeps the file among the newest for PruneThumbnailCache.
        TouchFileNow(result.cachePath);
        image.resize(cached.size());
        image.setPicture(std::move(cached));
        result.fit.load = PictureLoad::Loaded;
        result.fromCache = true;
        return result;
      }
      // An unreadable cache file is simply made again below.
    }
  }

  // Reached on a missing, stale or unreadable cache file.
  result.fit = LoadPictureFitted(image, source, fitHeight);
  if (result.fit.ok())
    SavePicturePng(image, result.cachePath); // a failure only means it is made again next time
  return result;
}

int PruneThumbnailCache(const QString &picturesFolder, int keep)
{
  const QString folder = JoinPath(picturesFolder, QStringLiteral("thumbs"));
  if (!QFileInfo(folder).isDir())
    return 0;
  const QStringList oldestFirst = ListFilesByDate(folder);
  // With exactly keep files the loop below deletes nothing either.
  if (oldestFirst.size() < keep)
    return 0;
  int deleted = 0;
  // Deletes the first size minus keep entries: 503 files with keep 500 removes indices 0 to 2;
  // only successful deletions are counted.
  for (qsizetype i = 0; i + keep < oldestFirst.size(); ++i) {
    if (DeleteFileIfExists(JoinPath(folder, oldestFirst[i])))
      ++deleted;
  }
  return deleted;
}

} // namespace pictavo
