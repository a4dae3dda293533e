#pragma once
// Single files and folder trees on disk: times, sizes, comparison, deleting (with optional reports to
// the user), copying and moving. Errors are values; nothing here throws.

#include <QDateTime>
#include <QString>

namespace pictavo {

// Last-write time; an invalid QDateTime when it cannot be read.
QDateTime FileDateTime(const QString &path);
// Size in bytes; 0 when missing.
qint64 FileSize64(const QString &path);
// False when either cannot be read or the sizes differ; else compares in blocks of 4 MiB.
bool SameFileContents(const QString &path1, const QString &path2);

// True when nothing is at the path afterwards. A link (also one to a folder) is removed itself,
// never what it points to.
bool DeleteFileIfExists(const QString &path);
// Deletes; when that fails, makes the file writable and tries again. With report on (and Ctrl not
// held) failures are shown: "File is read-only or hidden: " / "Could not delete file: " + path.
bool DeleteFileReport(const QString &path, bool report);
// Deletes the entries one by one (files, then subfolders, in listing order), stopping at the first
// failure, then the folder. Links inside are removed, not followed. True when the folder is gone.
bool DeleteFolderTree(const QString &folder);
// DeleteFolderTree with reports "Folder is read-only or hidden: " / "Could not delete directory: ".
bool DeleteFolderReport(const QString &folder, bool report);

// Creates the target's folder and copies, replacing an existing target atomically; keeps the source's
// last-write time. True on success.
bool CopyFileTo(const QString &source, const QString &target);
// Creates the target's folder and moves; fails when the target exists.
bool MoveFileTo(const QString &source, const QString &target);
// Sets the last-write time to the file system's current time.
bool TouchFileNow(const QString &path);

// Creates the folder (with its parents) when missing and writes a hidden file of one byte in it,
// which goes again. Empty when that works; else why not, as the system says it ("Read-only file
// system", "No space left on device"), or that a file stands where a folder should be. Permissions
// alone cannot be relied on to tell: root writes where they say no.
QString FolderWriteProblem(const QString &folder);

} // namespace pictavo
