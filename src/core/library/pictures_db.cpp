#include "library/pictures_db.h"

#include "support/delimited_text.h"
#include "support/fd_io.h"
#include "support/file_paths.h"
#include "support/line_appends.h"
#include "support/line_lists.h"
#include "support/stamps_numbers.h"
#include "support/text_files.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace pictavo {
namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A field as it can stand in a line: a line break would split the record, and a "|" would add a
// piece, either way leaving a line that a repair throws away. Look-ups clean their address alike.
QString lineField(const QString &text)
{
  QString out = text;
  out.remove(u'\r');
  out.remove(u'\n');
  out.replace(u'|', QStringLiteral("%7C"));
  return out;
}

} // namespace

PicturesDb::PicturesDb(const QString &dataFolder, const QString &picturesFolder,
                       const QString &userPicturesFolder)
    : dataFolder_(dataFolder),
      userPicturesFolder_(userPicturesFolder.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                              : userPicturesFolder),
      picturesFolder_(picturesFolder)
{
  hooks_.showInfo = [](const QString &text) { ShowInfo(text); };
}

void PicturesDb::SetHooks(Hooks hooks)
{
  if (!hooks.showInfo)
    hooks.showInfo = [](const QString &text) { ShowInfo(text); };
  hooks_ = std::move(hooks);
}

QString PicturesDb::ImagesDbPath() const
{
  return JoinPath(dataFolder_, QString::fromUtf16(kImagesDbFile));
}
QString PicturesDb::FilesDbPath() const
{
  return JoinPath(dataFolder_, QString::fromUtf16(kFilesDbFile));
}

// --- the pictures folder

QString PicturesDb::ResolvePicturesFolder(const QString &setting, const QString &userPicturesFolder)
{
  QString folder = Trim(setting);
  // Blanks between the dots go too, as the desktop's file system would drop them.
  while (!folder.isEmpty() && folder.endsWith(u'.'))
    folder = Trim(TrimSuffix(folder, u"."));
  if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder))
    folder.clear();
  if (!folder.isEmpty() && QFileInfo(folder).isDir())
    return folder;
  const QString fallback = WithSlash(userPicturesFolder) + QStringLiteral("flickr_images");
  QDir().mkpath(fallback);
  return fallback;
}

QString PicturesDb::ResolvePicturesFolder()
{
  std::lock_guard lock(folderMutex_);
  picturesFolder_ = ResolvePicturesFolder(picturesFolder_, userPicturesFolder_);
  return picturesFolder_;
}

QString PicturesDb::PicturesFolder() const
{
  std::lock_guard lock(folderMutex_);
  return picturesFolder_;
}

void PicturesDb::SetPicturesFolder(const QString &setting)
{
  std::lock_guard lock(folderMutex_);
  picturesFolder_ = setting;
}

// --- start-up

void PicturesDb::Open()
{
  LoadImagesDb();
  LoadFilesDb();
}

void PicturesDb::LoadImagesDb()
{
  std::lock_guard fileLock(fileMutex_);
  const QString path = ImagesDbPath();
  if (!QFileInfo::exists(path)) {
    QDir().mkpath(dataFolder_);
    AppendToFile(path, kUtf8Bom, QByteArray()); // only when still empty: another instance may be first
  }
  loadWhole();
  loaded_ = true;
}

QStringList PicturesDb::nonEmptyLines(const QByteArray &bytes, bool forceUtf8)
{
  QStringList lines = SplitLines(forceUtf8 ? DecodeUtf8Part(bytes) : DecodeText(bytes));
  lines.removeAll(QString());
  return lines;
}

PicturesDb::ReloadResult PicturesDb::loadWhole()
{
  const std::optional<DbFileRead> read = ReadDbFile(ImagesDbPath());
  if (!read)
    return ReloadResult::Missing;
  utf8File_ = read->bytes.startsWith(kUtf8Bom);
  QStringList lines = nonEmptyLines(read->bytes, false);
  SortNoCase(lines);
  replaceImages(std::move(lines));
  synced_ = read->state;
  ownUnsynced_.clear();
  return ReloadResult::Reloaded;
}

void PicturesDb::replaceImages(QStringList lines)
{
  PageAddressIndex index;
  index.Rebuild(lines); // built before taking the lock: look-ups go on meanwhile
  std::lock_guard lock(imagesMutex_);
  imagesDB_sl = std::move(lines);
  pageIndex_ = std::move(index);
}

void PicturesDb::mergeImages(const QStringList &lines)
{
  std::lock_guard lock(imagesMutex_);
  for (const QString &line : lines) {
    SortedInsert(imagesDB_sl, line);
    pageIndex_.Add(line);
  }
}

// --- keeping in step with other writers

PicturesDb::ReloadResult PicturesDb::ReloadImagesDbIfChanged()
{
  std::lock_guard fileLock(fileMutex_);
  if (!loaded_)
    return ReloadResult::NotLoaded;
  const DbFileState now = StatDbFile(ImagesDbPath());
  if (!now.exists)
    return ReloadResult::Missing;
  if (now == synced_)
    return ReloadResult::Unchanged;
  if (!synced_.sameFile(now) || now.size <= synced_.size)
    return loadWhole(); // replaced (a repair) or rewritten: nothing of what we hold can be trusted
  // A file without the UTF-8 mark is read as UTF-8 or as Latin-1 by what the whole of it holds, which
  // the new lines alone cannot tell.
  if (!utf8File_)
    return loadWhole();

  // The same file, longer: writers only append, so only the new lines need reading.
  const std::optional<DbFileRead> read = ReadDbFile(ImagesDbPath(), synced_.size);
  if (!read)
    return ReloadResult::Missing;
  if (!read->state.sameFile(synced_) || read->state.size < synced_.size)
    return loadWhole();
  QStringList fresh;
  for (const QString &line : nonEmptyLines(read->bytes, utf8File_)) {
    if (!ownUnsynced_.removeOne(line)) // our own line, already in memory
      fresh.append(line);
  }
  mergeImages(fresh);
  synced_ = read->state;
  ownUnsynced_.clear();
  return ReloadResult::Appended;
}

bool PicturesDb::AddPictureRecord(const QString &imageIdX, const QString &pageUrl, QString *error)
{
  const QString line =
      lineField(imageIdX) + u'|' + lineField(pageUrl) + u'|' + FormatStampMs(QDateTime::currentDateTime());
  {
    std::lock_guard fileLock(fileMutex_);
    // A file created by this append gets no byte-order mark: only the start-up step writes one.
    const DbFileAppend appended = AppendDbLine(ImagesDbPath(), line.toUtf8());
    if (!appended.ok) {
      if (error)
        *error = QStringLiteral("could not add a line to \"%1\", error: %2")
                     .arg(ImagesDbPath(), ErrorNumberText(appended.error));
      return false;
    }
    if (loaded_ && appended.before == synced_)
      synced_ = appended.after; // nobody else wrote in between: memory and file are in step
    else
      ownUnsynced_.append(line);
    // Filed in memory while still holding the file lock, so a reload cannot slip in between.
    mergeImages({line});
  }
  return true;
}

// --- look-ups

QString PicturesDb::FindImageIdXByPageUrl(const QString &pageUrl) const
{
  QString address = lineField(pageUrl);
  const qsizetype set = address.indexOf(u"/in/set");
  if (set >= 0)
    address.truncate(set + 1);
  if (address.isEmpty())
    return QString(); // would match every line
  QStringList holding;
  {
    std::lock_guard lock(imagesMutex_);
    holding = pageIndex_.LinesHolding(address);
  }
  if (holding.isEmpty())
    return QString();
  // The first in list order is the lowest by the list's own order.
  const QString first =
      *std::min_element(holding.cbegin(), holding.cend(),
                        [](const QString &a, const QString &b) { return CompareNoCase(a, b) < 0; });
  const QStringList pieces = SplitText(first, u"|");
  if (pieces.size() == 3)
    return pieces.first();
  if (hooks_.showInfo)
    hooks_.showInfo(QStringLiteral("Images DB is corrupt"));
  return QString();
}

QString PicturesDb::FindPictureRecord(const QString &imageIdX) const
{
  std::lock_guard lock(imagesMutex_);
  return SortedFindPrefix(imagesDB_sl, imageIdX + u'|');
}

QStringList PicturesDb::ImagesDbLines() const
{
  std::lock_guard lock(imagesMutex_);
  return imagesDB_sl;
}

int PicturesDb::ImagesDbCount() const
{
  std::lock_guard lock(imagesMutex_);
  return int(imagesDB_sl.size());
}

QDateTime PicturesDb::ImagesDbFileTime() const
{
  std::lock_guard fileLock(fileMutex_);
  if (!synced_.exists)
    return QDateTime();
  return QDateTime::fromMSecsSinceEpoch(synced_.mtimeNs / 1000000);
}

} // namespace pictavo
