#pragma once
// A file written beside its target under a hidden temporary name and renamed over the target only
// when the whole of it is written, as QSaveFile does, with the wait for the disk left to the caller:
// QSaveFile always waits, and for records written many times a second that wait is most of the cost.
//
//   ReplacingFile file(target);
//   if (!file.open()) ...;
//   file.device().write(bytes);
//   if (!file.commit(FileSync::CacheOnly)) ... file.errorString();
//
// Dropped without a commit, the temporary file goes and the target stays as it was.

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
  QIODevice &device() { return file_; }
  // Writes out what is buffered, waits for the disk when asked, and renames the file over the
  // target. False (with errorString) when any step fails; the target is then untouched.
  bool commit(FileSync sync);
  void cancel();
  QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }

private:
  QString target_;
  QTemporaryFile file_;
  QString error_;
};

} // namespace pictavo
