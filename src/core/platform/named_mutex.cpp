/*
 * Implements named mutexes as exclusive, non-blocking flock locks on lock files. A name is
 * normalised and percent-encoded into a file name in a lock folder. SetMutex keeps the open
 * descriptor in a MutexHandle, whose release or destruction closes it and so drops the lock.
 * MutexExists opens the same file read-only and only probes the lock.
 */
#include "platform/named_mutex.h"

#include "support/file_paths.h"
#include "support/user_messages.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pictavo {
namespace {

bool privateFolder(const QString &path)
{
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    return false;
  // lstat does not follow a symlink, so the folder must be a real directory, owned by this user,
  // with no group or other permission bits.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

int tryLock(int fd)
{
  int r;
  do {
    // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of blocking; a call cut short by a
    // signal (EINTR) is tried again.
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

} // namespace

QString NormaliseMutexName(const QString &name)
{
  QString n = name;
  if (!n.contains(QStringLiteral("Global\\")))
    n = QStringLiteral("Global\\") + n;
  n = n.toLower();
  n[0] = n[0].toUpper();
  return n;
}

QString MutexLockFolder()
{
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith(u'/')) {
    const QString folder = JoinPath(runtime, QStringLiteral("pictavo"));
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (privateFolder(folder))
      return WithSlash(folder);
  }
  const QString folder = TempFolder() + QStringLiteral("locks");
  ::mkdir(QFile::encodeName(folder).constData(), 0700);
  return WithSlash(folder);
}

QString MutexLockFile(const QString &name)
{
  const QByteArray utf8 = NormaliseMutexName(name).toUtf8();
  QString safe;
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    // A blank becomes "%20" and the backslash of "Global\" becomes "%5C"; "%" itself is encoded
    // too, which keeps the mapping one-to-one.
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
        u == '-')
      safe += QChar(u);
    else
      safe += u'%' + QString::number(u, 16).toUpper().rightJustified(2, u'0');
  }
  // A hashed name has no "%", while every encoded name carries the "%5C" of its backslash, so the
  // two kinds never collide.
  if (safe.size() > 200) // stays one-to-one through the hash, and under the name limit
    safe = QStringLiteral("Global-") +
           QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
  return MutexLockFolder() + safe + QStringLiteral(".lock");
}

MutexHandle::MutexHandle(MutexHandle &&other) noexcept : fd_(other.fd_), name_(std::move(other.name_))
{
  other.fd_ = -1;
}

MutexHandle &MutexHandle::operator=(MutexHandle &&other) noexcept
{
  if (this != &other) {
    release();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

MutexHandle::~MutexHandle() { release(); }

void MutexHandle::release()
{
  if (fd_ >= 0) {
    ::close(fd_); // closing the only description drops the flock
    fd_ = -1;
  }
}

bool MutexExists(const QString &name)
{
  const int fd = ::open(QFile::encodeName(MutexLockFile(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return false; // never created
  // Any other result counts as free; closing at once gives back a lock the probe itself took.
  const bool held = tryLock(fd) == EWOULDBLOCK;
  ::close(fd);
  return held;
}

MutexHandle SetMutex(const QString &name)
{
  const QString normalised = NormaliseMutexName(name);
  // Mode 0600 applies only when the file is created here.
  const int fd =
      ::open(QFile::encodeName(MutexLockFile(name)).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    ShowInfo(QString::fromLocal8Bit(std::strerror(errno)));
    return MutexHandle();
  }
  // A MutexExists probe holds the lock for an instant; a real holder keeps it. Look a few times.
  int err = 0;
  // At most five tries, with a 5 ms sleep after each one that finds the lock held.
  for (int attempt = 0; attempt < 5; ++attempt) {
    err = tryLock(fd);
    if (err != EWOULDBLOCK)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (err == 0)
    return MutexHandle(fd, normalised);
  ::close(fd);
  if (err == EWOULDBLOCK)
    ShowInfo(QStringLiteral("Mutex already created: ") + normalised);
  else
    ShowInfo(QString::fromLocal8Bit(std::strerror(err)));
  return MutexHandle();
}

void UnSetMutex(MutexHandle &handle)
{
  if (!handle.isValid()) {
    ShowInfo(QStringLiteral("UnSetMutex: Mutex handle=0"));
    return;
  }
  handle.release();
}

} // namespace pictavo
