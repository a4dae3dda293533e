#pragma once
// Whole-buffer reads and writes on POSIX descriptors, for the few places that need flock'd
// descriptors and byte offsets rather than QFile.

#include <QByteArray>

namespace pictavo {

// Writes every byte, retrying short writes and EINTR; false on any other error.
bool WriteAllToFd(int fd, const QByteArray &bytes);

} // namespace pictavo
