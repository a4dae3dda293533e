#pragma once
// Whole-buffer reads and writes on POSIX descriptors, for the few places that need flock'd
// descriptors and byte offsets rather than QFile.

#include <QByteArray>
#include <QString>

namespace pictavo {

// Writes every byte, retrying short writes and EINTR; false on any other error, with its errno in
// *error when given.
bool WriteAllToFd(int fd, const QByteArray &bytes, int *error = nullptr);

// Appends bytes to the end of an append-mode file whose size was sizeBefore (the caller holds the
// file's lock), all or nothing: when the disk takes only part of them (full, or past the file size
// limit), the file is cut back to sizeBefore, so no half line is left for the next append to carry
// on. False with the errno in *error when given.
bool AppendAllOrNothing(int fd, const QByteArray &bytes, qint64 sizeBefore, int *error = nullptr);

// The system's text for an errno ("No space left on device").
QString ErrorNumberText(int error);

// Whether an errno says the volume (or the user's share of it) takes no more.
bool IsDiskFullError(int error);

} // namespace pictavo
