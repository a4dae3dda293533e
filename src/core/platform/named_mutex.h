#pragma once
// Named system-wide mutexes between our processes (the single instance, the settings panel, the
// session slots). Each name is an exclusive flock on a lock file in $XDG_RUNTIME_DIR/pictavo/ (or in
// the private temporary folder). A mutex "exists" while some open file description holds the lock -
// in this or another process; the kernel drops it when its holder exits, even after a crash.
// The lock files themselves stay: removing one could split a waiting and a new holder.

#include <QString>

namespace pictavo {

// "Global\" in front unless the name already contains it; then lower case with a capital first
// letter: 'flickrsession_3' -> 'Global\flickrsession_3', 'Global\ABC' -> 'Global\abc'.
QString NormaliseMutexName(const QString &name);
// The lock folder (created with mode 0700) and a lock file name that is safe and one-to-one:
// every character outside A-Z a-z 0-9 . _ - is written as %XX of its UTF-8 bytes.
QString MutexLockFolder();
QString MutexLockFile(const QString &name);

// The held mutex. Move-only; destroying it releases the mutex (keep it alive for as long as the
// mutex must exist, e.g. the instance mutex for the life of the process).
class MutexHandle {
public:
  MutexHandle() = default;
  MutexHandle(int fd, QString name) : fd_(fd), name_(std::move(name)) {}
  MutexHandle(MutexHandle &&other) noexcept;
  MutexHandle &operator=(MutexHandle &&other) noexcept;
  MutexHandle(const MutexHandle &) = delete;
  MutexHandle &operator=(const MutexHandle &) = delete;
  ~MutexHandle();

  bool isValid() const { return fd_ >= 0; }
  explicit operator bool() const { return isValid(); }
  QString name() const { return name_; }
  void release();

private:
  int fd_ = -1;
  QString name_;
};

// True when the normalised mutex is held by anyone (this process included).
bool MutexExists(const QString &name);
// Takes the mutex. When it is held already: ShowInfo "Mutex already created: " + name and an invalid
// handle; when the lock file cannot be made: ShowInfo with the system's error text. Never throws.
MutexHandle SetMutex(const QString &name);
// Releases it; with an invalid handle shows "UnSetMutex: Mutex handle=0".
void UnSetMutex(MutexHandle &handle);

} // namespace pictavo
