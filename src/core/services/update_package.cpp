/*
 * Checks downloaded update packages against an announced size and SHA-256, and installs the bundle
 * they carry. VerifyUpdatePackage hashes the file on disk and deletes it on any mismatch.
 * InstallUpdatePackage reads the package into memory, hashes those bytes, unpacks them into a
 * temporary folder and copies the bundle found there over the target. ApplyUpdateArguments and
 * ApplyUpdateRequestFromArguments turn the same request into command-line switches and back, so a
 * second process can rebuild it.
 */
#include "services/update_package.h"

#include "install/program_bundle.h"
#include "services/bundle_archive.h"
#include "support/command_line.h"
#include "support/file_operations.h"
#include "support/file_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace pictavo {
namespace {

// Bundles are tens of megabytes; anything near this is no bundle of ours.
constexpr qint64 kPackageLimit = 1024LL * 1024 * 1024;

const QString kBundleFolderInPackage = QStringLiteral("pictavo");

} // namespace

QString FileSha256(const QString &path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f))
    return QString();
  // QCryptographicHash's toHex gives lower-case digits, which is why callers lower the expected
  // value before comparing.
  return QString::fromLatin1(hash.result().toHex());
}

QString BytesSha256(const QByteArray &bytes)
{
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString VerifyUpdatePackage(const QString &path, qint64 expectedSize, const QString &expectedSha256)
{
  QString wrong;
  const qint64 size = QFileInfo(path).size();
  // The order matters: a missing checksum refuses the file outright, and a size mismatch refuses
  // it before the whole file is hashed.
  if (expectedSha256.trimmed().isEmpty())
    wrong = QStringLiteral("The update service gave no checksum for the update, so it cannot be checked.");
  else if (size != expectedSize)
    wrong = QStringLiteral("The downloaded update has %1 bytes where %2 were announced.").arg(size).arg(expectedSize);
  else if (FileSha256(path) != expectedSha256.trimmed().toLower())
    wrong = QStringLiteral("The downloaded update does not match its checksum: it is damaged or not the "
                           "announced file.");
  if (wrong.isEmpty())
    return QString();
  DeleteFileIfExists(path);
  return wrong + QStringLiteral("\r\nIt was deleted and nothing was installed. Please try again later.");
}

QString InstallUpdatePackage(const UpdateInstallRequest &request)
{
  if (request.targetFolder.trimmed().isEmpty())
    return QStringLiteral("No folder to install the update in.");
  QFile file(request.package);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Could not read the update package %1: %2").arg(request.package, file.errorString());
  // The whole package is read into memory below, so files over 1 GiB are refused first.
  if (file.size() > kPackageLimit)
    return QStringLiteral("The update package is too large: ") + request.package;
  const QByteArray bytes = file.readAll();
  file.close();
  // Hashing the very bytes that are then unpacked means a file changed on disk after this check
  // cannot slip in.
  if (request.sha256.trimmed().isEmpty() || BytesSha256(bytes) != request.sha256.trimmed().toLower())
    return QStringLiteral("The update package does not match its checksum; nothing was installed.");

  // The XXXXXX part becomes a unique name; QTemporaryDir removes the folder when staging goes out
  // of scope, after CopyBundle has run.
  QTemporaryDir staging(JoinPath(TempFolder(), QStringLiteral("update-XXXXXX")));
  if (!staging.isValid())
    return QStringLiteral("Could not make a folder to unpack the update in: ") + staging.errorString();
  const QString unpacked = UnpackBundleArchive(bytes, staging.path());
  if (!unpacked.isEmpty())
    return unpacked;
  const QString bundle = WithSlash(JoinPath(staging.path(), kBundleFolderInPackage));
  // Both the manifest and the program file must exist inside the bundle folder, or nothing is
  // copied.
  if (!QFileInfo(bundle + kBundleManifest).isFile() || !QFileInfo(bundle + QStringLiteral("pictavo")).isFile())
    return QStringLiteral("The update package holds no program bundle (a folder \"pictavo\" with the program "
                          "and its manifest).");
  return CopyBundle(bundle, request.targetFolder);
}

bool CanUpdateFolder(const QString &folder)
{
  // access() checks write and search permission on the folder for the process's real user.
  return ::access(QFile::encodeName(WithoutSlash(folder)).constData(), W_OK | X_OK) == 0;
}

QStringList ApplyUpdateArguments(const UpdateInstallRequest &request)
{
  return {QStringLiteral("apply_update=") + request.package, QStringLiteral("sha256=") + request.sha256,
          QStringLiteral("target=") + request.targetFolder};
}

std::optional<UpdateInstallRequest> ApplyUpdateRequestFromArguments()
{
  const QString package = ParamValue(QStringLiteral("apply_update"));
  // Missing sha256 or target switches give empty strings, which InstallUpdatePackage then refuses.
  if (package.isEmpty())
    return std::nullopt;
  return UpdateInstallRequest{package, ParamValue(QStringLiteral("sha256")), ParamValue(QStringLiteral("target"))};
}

} // namespace pictavo
