#pragma once
// The pictures file "pd_images.db" as several instances share it: reads, appends and the repair's
// rewrite, each under a flock of the file, so a reader never sees half an append and an appender
// never writes into a file that a repair has just replaced.
//
// The repair replaces the file by renaming a new one over it (a crash never leaves it half written).
// An appender that opened the old file before the rename would then write into a file nobody reads;
// so every locked operation checks, once it holds the lock, that the path still names the file it
// opened, and opens it again when not.
//
// The state of the file (which file, how long, when last written) is what an instance compares to
// learn whether another one changed it, without reading it.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace pictavo {

struct DbFileState {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 mtimeNs = 0; // last-write time, nanoseconds since the epoch

  bool sameFile(const DbFileState &o) const
  {
    return exists && o.exists && device == o.device && inode == o.inode;
  }
  bool operator==(const DbFileState &o) const = default;
};

// The state of the file now, without opening it.
DbFileState StatDbFile(const QString &path);

struct DbFileRead {
  QByteArray bytes;  // from the requested offset to the end
  DbFileState state; // of the file as it was read
};

// The bytes from offset on, read under a shared lock. std::nullopt when the file does not exist or
// cannot be read; open failures other than a missing file are retried by the list pauses of the retry
// policy (another program may hold the file).
std::optional<DbFileRead> ReadDbFile(const QString &path, qint64 offset = 0);

struct DbFileAppend {
  bool ok = false;
  DbFileState before; // the file just before this append (exists false when this append created it)
  DbFileState after;  // the file just after it
  int error = 0;      // errno of a failed open or write
};

// Appends line + CR LF in one write under an exclusive lock. A file that is created by this append
// (or is empty) gets header first. When the file does not end in a line break (edited by hand), one
// CR LF goes first, so the new line never joins the last one. Creates the file, not its folder.
// All or nothing: a write the disk takes only part of (full, or past the file size limit) is cut
// off again, so the file stays as it was.
DbFileAppend AppendDbLine(const QString &path, const QByteArray &line,
                          const QByteArray &header = QByteArray());

// Holds the exclusive lock while rewrite runs: rewrite gets the whole file and may replace it (by a
// rename over it); appenders of every instance wait meanwhile and then go to the new file.
// Returns false when the file does not exist or cannot be opened or read; otherwise what rewrite
// returned.
bool RewriteDbFileLocked(const QString &path, const std::function<bool(const DbFileRead &current)> &rewrite);

} // namespace pictavo
