/*
 * Wraps POSIX calls and Qt file classes for single files and folder trees. Existence and read-only
 * tests use lstat, so a link is judged as itself and not by its target. Deleting runs from
 * DeleteFileIfExists through DeleteFileReport's chmod-and-retry, and DeleteFolderTree and
 * removeEntry call each other to walk subfolders. Copying writes through QSaveFile and then copies
 * the source's times; moving tries renameat2 with RENAME_NOREPLACE before QFile::rename. Most
 * results come from whether the entry is still there afterwards, not from the return codes of
 * unlink or rmdir.
 */
#include "support/file_operations.h"

#include "support/fd_io.h"
#include "support/replacing_file.h"
#include "support/user_messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

// 4 MiB per read, so a comparison holds at most two such blocks at a time.
constexpr qint64 kCompareBlock = 4'194'304;

// POSIX calls need the path in the local 8-bit file-name encoding.
QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Because this uses lstat, a dangling link still counts as present.
bool present(const QString &path)
{
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0;
}

// Read-only here means the owner may not write; a leading dot ("hidden") cannot be cleared.
bool readOnly(const QString &path)
{
  struct stat st {};
  // A link is never read-only here, because lstat reports the link's own mode and not its
  // target's.
  return ::lstat(native(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Keeps the permission bits and adds owner write; 07777 drops the file-type bits. Links are
// skipped because chmod would change their target.
void makeWritable(const QString &path)
{
  struct stat st {};
  if (::lstat(native(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
    ::chmod(native(path).constData(), (st.st_mode & 07777) | S_IWUSR);
}

// A real folder is emptied through DeleteFolderTree; files and links, including links to folders,
// are unlinked. A failed unlink still counts when the entry is gone anyway.
bool removeEntry(const QFileInfo &info)
{
  if (info.isDir() && !info.isSymLink())
    return DeleteFolderTree(info.filePath());
  return ::unlink(native(info.filePath()).constData()) == 0 || !present(info.filePath());
}

} // namespace

// QFileInfo follows links, so a dangling link gives an invalid QDateTime.
QDateTime FileDateTime(const QString &path)
{
  const QFileInfo info(path);
  if (!info.exists())
    return QDateTime();
  return info.lastModified();
}

qint64 FileSize64(const QString &path)
{
  const QFileInfo info(path);
  return info.exists() ? info.size() : 0;
}

bool SameFileContents(const QString &path1, const QString &path2)
{
  QFile a(path1);
  QFile b(path2);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
    return false;
  if (a.size() != b.size())
    return false;
  while (true) {
    const QByteArray ba = a.read(kCompareBlock);
    const QByteArray bb = b.read(kCompareBlock);
    if (ba != bb)
      return false;
    // Both reads came back empty: either both files ended or a read failed, so the error states
    // decide.
    if (ba.isEmpty())
      return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
  }
}

bool DeleteFileIfExists(const QString &path)
{
  if (!present(path))
    return true;
  // unlink removes a link itself, also one that points to a folder.
  ::unlink(native(path).constData());
  // The unlink result is ignored; only whether the entry is gone afterwards counts.
  return !present(path);
}

bool DeleteFileReport(const QString &path, bool report)
{
  if (DeleteFileIfExists(path))
    return true;
  // readOnly is false for a missing entry, so the chmod runs only on an entry that is still there.
  if (readOnly(path)) {
    makeWritable(path);
    if (readOnly(path) && report)
      ShowInfo(QStringLiteral("File is read-only or hidden: ") + path);
  }
  if (DeleteFileIfExists(path))
    return true;
  // A held Ctrl hides only this failure message, not the read-only one above.
  if (report && !ControlKeyHeld())
    ShowInfo(QStringLiteral("Could not delete file: ") + path);
  return false;
}

bool DeleteFolderTree(const QString &folder)
{
  const QFileInfo top(folder);
  if (top.isSymLink())
    return DeleteFileIfExists(folder);
  if (!present(folder))
    return true;
  QFileInfoList files;
  QFileInfoList folders;
  // Hidden and System also list dot files and special files. The whole listing is gathered before
  // anything is deleted.
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    (info.isDir() && !info.isSymLink() ? folders : files).append(info);
  }
  for (const QFileInfo &info : files) {
    if (!removeEntry(info))
      return false;
  }
  for (const QFileInfo &info : folders) {
    if (!removeEntry(info))
      return false;
  }
  ::rmdir(native(folder).constData());
  return !present(folder);
}

bool DeleteFolderReport(const QString &folder, bool report)
{
  if (readOnly(folder)) {
    makeWritable(folder);
    if (readOnly(folder) && report)
      ShowInfo(QStringLiteral("Folder is read-only or hidden: ") + folder);
  }
  // The tree's own result is not used; one more rmdir follows when something is still there, and
  // only presence afterwards counts.
  DeleteFolderTree(folder);
  if (present(folder))
    ::rmdir(native(folder).constData());
  if (!present(folder))
    return true;
  if (report && !ControlKeyHeld())
    ShowInfo(QStringLiteral("Could not delete directory: ") + folder);
  return false;
}

bool CopyFileTo(const QString &source, const QString &target)
{
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  const QString folder = QFileInfo(target).path();
  // A bare name gives the folder ".", which mkpath accepts.
  if (!folder.isEmpty() && !QDir().mkpath(folder))
    return false;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so any early
  // return leaves an existing target untouched.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    return false;
  while (true) {
    const QByteArray block = in.read(1 << 20);
    if (block.isEmpty())
      break;
    if (out.write(block) != block.size())
      return false;
  }
  // An empty read also ends the loop on a read failure, so the source's error state is checked
  // before committing.
  if (in.error() != QFileDevice::NoError || !out.commit())
    return false;
  struct stat st {};
  // stat follows links, so the times come from the file a link points to. A failure to set them
  // does not fail the copy.
  if (::stat(native(source).constData(), &st) == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, native(target).constData(), times, 0);
  }
  return true;
}

bool MoveFileTo(const QString &source, const QString &target)
{
  if (present(target))
    return false;
  const QString folder = QFileInfo(target).path();
  if (!folder.isEmpty() && !QDir().mkpath(folder))
    return false;
  // RENAME_NOREPLACE closes the gap between the check above and the move.
  if (::renameat2(AT_FDCWD, native(source).constData(), AT_FDCWD, native(target).constData(), RENAME_NOREPLACE) == 0)
    return true;
  // EXDEV (another file system) and EINVAL or ENOSYS (flag or call not supported) fall through to
  // QFile::rename; any other error, such as a missing source, fails here.
  if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
    return false;
  return QFile::rename(source, target); // across file systems: copy and delete
}

bool TouchFileNow(const QString &path)
{
  // UTIME_NOW lets the file system stamp its own clock, as a scratch file would show it.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  // UTIME_OMIT leaves the access time as it was.
  return ::utimensat(AT_FDCWD, native(path).constData(), times, 0) == 0;
}

QString FolderWriteProblem(const QString &folder)
{
  if (folder.isEmpty())
    return QStringLiteral("no folder given");
  // Made one level at a time, so a failure says which level and why.
  const QString absolute = QFileInfo(folder).absoluteFilePath();
  QStringList missing;
  QFileInfo at(absolute);
  // Walks up to the nearest existing entry (a link, even a dangling one, or the root) and collects
  // the missing levels outermost first: for /a/b/c with only /a present, missing is [/a/b,
  // /a/b/c].
  while (!at.exists() && !at.isSymLink() && at.absolutePath() != at.absoluteFilePath()) {
    missing.prepend(at.absoluteFilePath());
    at = QFileInfo(at.absolutePath());
  }
  // isDir follows links, so a dangling link or a file found here is reported as not a folder.
  if (!at.isDir())
    return at.absoluteFilePath() + QStringLiteral(" is not a folder");
  for (const QString &level : missing) {
    // EEXIST is tolerated, so a level created meanwhile by someone else is not an error.
    if (::mkdir(native(level).constData(), 0777) != 0 && errno != EEXIST)
      return ErrorNumberText(errno);
  }
  ReplacingFile probe(QDir(absolute).filePath(QStringLiteral(".pictavo-write-test")));
  if (!probe.open())
    return probe.errorString();
  if (!probe.write("x", 1))
    return probe.errorString();
  // cancel is reached only after open and write both succeeded; the early returns leave the probe
  // to its destructor.
  probe.cancel();
  return QString();
}

} // namespace pictavo
