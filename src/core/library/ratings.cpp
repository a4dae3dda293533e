/*
 * Keeps star ratings in a text file of key=value lines. ReadRating loads the lines, takes the
 * first key that matches ignoring case, and returns 0 for anything unparsable or out of range.
 * WriteRating validates its input, then takes the process-wide mutex and the lock file, and only
 * then loads the file, replaces or appends the line and rewrites it whole. Loading under the lock
 * keeps a concurrent writer's change from being overwritten.
 */
#include "library/ratings.h"

#include "library/pictures_db.h"
#include "support/file_error.h"
#include "support/text_files.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>
#include <optional>

namespace pictavo {

namespace {

// Serialises the writers of this process; QLockFile alone is per object, not per thread.
std::mutex &writeMutex()
{
  static std::mutex m;
  return m;
}

bool validKey(const QString &key)
{
  // A "=" in a key would end its name part early on the next read, and a line break would split
  // the line in two.
  return !key.isEmpty() && !key.contains(u'=') && !key.contains(u'\r') && !key.contains(u'\n');
}

std::optional<QStringList> loadLines(const QString &path)
{
  const std::optional<QString> text = TryReadTextFile(path);
  if (!text)
    return std::nullopt;
  // Accepts any of the three line-break forms; removeAll also drops blank lines.
  QStringList lines = text->split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  lines.removeAll(QString());
  return lines;
}

// The index of the first line whose name part equals key ignoring case; -1 when none.
int indexOfKey(const QStringList &lines, const QString &key)
{
  for (int i = 0; i < lines.size(); ++i) {
    const int eq = lines[i].indexOf(u'=');
    // Only the part before the first "=" is compared, and lines without "=" are skipped; with
    // duplicate keys only the first is read or rewritten.
    if (eq >= 0 && QStringView(lines[i]).left(eq).compare(key, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

} // namespace

QString RatingsDbPath(const QString &dataFolder)
{
  return QDir(dataFolder).filePath(QString::fromUtf16(kRatingsDbFile));
}

int ReadRating(const QString &dataFolder, const QString &imageIdX)
{
  const QString path = RatingsDbPath(dataFolder);
  if (!validKey(imageIdX) || !QFileInfo::exists(path))
    return 0;
  const std::optional<QStringList> lines = loadLines(path);
  if (!lines)
    return 0;
  const int i = indexOfKey(*lines, imageIdX);
  if (i < 0)
    return 0;
  bool ok = false;
  // The value after the first "=" is trimmed: "123_abc= 4 " gives 4, while "4.5" fails toInt and
  // gives 0.
  const int n = QStringView((*lines)[i]).mid((*lines)[i].indexOf(u'=') + 1).trimmed().toInt(&ok);
  return ok && n >= kMinRating && n <= kMaxRating ? n : 0;
}

bool WriteRating(const QString &dataFolder, const QString &imageIdX, int n)
{
  if (n < kMinRating || n > kMaxRating || !validKey(imageIdX))
    return false;
  const QString path = RatingsDbPath(dataFolder);

  std::lock_guard<std::mutex> guard(writeMutex());
  if (!EnsureFile(path))
    return false;
  QLockFile lock(path + QStringLiteral(".lock"));
  // A lock older than 30 s counts as stale; tryLock waits up to 10 s, then returns false with
  // nothing written.
  lock.setStaleLockTime(30000);
  if (!lock.tryLock(10000))
    return false;

  std::optional<QStringList> lines = loadLines(path);
  if (!lines)
    return false;
  // The caller's casing of the key replaces the stored one.
  const QString line = imageIdX + u'=' + QString::number(n);
  const int i = indexOfKey(*lines, imageIdX);
  if (i >= 0)
    (*lines)[i] = line;
  else
    lines->append(line);
  try {
    // Joined with CRLF and no final line break.
    WriteTextFile(path, lines->join(QStringLiteral("\r\n")));
  } catch (const FileError &) {
    return false;
  }
  return true;
}

} // namespace pictavo
