/*
 * Stamps each entry to the second, appends it to the file as a UTF-16LE line, and passes it to at
 * most one receiver, because each constructor attaches only one. A single mutex serialises Write
 * and the file flag, so a receiver sees entries in the order they reached the file.
 */
#include "support/log.h"

#include "support/line_appends.h"
#include "support/stamps_numbers.h"

#include <QDateTime>

namespace pictavo {
namespace {

// Each UTF-16 code unit is written low byte first, so 'A' (0x0041) gives 41 00. A character
// outside the BMP goes out as its two surrogate units.
QByteArray utf16le(const QString &text)
{
  QByteArray out;
  out.reserve(text.size() * 2);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  }
  return out;
}

} // namespace

TLog::TLog(const QString &logFileName) : logFileName_(logFileName) {}

TLog::TLog(const QString &logFileName, LineSink sink) : logFileName_(logFileName), sink_(std::move(sink)) {}

TLog::TLog(const QString &logFileName, QStringList *tstr) : logFileName_(logFileName), tstr_(tstr) {}

TLog::TLog(const QString &logFileName, TThreadStringList *tsl) : logFileName_(logFileName), tsl_(tsl) {}

bool TLog::logToFile() const
{
  std::lock_guard lock(mutex_);
  return logtofile_;
}

void TLog::setLogToFile(bool on)
{
  std::lock_guard lock(mutex_);
  logtofile_ = on;
}

void TLog::Write(const QString &s)
{
  try {
    std::lock_guard lock(mutex_);
    const QString line = FormatStamp(QDateTime::currentDateTime()) + QStringLiteral(": ") + s;
    // The file goes first: an entry the file refuses reaches no list either.
    if (logtofile_ && !AppendToFile(logFileName_, QByteArray("\xFF\xFE", 2), utf16le(line + QStringLiteral("\r\n"))))
      return;
    if (sink_)
      sink_(line);
    if (tstr_)
      tstr_->prepend(line);
    if (tsl_)
      tsl_->Add(logtofile_ ? line + QStringLiteral("\r\n") : line);
  } catch (...) {
    // Logging never fails its caller.
  }
}

} // namespace pictavo
