#pragma once
// The program log: a UTF-16 little-endian file with the byte-order mark FF FE, one entry per line
// ("yyyy-mm-dd hh:nn:ss: message" and CR LF), plus optional lists that receive every entry.
//
// Safe from several threads at once: entries are serialised, and the file is opened, appended and
// closed for every entry (with an exclusive flock while writing), so other programs can read it and
// other processes can append to it. When the file cannot be created or opened (read-only file,
// missing folder), the entry is lost entirely: no list receives it either. The next entry tries again.
// Write never throws.

#include "support/thread_string_list.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

namespace pictavo {

class TLog {
public:
  // Receives each stamped entry (without CR LF). This is where an on-screen list box attaches: it
  // inserts the entry as its first item, and when it then holds more than 1000 items it clears itself
  // completely (so 1001 entries leave it empty, 1002 leave one). Called with the log's lock held:
  // it must not write to this log.
  using LineSink = std::function<void(const QString &line)>;

  // logFileName is a full path (the platform's ProgramLogFileName gives the program's own).
  explicit TLog(const QString &logFileName);
  TLog(const QString &logFileName, LineSink sink);
  // tstr receives every entry at its top; it is not owned and must outlive the log. Other threads
  // must not touch it while the log may write.
  TLog(const QString &logFileName, QStringList *tstr);
  // tsl receives every entry at its end (with CR LF while logging to the file); not owned.
  TLog(const QString &logFileName, TThreadStringList *tsl);

  void Write(const QString &s);

  QString logFileName() const { return logFileName_; }
  bool logToFile() const;
  void setLogToFile(bool on);

private:
  const QString logFileName_;
  LineSink sink_;
  QStringList *tstr_ = nullptr;
  TThreadStringList *tsl_ = nullptr;
  bool logtofile_ = true;
  mutable std::mutex mutex_;
};

} // namespace pictavo
