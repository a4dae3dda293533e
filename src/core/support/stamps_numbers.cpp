/*
 * Formats and parses the fixed stamps through the C locale and formats numbers through the user's
 * locale. Also compares file times and keeps sixteen stopwatch slots for timing.
 */
#include "support/stamps_numbers.h"

#include <QLocale>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>

namespace pictavo {

namespace {
// The slots are atomic, so any thread may start or read one. They start at zero, so reading a slot
// that was never started gives the time since the steady clock's epoch.
std::array<std::atomic<qint64>, 16> stopwatchStarts{};

qint64 steadyNowMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

QString FormatStamp(const QDateTime &t)
{
  return QLocale::c().toString(t, u"yyyy-MM-dd HH:mm:ss");
}

QString FormatStampMs(const QDateTime &t)
{
  return QLocale::c().toString(t, u"yyyy-MM-dd HH:mm:ss.zzz");
}

QString FileNameStamp(const QDateTime &t)
{
  return QLocale::c().toString(t, u"yyyyMMdd_HHmmss_zzz");
}

std::optional<QDateTime> ParseStamp(const QString &text)
{
  QString t = text;
  t.replace(u'T', u' ');
  // The form with milliseconds is tried first. '2010-05-06T14:03:09' becomes '2010-05-06 14:03:09'
  // and matches the second form.
  for (const auto format : {u"yyyy-MM-dd HH:mm:ss.zzz", u"yyyy-MM-dd HH:mm:ss"}) {
    const QDateTime d = QLocale::c().toDateTime(t, QString::fromUtf16(format));
    if (d.isValid())
      return d;
  }
  return std::nullopt;
}

QString FormatNumber(int decimals, double value)
{
  return QLocale().toString(value, 'f', decimals);
}

QString FormatCount(qint64 value) { return FormatNumber(0, double(value)); }

QString FormatThousands(double value)
{
  // With no decimals, a '.' can only be the locale's group separator, so 1234 in a locale that
  // writes 1.234 gives 1,234.
  return FormatNumber(0, value).replace(u'.', u',');
}

QString FormatKB(qint64 bytes)
{
  // 1536 bytes is 1.5 KB, which rounds to 2KB.
  return FormatNumber(0, std::round(double(bytes) / 1024.0)) + QStringLiteral("KB");
}

QString FloatToFixed(int decimals, double value) { return QString::number(value, 'f', decimals); }

double ToFloatOrZero(const QString &text)
{
  bool ok = false;
  const double v = QLocale::c().toDouble(text.trimmed(), &ok);
  return (ok && std::isfinite(v)) ? v : 0.0;
}

float SecondsBetween(const QDateTime &a, const QDateTime &b)
{
  return float(std::llabs(a.msecsTo(b))) / 1000.0f;
}

bool SameFileTime(const QDateTime &a, const QDateTime &b)
{
  const float s = SecondsBetween(a, b);
  // Stamps 3600.5 s apart still count as the same time.
  return s < 2.0f || (s > 3598.0f && s < 3602.0f);
}

void StartStopwatch(int slot)
{
  if (slot >= 0 && slot < int(stopwatchStarts.size()))
    stopwatchStarts[slot] = steadyNowMs();
}

qint64 StopwatchMs(int slot)
{
  if (slot < 0 || slot >= int(stopwatchStarts.size()))
    return 0;
  return steadyNowMs() - stopwatchStarts[slot];
}

QString StopwatchText(int slot) { return QString::number(StopwatchMs(slot)) + QStringLiteral(" ms"); }

} // namespace pictavo
