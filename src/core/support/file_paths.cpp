/*
 * String-level path helpers with "/" as separator, plus lstat checks for unique names and for the
 * private temporary folder. LimitPathLength first applies LimitNameBytes to every component, then
 * shortens the last component's base. safeCut keeps every cut on a character boundary. TempFolder
 * shares a process-wide fallback folder guarded by a mutex.
 */
#include "support/file_paths.h"

#include "support/text_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

// Length of the longest prefix of text not longer than maxUnits that does not split a surrogate pair.
qsizetype safeCut(QStringView text, qsizetype maxUnits)
{
  if (maxUnits >= text.size())
    return text.size();
  if (maxUnits <= 0)
    return 0;
  // For "a😀" (three UTF-16 units) and maxUnits 2, unit 1 is a high and unit 2 a low surrogate, so
  // the cut falls at 1.
  if (text[maxUnits - 1].isHighSurrogate() && text[maxUnits].isLowSurrogate())
    return maxUnits - 1;
  return maxUnits;
}

bool entryExists(const QString &path)
{
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A real folder (lstat, so not a link) owned by this user, with no group or other permission bits.
bool isPrivateFolder(const QString &path)
{
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString JoinPath(const QString &folder, const QString &name)
{
  if (folder.isEmpty() || folder.endsWith(u'/'))
    return folder + name;
  return folder + u'/' + name;
}

QString JoinPath3(const QString &folder, const QString &sub, const QString &name)
{
  return JoinPath(JoinPath(folder, sub), name);
}

QString WithSlash(const QString &path)
{
  if (path.isEmpty() || path.endsWith(u'/'))
    return path;
  return path + u'/';
}

QString WithoutSlash(const QString &path)
{
  return path.endsWith(u'/') ? path.left(path.size() - 1) : path;
}

QString ParentFolder(const QString &path)
{
  const QString p = WithoutSlash(path);
  const qsizetype slash = p.lastIndexOf(u'/');
  if (slash > 0)
    return p.left(slash + 1);
  // Without an inner slash the original path comes back, trailing slash included: 'a/' -> 'a/'.
  return path;
}

QString FileExtension(const QString &path)
{
  const qsizetype slash = path.lastIndexOf(u'/');
  const qsizetype dot = path.lastIndexOf(u'.');
  // The dot must follow the last slash, so 'a.b/c' has no extension; lastIndexOf gives -1 when
  // absent, so 'x.jpg' works without a folder. '.hidden' is wholly extension.
  return dot > slash ? path.mid(dot) : QString();
}

QString UniqueFileName(const QString &path)
{
  if (!entryExists(path))
    return path;
  const QString ext = FileExtension(path);
  const QString base = path.left(path.size() - ext.size());
  // Counters run from 1 to 9,999,999; when every one is taken, the existing path itself is
  // returned.
  for (int n = 1; n < 10'000'000; ++n) {
    const QString candidate = base + u'_' + PadZeros(QString::number(n), 5) + ext;
    if (!entryExists(candidate))
      return candidate;
  }
  return path;
}

QString LimitNameBytes(const QString &name, int maxBytes)
{
  if (name.toUtf8().size() <= maxBytes)
    return name;
  QString ext = FileExtension(name);
  // With maxBytes 255, an extension of 127 bytes or more is dropped from the budget and cut with
  // the rest.
  if (ext.toUtf8().size() >= maxBytes / 2)
    ext.clear(); // an "extension" that long is no extension: cut the whole name
  QString base = name.left(name.size() - ext.size());
  const int budget = maxBytes - int(ext.toUtf8().size());
  // Drop whole characters from the end until the bytes fit.
  while (!base.isEmpty() && base.toUtf8().size() > budget)
    base.truncate(safeCut(base, base.size() - 1));
  return base + ext;
}

QString LimitPathLength(const QString &path)
{
  QStringList parts = path.split(u'/');
  for (QString &part : parts)
    part = LimitNameBytes(part);
  QString out = parts.join(u'/');
  // Counts UTF-16 units, not bytes.
  if (out.size() <= 257)
    return out;
  const qsizetype slash = out.lastIndexOf(u'/');
  const QString folder = out.left(slash + 1);
  QString name = out.mid(slash + 1);
  QString ext = FileExtension(name);
  QString base = name.left(name.size() - ext.size());
  // With a 200-unit folder part and ".jpg", room is 54, so the base keeps 54 units and the result
  // has 258.
  const qsizetype room = 258 - folder.size() - ext.size();
  // At least one character of the base survives; the folders are never cut.
  base.truncate(std::max<qsizetype>(safeCut(base, room), std::min<qsizetype>(base.size(), 1)));
  return folder + base + ext;
}

QString TempFolder()
{
  static std::mutex fallbackMutex;
  static QString fallback;
  const QString preferred =
      WithSlash(QDir::tempPath()) + QStringLiteral("pictavo-") + QString::number(::getuid());
  ::mkdir(QFile::encodeName(preferred).constData(), 0700);
  if (isPrivateFolder(preferred))
    return WithSlash(preferred);
  std::lock_guard lock(fallbackMutex);
  // The fallback is reused while it stays private; otherwise mkdtemp makes a new one with mode
  // 0700.
  if (fallback.isEmpty() || !isPrivateFolder(fallback)) {
    QByteArray pattern = QFile::encodeName(preferred) + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
      fallback = QFile::decodeName(pattern);
  }
  return WithSlash(fallback);
}

QString TempPath(const QString &name)
{
  // Treated as a path already, not a bare name.
  if (name.contains(u':') || name.contains(u'/'))
    return name;
  return JoinPath(TempFolder(), name);
}

} // namespace pictavo
