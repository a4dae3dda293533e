/*
 * Searches a files list for paths that contain a typed text, in two passes: a timed walk keeps
 * every path holding the lower-cased text that exists on disk, then a second pass keeps only strip
 * picture kinds, checks existence again and stops at the strip limit. The database overload runs
 * the same search over the database's files-list snapshot.
 */
#include "library/library_search.h"

#include "library/pictures_db.h"
#include "support/text_search.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace pictavo {

QString StripFullMessage()
{
  return QStringLiteral("cannot Add more than %1 frames").arg(kSearchStripLimit);
}

bool IsStripPictureFile(const QString &path)
{
  const int dot = path.lastIndexOf(u'.');
  // A dot inside a folder name, as in "/p/a.b/file", has a slash after it and so is no extension.
  if (dot < 0 || path.indexOf(u'/', dot) >= 0)
    return false;
  const QString ext = LowerAscii(QStringView(path).mid(dot));
  return ext == u".bmp" || ext == u".jpg" || ext == u".png" || ext == u".ico";
}

LibrarySearchResult SearchLibrary(const QStringList &files, const QString &text)
{
  LibrarySearchResult result;
  if (Trim(text).isEmpty())
    return result;
  const QString needle = LowerAscii(text);

  QElapsedTimer watch;
  watch.start();
  QStringList found;
  for (const QString &path : files) {
    if (LowerAscii(path).contains(needle) && QFileInfo::exists(path))
      found.append(path);
  }
  result.walkMs = watch.elapsed();
  if (result.walkMs > kSlowSearchMs)
    result.slowNotice = QStringLiteral("GetDirectoryFiles 4: %1 ms").arg(result.walkMs);

  for (const QString &path : std::as_const(found)) {
    // The existence is checked again: a file may have gone while the walk ran over a large list.
    if (!IsStripPictureFile(path) || !QFileInfo::exists(path))
      continue;
    // This is checked before appending, so limitReached is set only when a 501st matching picture
    // exists, not when exactly 500 match.
    if (result.paths.size() >= kSearchStripLimit) {
      result.limitReached = true;
      break;
    }
    result.paths.append(path);
  }
  return result;
}

LibrarySearchResult SearchLibrary(const PicturesDb &db, const QString &text)
{
  return SearchLibrary(db.FilesDbLines(), text);
}

} // namespace pictavo
