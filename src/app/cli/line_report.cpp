/*
 * Turns a finished line's report, the run's totals and the live progress figures into the text and
 * JSON the pipeline commands print. Each function builds its result from its arguments alone. The
 * JSON ones give compact one-line objects, writing empty texts and a negative byte count as null.
 * ProgressLine puts its parts in a fixed order, always the counts and bytes, and adds the optional
 * parts only when their figures are there.
 */
#include "line_report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace pictavo::cli {

namespace {

QJsonValue textOrNull(const QString &text)
{
  return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Formats seconds as m:ss, or as h:mm:ss once an hour is reached; the minutes are padded to two
// digits only when hours lead. For example 95 gives "1:35" and 3725 gives "1:02:05".
QString clock(qint64 seconds)
{
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  const QString ms = QStringLiteral("%1:%2").arg(m, h ? 2 : 1, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
  return h ? QString::number(h) + u':' + ms : ms;
}

} // namespace

QString StatusName(LineReport::Status status)
{
  switch (status) {
  case LineReport::Status::Saved:
    return QStringLiteral("saved");
  case LineReport::Status::Exists:
    return QStringLiteral("exists");
  case LineReport::Status::Failed:
    return QStringLiteral("failed");
  case LineReport::Status::Skipped:
    return QStringLiteral("skipped");
  }
  return QString();
}

QByteArray LineReportJson(const LineReport &report)
{
  // The byte count is stored as a double because QJsonValue holds numbers as doubles; a negative
  // count, meaning no file, becomes null.
  const QJsonObject object{
      {"status", StatusName(report.status)},
      {"pageUrl", textOrNull(report.pageUrl)},
      {"file", textOrNull(report.file)},
      {"bytes", report.bytes < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(double(report.bytes))},
      {"key", textOrNull(report.key)},
      {"error", textOrNull(report.error)},
  };
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString LineReportText(const LineReport &report)
{
  switch (report.status) {
  case LineReport::Status::Saved:
    return QStringLiteral("saved ") + report.file;
  case LineReport::Status::Exists:
    return QStringLiteral("exists ") + report.file;
  case LineReport::Status::Failed: {
    QString text = QStringLiteral("failed: ") + report.pageUrl;
    if (!report.error.isEmpty())
      text += QStringLiteral(" (") + report.error + u')';
    return text;
  }
  case LineReport::Status::Skipped:
    return QStringLiteral("skipped, needs approval in the browser: ") + report.pageUrl;
  }
  return QString();
}

QByteArray SummaryJson(const RunTotals &totals, int exitStatus)
{
  const QJsonObject object{
      {"summary", true},
      {"saved", totals.saved},
      {"exists", totals.exists},
      {"failed", totals.failed},
      {"skipped", totals.skipped},
      {"bytes", double(totals.bytes)},
      {"interrupted", totals.interrupted},
      {"exitStatus", exitStatus},
  };
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Below 1024 the count is shown exactly. Above that it is divided by 1024 until it falls under
// 1024, or until TB is reached, and shown with one decimal. For example 5452595 bytes is divided
// twice, to 5.2, giving "5.2 MB".
QString ByteSize(qint64 bytes)
{
  if (bytes < 1024)
    return QString::number(bytes) + QStringLiteral(" B");
  const char *units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes);
  int unit = -1;
  // unit starts at -1, and since bytes is at least 1024 the loop runs at least once, so units is
  // never read at -1; sizes beyond TB stay in TB.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f', 1) + u' ' + QLatin1String(units[unit]);
}

QString ProgressLine(const ProgressFigures &f)
{
  QString line = QStringLiteral("%1/%2 pictures").arg(f.done).arg(f.total);
  // "page" takes an s for every count except exactly one.
  if (f.pagesLeft > 0)
    line += QStringLiteral("  +%1 page%2").arg(f.pagesLeft).arg(f.pagesLeft == 1 ? "" : "s");
  line += u"  "_qs + ByteSize(f.bytes);
  // The speed is the average over the whole run, shown only after a full second and once bytes
  // have come: 6 MB after 4 s reads "1.5 MB/s".
  if (f.seconds >= 1 && f.bytes > 0)
    line += u"  "_qs + ByteSize(qint64(double(f.bytes) / f.seconds)) + u"/s"_qs;
  if (!f.currentFile.isEmpty())
    line += u"  "_qs + f.currentFile;
  // Known only when no page left could still add pictures.
  if (f.pagesLeft == 0 && f.done > 0 && f.total > f.done && f.seconds > 0) {
    // The estimate assumes each remaining picture takes the average time so far. With 10 done in
    // 40 s out of 30, it is 4 s × 20 = 80 s, shown as "1:20 left"; the value is rounded up to
    // whole seconds.
    const double left = f.seconds / f.done * (f.total - f.done);
    line += u"  "_qs + clock(qint64(std::ceil(left))) + u" left"_qs;
  }
  if (!f.notice.isEmpty())
    line += u"  ("_qs + f.notice + u')';
  return line;
}

} // namespace pictavo::cli
