/*
 * Finds a marker in a file's raw bytes by reading 1 MiB chunks into a window and searching it for
 * a prefix. The NUL-terminated value after the prefix, at most 64 bytes, must pass a validator.
 * Each window's tail is carried into the next, so a marker split between chunks is still found.
 */
#include "support/file_markers.h"

#include <QFile>
#include <QRegularExpression>
#include <cstring>

namespace pictavo {
namespace {

constexpr qint64 kChunk = 1 << 20;
constexpr int kMaxValue = 64;

bool validVersion(const QString &value)
{
  static const QRegularExpression re(QStringLiteral("^\\d{1,5}\\.\\d{1,5}\\.\\d{1,5}\\.\\d{1,9}$"));
  return re.match(value).hasMatch();
}

bool validStamp(const QString &value)
{
  // The Z suffix is required, so only UTC stamps are accepted.
  return QDateTime::fromString(value, Qt::ISODate).isValid() && value.endsWith(u'Z');
}

} // namespace

QString FindFileMarker(const QString &path, const char *prefix, bool (*valid)(const QString &))
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  const QByteArray needle(prefix);
  // The carried tail is long enough to hold a prefix plus a full-length value.
  const qint64 overlap = needle.size() + kMaxValue;
  QByteArray window;
  while (true) {
    const QByteArray chunk = f.read(kChunk);
    if (chunk.isEmpty())
      break;
    window += chunk;
    const bool atEnd = f.atEnd();
    qsizetype from = 0;
    while (true) {
      const qsizetype at = window.indexOf(needle, from);
      if (at < 0)
        break;
      const qsizetype valueStart = at + needle.size();
      const qsizetype nul = window.indexOf('\0', valueStart);
      // Breaking here leaves the prefix within the last overlap bytes, so the next round finds it
      // again with more data.
      if (nul < 0 && !atEnd && window.size() - valueStart < kMaxValue)
        break; // value continues in the next chunk; the overlap keeps it
      const qsizetype end = nul < 0 ? window.size() : nul;
      if (end - valueStart <= kMaxValue) {
        const QString value = QString::fromLatin1(window.mid(valueStart, end - valueStart));
        if (valid(value))
          return value;
      }
      // Moving on by one byte lets a later occurrence be tried when this one's value is invalid or
      // too long.
      from = at + 1;
    }
    if (atEnd)
      break;
    window = window.right(overlap);
  }
  return QString();
}

QString FileVersionText(const QString &path)
{
  const QString value = FindFileMarker(path, kVersionMarkerPrefix, validVersion);
  if (value.isEmpty())
    return QStringLiteral("debug build:0");
  const QStringList parts = value.split(u'.');
  return parts[0] + u'.' + parts[1] + u'.' + parts[2] + QStringLiteral(" build:") + parts[3];
}

QDateTime ExeLinkDate(const QString &path)
{
  const QString value = FindFileMarker(path, kBuildTimeMarkerPrefix, validStamp);
  if (value.isEmpty())
    return QDateTime();
  return QDateTime::fromString(value, Qt::ISODate).toUTC();
}

} // namespace pictavo
