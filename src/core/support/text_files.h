#pragma once
// Whole-file reads and writes in the program's encodings.
// Written text files are UTF-8 with the byte-order mark EF BB BF and CR LF after every line.
// Reading honours a UTF-8 or UTF-16 byte-order mark; without one the bytes are UTF-8 when they are
// valid UTF-8, else Latin-1.
// Whole-file writes are atomic (a temporary file beside the target, renamed over it): the target
// holds either its old or its new content, never a half-written one, and is never deleted first.
//
// Errors: functions returning bool report failure by value. ReadBytesFile, ReadTextFile,
// ReadFromFileW_s_5x, WriteBytesFile and WriteTextFile throw FileError (support/file_error.h).
// TryReadTextFile is the non-throwing form of ReadTextFile.

#include "support/replacing_file.h"

#include <QByteArray>
#include <QBuffer>
#include <QIODevice>

#include <QString>
#include <memory>
#include <optional>

namespace pictavo {

QString DecodeText(const QByteArray &bytes);
// UTF-8 bytes from inside a text (what follows its byte-order mark, or lines appended to it): the
// bytes EF BB BF at their start are the character U+FEFF, not a mark to drop, and a character cut
// off at the end reads as U+FFFD.
QString DecodeUtf8Part(QByteArrayView bytes);
// The UTF-8 byte-order mark followed by the UTF-8 bytes of text (as it is: no line ends added).
QByteArray EncodeTextFile(const QString &text);

// Creates the folders and an empty file when the file is missing; true when it exists afterwards.
bool EnsureFile(const QString &path);
// Creates the folders and replaces the file atomically; empty bytes give an empty file.
void WriteBytesFile(const QString &path, const QByteArray &bytes, FileSync sync = FileSync::ToDisk);
// The text's lines (split at CR LF, LF or CR), each followed by CR LF, as a UTF-8 file with BOM.
void WriteTextFile(const QString &path, const QString &text, FileSync sync = FileSync::ToDisk);

QByteArray ReadBytesFile(const QString &path);
// The whole file decoded and trimmed (see Trim in support/text_search.h).
QString ReadTextFile(const QString &path);
std::optional<QString> TryReadTextFile(const QString &path);
// ReadTextFile retried by the read pauses of the retry policy; then throws
// FileError("ReadFromFileW_s_5x failed: " + path).
QString ReadFromFileW_s_5x(const QString &path);

// The whole content of a stream from its start (a sequential device: what is left of it).
QByteArray StreamToBytes(QIODevice &stream);
// A new open memory stream holding the bytes, positioned at 0.
std::unique_ptr<QBuffer> BytesToStream(const QByteArray &bytes);

} // namespace pictavo
