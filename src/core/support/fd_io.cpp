/*
 * Writes whole buffers to POSIX descriptors and rolls a failed append back to its old size. It
 * also turns errno values into text and tests them for a full disk.
 */
#include "support/fd_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pictavo {

bool WriteAllToFd(int fd, const QByteArray &bytes, int *error)
{
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (error)
        *error = errno;
      return false;
    }
    // A short write advances past the bytes taken and asks again for the rest.
    p += n;
    left -= n;
  }
  return true;
}

bool AppendAllOrNothing(int fd, const QByteArray &bytes, qint64 sizeBefore, int *error)
{
  int failure = 0;
  if (WriteAllToFd(fd, bytes, &failure))
    return true;
  // Shrinking never needs room, and a file size limit never stops it.
  while (::ftruncate(fd, off_t(sizeBefore)) != 0 && errno == EINTR) {
  }
  // The caller gets the write's errno, not the truncation's.
  if (error)
    *error = failure;
  return false;
}

QString ErrorNumberText(int error)
{
  return QString::fromLocal8Bit(std::strerror(error));
}

bool IsDiskFullError(int error)
{
  return error == ENOSPC || error == EDQUOT;
}

} // namespace pictavo
