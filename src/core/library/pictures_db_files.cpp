// The files list of PicturesDb: every file under the pictures folder, kept in "pd_files.db".
#include "library/pictures_db.h"

#include "support/delimited_text.h"
#include "support/file_error.h"
#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/line_appends.h"
#include "support/line_lists.h"
#include "support/stamps_numbers.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QFileInfo>

namespace pictavo {

void PicturesDb::LoadFilesDb()
{
  const QString folder = ResolvePicturesFolder();
  const QString path = FilesDbPath();
  if (QFileInfo::exists(path)) {
    QStringList lines;
    // One attempt, as at every start: a list another instance is rewriting is taken next start.
    try {
      lines = SplitLines(DecodeText(ReadBytesFile(path)));
    } catch (const FileError &) {
    }
    lines.removeAll(QString());
    replaceFiles(std::move(lines));
  } else if (QFileInfo(folder).isDir()) {
    RescanPicturesFolder();
  }
}

void PicturesDb::replaceFiles(QStringList paths)
{
  FileNameIndex index;
  index.Rebuild(paths);
  std::lock_guard lock(filesMutex_);
  filesDB_sl = std::move(paths);
  nameIndex_ = std::move(index);
}

int PicturesDb::RescanPicturesFolder()
{
  const QString folder = PicturesFolder();
  QStringList paths;
  try {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
      paths = ListFilesDeep(folder, QStringLiteral("*.*"));
      for (QString &p : paths)
        p = JoinPath(folder, p);
    }
  } catch (...) {
    // what was listed so far is kept
  }
  const int count = int(paths.size());
  // Replaced whole by a rename, so a crash leaves the old list or the new one. When it cannot be
  // written, no stale list may survive to be loaded at the next start in place of a rescan.
  try {
    SaveListUtf8(paths, FilesDbPath());
  } catch (const FileError &) {
    DeleteFileIfExists(FilesDbPath());
  }
  replaceFiles(std::move(paths));
  return count;
}

QString PicturesDb::RescanReport() const
{
  return QStringLiteral("Library files updated from ") + PicturesFolder() +
         QStringLiteral("\r\nFiles located: ") + FormatThousands(FilesDbCount());
}

void PicturesDb::ImageDownloaded(const QString &fn, const QImage &imageResampled)
{
  {
    std::lock_guard lock(filesMutex_);
    lastSavedFn_ = fn;
    filesDB_sl.append(fn);
    nameIndex_.Add(fn, int(filesDB_sl.size()) - 1);
  }
  AppendLine(FilesDbPath(), fn); // a failed append is ignored: the entry in memory stays
  if (hooks_.showDownloaded)
    hooks_.showDownloaded(fn, imageResampled);
}

QString PicturesDb::FindLocalFile(const QString &text) const
{
  std::vector<QString> candidates;
  {
    std::lock_guard lock(filesMutex_);
    for (int position : nameIndex_.PositionsHolding(text))
      candidates.push_back(filesDB_sl.at(position));
  }
  // In list order; the disk is asked only about the few candidates, outside the lock.
  for (const QString &path : candidates) {
    if (QFileInfo::exists(path))
      return path;
  }
  return QString();
}

bool PicturesDb::RenameFile(const QString &oldPath, const QString &newPath)
{
  QStringList snapshot;
  {
    std::lock_guard lock(filesMutex_);
    bool found = false;
    for (QString &path : filesDB_sl) {
      if (path == oldPath) {
        path = newPath;
        found = true;
      }
    }
    if (!found)
      filesDB_sl.append(newPath);
    nameIndex_.Rebuild(filesDB_sl);
    if (lastSavedFn_ == oldPath)
      lastSavedFn_ = newPath;
    snapshot = filesDB_sl;
  }
  // Rewritten, not appended: an appended new name would leave the old one behind for the next start.
  try {
    SaveListUtf8(snapshot, FilesDbPath());
    return true;
  } catch (const FileError &) {
    return false;
  }
}

QStringList PicturesDb::FilesDbLines() const
{
  std::lock_guard lock(filesMutex_);
  return filesDB_sl;
}

int PicturesDb::FilesDbCount() const
{
  std::lock_guard lock(filesMutex_);
  return int(filesDB_sl.size());
}

QString PicturesDb::LastSavedFn() const
{
  std::lock_guard lock(filesMutex_);
  return lastSavedFn_;
}

QString PicturesDb::ImageIdOfFileName(const QString &fn)
{
  const QString name = QFileInfo(fn).fileName();
  const QStringList pieces = SplitText(name, u"_");
  return pieces.isEmpty() ? QString() : pieces.first();
}

} // namespace pictavo
