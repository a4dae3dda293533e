/*
 * Lists file names in a folder through one filter, fileEntries, which drops folders, dot names and
 * names not matching the wildcard mask. ListFiles keeps the file system's order, ListFilesByDate
 * sorts by modification time and ListFilesDeep adds subfolders recursively.
 */
#include "support/file_listing.h"

#include "support/file_paths.h"
#include "support/text_search.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace pictavo {
namespace {

QRegularExpression maskPattern(const QString &mask)
{
  // An empty regular expression stands for no mask, and fileEntries then keeps every file.
  if (mask.isEmpty() || mask == u"*.*" || mask == u"*")
    return QRegularExpression();
  // The wildcard becomes a pattern anchored to the whole name, ignoring case, so "*.jpg" does not
  // match "a.jpg.txt".
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                            QRegularExpression::CaseInsensitiveOption);
}

QFileInfoList fileEntries(const QString &folder, const QString &mask)
{
  const QRegularExpression pattern = maskPattern(mask);
  QFileInfoList out;
  // Hidden and System widen Qt's filter; dot names are then dropped explicitly below.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    if (info.fileName().startsWith(u'.'))
      continue;
    if (pattern.isValid() && !pattern.pattern().isEmpty() && !pattern.match(info.fileName()).hasMatch())
      continue;
    out.append(info);
  }
  return out;
}

} // namespace

QStringList ListFiles(const QString &folder, const QString &mask)
{
  QStringList names;
  for (const QFileInfo &info : fileEntries(folder, mask))
    names.append(info.fileName());
  return names;
}

QStringList ListFilesByDate(const QString &folder, const QString &mask)
{
  QFileInfoList entries = fileEntries(folder, mask);
  std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
    const QDateTime ta = a.lastModified().toUTC();
    const QDateTime tb = b.lastModified().toUTC();
    // Comparing in UTC and breaking ties by path gives one fixed order for files written in the
    // same instant.
    if (ta != tb)
      return ta < tb;
    return CompareNoCase(a.filePath(), b.filePath()) < 0;
  });
  QStringList names;
  for (const QFileInfo &info : entries)
    names.append(info.fileName());
  return names;
}

QStringList ListFilesDeep(const QString &folder, const QString &mask)
{
  QStringList names = ListFiles(folder, mask);
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    const QString name = info.fileName();
    // Symbolic links are not followed, so a link back to a parent cannot recurse forever.
    if (name.startsWith(u'.') || name == u"thumbs" || info.isSymLink())
      continue;
    // Nested names carry each level's folder, as in "a/b/x.jpg".
    for (const QString &sub : ListFilesDeep(info.filePath(), mask))
      names.append(name + u'/' + sub);
  }
  return names;
}

} // namespace pictavo
