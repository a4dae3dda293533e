#include "support/line_appends.h"

#include "support/fd_io.h"
#include "support/stamps_numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

std::mutex &appendMutex()
{
  static std::mutex m;
  return m;
}


} // namespace

bool AppendToFile(const QString &path, const QByteArray &header, const QByteArray &data)
{
  const QByteArray native = QFile::encodeName(path);
  std::lock_guard lock(appendMutex());
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  bool ok = false;
  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      // Header and entry in one write: a reader never sees a mark without its line; and never half
      // an entry either, when the disk is full.
      ok = AppendAllOrNothing(fd, st.st_size == 0 ? header + data : data, qint64(st.st_size));
    }
  }
  ::close(fd); // also drops the flock
  return ok;
}

bool AppendBytesLine(const QString &path, const QByteArray &bytes)
{
  return AppendToFile(path, QByteArray(), bytes + "\r\n");
}

bool AppendLine(const QString &path, const QString &text)
{
  return AppendToFile(path, QByteArray("\xEF\xBB\xBF"), text.toUtf8() + "\r\n");
}

bool AppendStampedLineTo(const QString &path, const QString &text)
{
  const QString folder = QFileInfo(path).path();
  if (!folder.isEmpty())
    QDir().mkpath(folder);
  return AppendLine(path, FormatStamp(QDateTime::currentDateTime()) + QStringLiteral(": ") + text);
}

} // namespace pictavo
