/*
 * Converts between a list of files and gzip tar bytes in memory, using libarchive. Packing streams
 * the archive into a QByteArray through appendToBytes, with fixed times so the same files give the
 * same bytes. Unpacking reads the archive twice. A first pass checks every entry's path, type and
 * size without writing, and only then does a second pass write the entries below the folder's
 * canonical path. Handles live in unique_ptrs, so each early return frees them.
 */
#include "services/bundle_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>

#include <memory>

namespace pictavo {
namespace {

// The deleters call archive_read_free and archive_write_free, which close a handle when needed and
// release it on every return path.
struct ReadCloser {
  void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive *a) const { archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadCloser>;
using WriteArchive = std::unique_ptr<archive, WriteCloser>;

QString errorOf(archive *a)
{
  const char *text = archive_error_string(a);
  return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// A path that stays below the folder it is unpacked into.
bool insideFolder(const QString &path)
{
  // Example: "pictavo/bin" passes, while "/etc/x" and "pictavo/../x" are refused. An empty path is
  // refused too.
  if (path.isEmpty() || path.startsWith(u'/'))
    return false;
  for (const QString &part : path.split(u'/')) {
    if (part == u"..")
      return false;
  }
  return true;
}

// This is the write callback. client is the QByteArray given to archive_write_open, and returning
// length tells the library the whole block was taken.
la_ssize_t appendToBytes(archive *, void *client, const void *buffer, size_t length)
{
  static_cast<QByteArray *>(client)->append(static_cast<const char *>(buffer), qsizetype(length));
  return la_ssize_t(length);
}

} // namespace

QByteArray PackBundleArchive(const QList<ArchiveFile> &files)
{
  QByteArray out;
  WriteArchive a(archive_write_new());
  // If either setting fails there is no archive, and an empty array comes back, as for every later
  // failure.
  if (archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK)
    return {};
  // No time in the gzip header either: the same files always give the same bytes (and checksum).
  archive_write_set_options(a.get(), "gzip:!timestamp");
  // No padding of the compressed stream to tape blocks of 10 KiB.
  archive_write_set_bytes_in_last_block(a.get(), 1);
  if (archive_write_open(a.get(), &out, nullptr, appendToBytes, nullptr) != ARCHIVE_OK)
    return {};
  for (const ArchiveFile &f : files) {
    std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
    const QByteArray path = f.path.toUtf8();
    archive_entry_set_pathname(entry.get(), path.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), f.executable ? 0755 : 0644);
    // The size goes into the header, so it must match the bytes written next.
    archive_entry_set_size(entry.get(), f.bytes.size());
    archive_entry_set_mtime(entry.get(), 1262304000, 0); // fixed, so the same files give the same bytes
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
      return {};
    // An empty file gets its header only. A negative count from the library means the write
    // failed.
    if (!f.bytes.isEmpty() && archive_write_data(a.get(), f.bytes.constData(), size_t(f.bytes.size())) < 0)
      return {};
  }
  // Closing flushes the last compressed data and the gzip trailer into out, so out is complete
  // only after this succeeds.
  if (archive_write_close(a.get()) != ARCHIVE_OK)
    return {};
  return out;
}

QString UnpackBundleArchive(const QByteArray &bytes, const QString &folder, qint64 maxBytes)
{
  if (!QDir(folder).exists())
    return QStringLiteral("No folder to unpack into: ") + folder;
  // Links in the folder's own path are resolved, so the library's link check below only meets the
  // entries' paths.
  const QString root = QDir(folder).canonicalPath() + u'/';

  // Every entry is checked before anything is written: a refused package leaves nothing behind.
  {
    ReadArchive a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
      return QStringLiteral("The update package is not a .tar.gz archive: ") + errorOf(a.get());
    qint64 total = 0;
    int entries = 0;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
      ++entries;
      const char *raw = archive_entry_pathname(entry);
      const QString path = raw ? QString::fromUtf8(raw) : QString();
      // A missing pathname becomes an empty path, which insideFolder refuses.
      if (!insideFolder(path))
        return QStringLiteral("The update package holds a path outside its folder: ") + path;
      const mode_t type = archive_entry_filetype(entry);
      if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return QStringLiteral("The update package holds something that is not a plain file or folder: ") + path;
      // Declared sizes add up across entries. With the default limit of 1 GiB, two entries of 600
      // MiB pass the first check and fail the second.
      total += archive_entry_size(entry);
      if (total > maxBytes)
        return QStringLiteral("The update package unpacks to more than %1 bytes").arg(maxBytes);
      archive_read_data_skip(a.get());
    }
    // The loop stops on any status other than ARCHIVE_OK, so a warning counts as damage just as a
    // fatal error does.
    if (status != ARCHIVE_EOF)
      return QStringLiteral("The update package is damaged: ") + errorOf(a.get());
    if (entries == 0)
      return QStringLiteral("The update package is empty");
  }

  // A fresh reader starts the archive over for the writing pass, because the first reader has read
  // to its end.
  ReadArchive a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
    return QStringLiteral("The update package is not a .tar.gz archive: ") + errorOf(a.get());
  WriteArchive disk(archive_write_disk_new());
  // Belt and braces after the check above (the paths given to it are absolute now, below root).
  archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                 ARCHIVE_EXTRACT_TIME);
  archive_entry *entry = nullptr;
  int status;
  while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
    const QString path = QString::fromUtf8(archive_entry_pathname(entry));
    // Each entry's path is made absolute below root before the disk writer sees it.
    const QByteArray target = (root + path).toUtf8();
    archive_entry_set_pathname(entry, target.constData());
    const bool dir = archive_entry_filetype(entry) == AE_IFDIR;
    // Example: a file with mode 0744 becomes 0755, and one with 0600 becomes 0644. Folders always
    // get 0755.
    archive_entry_set_perm(entry, dir || (archive_entry_perm(entry) & 0111) ? 0755 : 0644);
    if (archive_write_header(disk.get(), entry) != ARCHIVE_OK)
      return QStringLiteral("Could not unpack %1: %2").arg(path, errorOf(disk.get()));
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r;
    // Data is copied block by block with its offset. A complete entry ends the loop with
    // ARCHIVE_EOF.
    while ((r = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK)
        return QStringLiteral("Could not write %1: %2").arg(path, errorOf(disk.get()));
    }
    if (r != ARCHIVE_EOF)
      return QStringLiteral("The update package is damaged at %1: %2").arg(path, errorOf(a.get()));
    if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK)
      return QStringLiteral("Could not write %1: %2").arg(path, errorOf(disk.get()));
  }
  if (status != ARCHIVE_EOF)
    return QStringLiteral("The update package is damaged: ") + errorOf(a.get());
  // Closing the disk writer finishes its remaining work and can still fail. Entries already
  // written stay on disk.
  if (archive_write_close(disk.get()) != ARCHIVE_OK)
    return QStringLiteral("Could not unpack the update package: ") + errorOf(disk.get());
  return QString();
}

} // namespace pictavo
