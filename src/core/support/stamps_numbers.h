#pragma once
// The program's fixed date-time stamps (independent of the user's locale), number formatting
// and the diagnostic stopwatches.

#include <QDateTime>
#include <QString>
#include <optional>

namespace pictavo {

QString FormatStamp(const QDateTime &t);   // 2010-05-06 14:03:09
QString FormatStampMs(const QDateTime &t); // 2010-05-06 14:03:09.250
// Accepts "yyyy-mm-dd hh:nn:ss[.zzz]", with "T" allowed in place of the blank.
// Callers use the zero date on failure.
std::optional<QDateTime> ParseStamp(const QString &text);
// yyyymmdd_hhnnss_zzz, as used in file names.
QString FileNameStamp(const QDateTime &t);

QString FormatNumber(int decimals, double value);
QString FormatCount(qint64 value);
QString FormatThousands(double value);
QString FormatKB(qint64 bytes);
QString FloatToFixed(int decimals, double value);
double ToFloatOrZero(const QString &text);

float SecondsBetween(const QDateTime &a, const QDateTime &b);
// Within 2 s, or about one hour apart (file systems that store local time across a DST change).
bool SameFileTime(const QDateTime &a, const QDateTime &b);

void StartStopwatch(int slot);
qint64 StopwatchMs(int slot);
QString StopwatchText(int slot);

} // namespace pictavo
