#pragma once
// Appending whole lines to files that several threads and processes write at once.
// Each append opens, writes and closes the file, so others can read it meanwhile. Appends are
// serialised by a process-wide lock and, against other processes, by an exclusive flock on the
// file, and each entry goes out in one write: two writers never interleave inside a line, and the
// byte-order mark of a new file is written exactly once. An entry the disk takes only part of (full,
// or past the file size limit) is cut off again: a file never ends in half an entry.
// Every function returns whether the entry was written; none throws.

#include <QByteArray>
#include <QString>

namespace pictavo {

// Appends data; when the file is new (or empty) header goes first. Creates the file, not its folder.
bool AppendToFile(const QString &path, const QByteArray &header, const QByteArray &data);
// Appends the bytes unchanged and CR LF.
bool AppendBytesLine(const QString &path, const QByteArray &bytes);
// A new file gets the UTF-8 byte-order mark first; then the text's UTF-8 bytes and CR LF.
bool AppendLine(const QString &path, const QString &text);
// Creates the file's folder, then AppendLine of FormatStamp(now) + ": " + text.
// (The platform's AppendStampedLine also places bare names in the data folder.)
bool AppendStampedLineTo(const QString &path, const QString &text);

} // namespace pictavo
