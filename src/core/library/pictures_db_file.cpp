#include "library/pictures_db_file.h"

#include "support/fd_io.h"
#include "support/retry_policy.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

// A path replaced this often while we wait for its lock is being fought over; give up then.
constexpr int kMaxReopen = 100;

DbFileState stateOf(const struct stat &st)
{
  DbFileState s;
  s.exists = true;
  s.device = quint64(st.st_dev);
  s.inode = quint64(st.st_ino);
  s.size = qint64(st.st_size);
  s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
  return s;
}

bool lockFd(int fd, int how)
{
  int r;
  do {
    r = ::flock(fd, how);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// Whether fd, locked, is still the file the path names.
bool stillAtPath(int fd, const QByteArray &native)
{
  struct stat byFd {};
  struct stat byPath {};
  if (::fstat(fd, &byFd) != 0 || ::stat(native.constData(), &byPath) != 0)
    return false;
  return byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino;
}

// Opens the path and takes the lock on the file that the path names once the lock is held.
// -1 on failure; errnoOut tells why the last open failed.
int openLocked(const QByteArray &native, int flags, int how, int &errnoOut)
{
  for (int i = 0; i < kMaxReopen; ++i) {
    const int fd = ::open(native.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
      errnoOut = errno;
      return -1;
    }
    if (!lockFd(fd, how)) {
      errnoOut = errno;
      ::close(fd);
      return -1;
    }
    if (stillAtPath(fd, native))
      return fd;
    ::close(fd); // replaced (or removed) while we waited: take the file that is there now
  }
  errnoOut = EAGAIN;
  return -1;
}

bool readRange(int fd, qint64 offset, qint64 end, QByteArray &out)
{
  out.clear();
  if (end <= offset)
    return true;
  out.resize(end - offset);
  qint64 done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, size_t(out.size() - done), off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      break;
    done += n;
  }
  out.resize(done);
  return true;
}


bool fdState(int fd, DbFileState &out)
{
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return false;
  out = stateOf(st);
  return true;
}

} // namespace

DbFileState StatDbFile(const QString &path)
{
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return DbFileState();
  return stateOf(st);
}

std::optional<DbFileRead> ReadDbFile(const QString &path, qint64 offset)
{
  const QByteArray native = QFile::encodeName(path);
  const RetryPolicy policy = CurrentRetryPolicy();
  std::optional<DbFileRead> result;
  bool missing = false;
  RetryAttempts(policy.attempts, policy.listPause, [&] {
    int err = 0;
    const int fd = openLocked(native, O_RDONLY, LOCK_SH, err);
    if (fd < 0) {
      missing = (err == ENOENT);
      return missing; // nobody holds a missing file: no point in waiting for it
    }
    DbFileRead read;
    const bool ok = fdState(fd, read.state) && readRange(fd, offset, read.state.size, read.bytes);
    ::close(fd);
    if (ok)
      result = std::move(read);
    return ok;
  });
  return missing ? std::nullopt : result;
}

DbFileAppend AppendDbLine(const QString &path, const QByteArray &line, const QByteArray &header)
{
  DbFileAppend result;
  const QByteArray native = QFile::encodeName(path);
  int err = 0;
  const int fd = openLocked(native, O_RDWR | O_CREAT | O_APPEND, LOCK_EX, err);
  if (fd < 0) {
    result.error = err;
    return result;
  }
  if (fdState(fd, result.before)) {
    QByteArray out;
    if (result.before.size == 0) {
      out = header;
    } else {
      // A last line without its line break (a file edited by hand) must not swallow ours. A file of
      // nothing but the byte-order mark has no last line.
      QByteArray tail;
      const qint64 from = qMax<qint64>(0, result.before.size - 3);
      if (readRange(fd, from, result.before.size, tail) && !tail.endsWith('\n') &&
          !(result.before.size == 3 && tail == "\xEF\xBB\xBF"))
        out = "\r\n";
    }
    out += line;
    out += "\r\n";
    result.ok = AppendAllOrNothing(fd, out, result.before.size, &result.error) && fdState(fd, result.after);
  }
  ::close(fd); // drops the lock
  return result;
}

bool RewriteDbFileLocked(const QString &path, const std::function<bool(const DbFileRead &current)> &rewrite)
{
  const QByteArray native = QFile::encodeName(path);
  int err = 0;
  // Read access is enough for the lock; the new content goes to a new file renamed over this one.
  const int fd = openLocked(native, O_RDONLY, LOCK_EX, err);
  if (fd < 0)
    return false;
  DbFileRead current;
  bool ok = fdState(fd, current.state) && readRange(fd, 0, current.state.size, current.bytes);
  if (ok)
    ok = rewrite(current);
  ::close(fd);
  return ok;
}

} // namespace pictavo
