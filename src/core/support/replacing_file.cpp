#include "support/replacing_file.h"

#include "support/fd_io.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace pictavo {
namespace {

// Hidden, so a listing of the folder never takes it for a record or a picture.
QString temporaryTemplate(const QString &target)
{
  const QFileInfo info(target);
  return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".XXXXXX"));
}

// A temporary file is made for its owner alone; the file it becomes gets what any new file gets
// (or keeps the permissions of the file it replaces), as QSaveFile does. The umask is read, not
// set and restored, so no other thread ever creates a file under a changed one.
QFileDevice::Permissions newFilePermissions()
{
  static const QFileDevice::Permissions permissions = [] {
    uint mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
      for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Umask:"))
          mask = line.mid(6).trimmed().toUInt(nullptr, 8);
    }
    const uint mode = 0666u & ~mask;
    QFileDevice::Permissions p;
    const std::pair<uint, QFileDevice::Permission> bits[] = {
        {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner}, {0040, QFileDevice::ReadGroup},
        {0020, QFileDevice::WriteGroup}, {0004, QFileDevice::ReadOther}, {0002, QFileDevice::WriteOther}};
    for (const auto &[bit, permission] : bits)
      if (mode & bit)
        p |= permission | (permission == QFileDevice::ReadOwner ? QFileDevice::ReadUser
                           : permission == QFileDevice::WriteOwner ? QFileDevice::WriteUser
                                                                  : QFileDevice::Permissions());
    return p;
  }();
  return permissions;
}

} // namespace

ReplacingFile::ReplacingFile(QString targetPath) : target_(std::move(targetPath)), file_(temporaryTemplate(target_)) {}

bool ReplacingFile::open()
{
  if (!file_.open()) {
    error_ = file_.errorString();
    return false;
  }
  const QFileInfo existing(target_);
  file_.setPermissions(existing.exists() ? existing.permissions() : newFilePermissions());
  return true;
}

bool ReplacingFile::write(const char *data, qint64 size)
{
  if (!file_.isOpen()) {
    if (error_.isEmpty())
      error_ = QStringLiteral("the file is not open");
    return false;
  }
  int error = 0;
  if (WriteAllToFd(file_.handle(), QByteArray::fromRawData(data, qsizetype(size)), &error))
    return true;
  fail(error);
  return false;
}

bool ReplacingFile::commit(FileSync sync)
{
  if (!file_.isOpen()) {
    if (error_.isEmpty())
      error_ = QStringLiteral("the file is not open");
    return false;
  }
  if (sync == FileSync::ToDisk && ::fdatasync(file_.handle()) != 0) {
    fail(errno);
    return false;
  }
  file_.close();
  if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
    fail(errno);
    return false;
  }
  file_.setAutoRemove(false);
  return true;
}

void ReplacingFile::fail(int error)
{
  errno_ = error;
  error_ = ErrorNumberText(error);
  cancel();
}

void ReplacingFile::cancel()
{
  file_.close();
  file_.remove();
}

} // namespace pictavo
