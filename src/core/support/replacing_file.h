#pragma once
// A file written beside its target under a hidden temporary name and renamed over the target only
// when the whole of it is written, as QSaveFile does, with the wait for the disk left to the caller:
// QSaveFile always waits, and for records written many times a second that wait is most of the cost.
//
//   ReplacingFile file(target);
//   if (!file.open()) ...;
//   if (!file.write(bytes) || !file.commit(FileSync::CacheOnly)) ... file.errorString();
//
// Dropped without a commit, or after any failure, the temporary file goes and the target stays as
// it was: a full disk never leaves a half-written file under either name.

#include <QString>
#include <QTemporaryFile>

namespace pictavo {

// How far a whole-file write is carried before it counts as done. Both replace the file atomically,
// so a crash of the program never leaves it half written. ToDisk also waits until the disk holds it
// (a power cut keeps it too); CacheOnly leaves that to the system.
enum class FileSync { ToDisk, CacheOnly };

class ReplacingFile {
public:
  explicit ReplacingFile(QString targetPath);

  bool open();
  // Straight to the system, unbuffered: a failure is known at once, with its cause. False (with
  // errorString and errorNumber) when not every byte could be written; the temporary file is then
  // gone and every later call fails.
  bool write(const char *data, qint64 size);
  bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
  // Waits for the disk when asked and renames the file over the target. False (with errorString)
  // when any step fails; the target is then untouched.
  bool commit(FileSync sync);
  void cancel();
  QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }
  // The errno of the failure; 0 when none or when the system gave none.
  int errorNumber() const { return errno_; }

private:
  void fail(int error);

  QString target_;
  QTemporaryFile file_;
  QString error_;
  int errno_ = 0;
};

} // namespace pictavo
