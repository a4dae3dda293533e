#include "library/thumbnail_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>

namespace pictavo {

namespace {

constexpr int kNameBudget = 120;   // folder + name + flattened folder, before the cut
constexpr int kMaxPath = 257;      // longer paths are cut to kMaxPath + 1 characters
constexpr int kNameMaxBytes = 255; // one file-name component on Linux

QString joinPath(const QString &folder, const QString &name)
{
  if (folder.isEmpty() || folder.endsWith(u'/'))
    return folder + name;
  return folder + u'/' + name;
}

// Cuts never split a surrogate pair.
void dropFirstChar(QString &s) { s.remove(0, s.size() > 1 && s[0].isHighSurrogate() ? 2 : 1); }
void dropLastChar(QString &s) { s.chop(s.size() > 1 && s.back().isLowSurrogate() ? 2 : 1); }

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
    file.cancelWriting();
    return fail(writer.errorString());
  }
  if (!file.commit())
    return fail(file.errorString());
  return true;
}

QString ThumbnailCacheName(const QString &source, const QString &thumbsFolder)
{
  const qsizetype slash = source.lastIndexOf(u'/');
  const QString name = source.mid(slash + 1);
  QString flat = source.left(slash + 1);
  flat.remove(u'/');
  flat.remove(u':');
  const qsizetype over = thumbsFolder.size() + name.size() + flat.size() - kNameBudget;
  if (over > 0) {
    flat.remove(0, over);
    if (!flat.isEmpty() && flat[0].isLowSurrogate())
      flat.remove(0, 1);
  }

  // Keep the file-name component within the file system's limit: the flattened folder gives way
  // first (from the left, as above), then the end of the picture's name.
  const QString ext = QStringLiteral(".png");
  QString head = name + u'_';
  auto bytes = [&] { return (head + flat + ext).toUtf8().size(); };
  while (bytes() > kNameMaxBytes && !flat.isEmpty())
    dropFirstChar(flat);
  while (bytes() > kNameMaxBytes && head.size() > 1) {
    head.chop(1);
    dropLastChar(head);
    head += u'_';
  }

  // A path over the old path limit is cut to kMaxPath + 1 characters, shortening the name before
  // its extension; the folder itself is never cut.
  QString component = head + flat;
  const QString folder = joinPath(thumbsFolder, QString());
  const qsizetype total = folder.size() + component.size() + ext.size();
  if (total > kMaxPath) {
    const qsizetype keep = qMax<qsizetype>(1, component.size() - (total - (kMaxPath + 1)));
    while (component.size() > keep)
      dropLastChar(component);
  }
  return folder + component + ext;
}

FrameThumbnail LoadFrameThumbnail(const QString &source, ImageHolder &image, const QString &thumbsFolder,
                                  const QString &picturesFolder)
{
  const QString thumbs =
    thumbsFolder.contains(u'/') ? thumbsFolder : joinPath(picturesFolder, QStringLiteral("thumbs"));
  FrameThumbnail result;
  result.cachePath = ThumbnailCacheName(source, thumbs);

  const QFileInfo cacheInfo(result.cachePath);
  if (cacheInfo.isFile()) {
    // A source whose time cannot be read counts as time zero, i.e. never newer than the cache.
    const QDateTime sourceTime = QFileInfo(source).lastModified();
    if (!sourceTime.isValid() || sourceTime <= cacheInfo.lastModified()) {
      QImage cached;
      QImageReader reader(result.cachePath, "png");
      if (reader.read(&cached)) {
        QFile touch(result.cachePath);
        if (touch.open(QIODevice::ReadOnly))
          touch.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        image.resize(cached.size());
        image.setPicture(std::move(cached));
        result.fit.load = PictureLoad::Loaded;
        result.fromCache = true;
        return result;
      }
      // An unreadable cache file is simply made again below.
    }
  }

  result.fit = LoadPictureFitted(image, source, fitHeight);
  if (result.fit.ok())
    SavePicturePng(image, result.cachePath); // a failure only means it is made again next time
  return result;
}

int PruneThumbnailCache(const QString &picturesFolder, int keep)
{
  const QDir dir(joinPath(picturesFolder, QStringLiteral("thumbs")));
  if (!dir.exists())
    return 0;
  QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::System, QDir::Unsorted);
  if (files.size() < keep)
    return 0;
  struct Entry {
    qint64 time;
    QString path;
  };
  std::vector<Entry> entries;
  entries.reserve(files.size());
  for (const QFileInfo &f : files) {
    const QDateTime t = f.lastModified();
    entries.push_back({t.isValid() ? t.toMSecsSinceEpoch() : 0, f.absoluteFilePath()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
    if (a.time != b.time)
      return a.time < b.time;
    return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
  });
  int deleted = 0;
  for (size_t i = 0; i + keep < entries.size(); ++i) {
    if (QFile::remove(entries[i].path) || !QFileInfo::exists(entries[i].path))
      ++deleted;
  }
  return deleted;
}

} // namespace pictavo
