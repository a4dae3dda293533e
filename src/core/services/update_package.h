#pragma once
// The downloaded update package: checked against the size and SHA-256 the update service announced,
// then unpacked and put in place of a program bundle. Nothing downloaded is unpacked, let alone run,
// before its bytes are the announced ones.
//
//   const QString wrong = VerifyUpdatePackage(path, reply.size, reply.sha256); // deletes a bad file
//   const QString failed = InstallUpdatePackage({path, reply.sha256, ExeFolder()});
//
// A bundle folder the user may not write to is updated by the program itself started through
// pkexec with ApplyUpdateArguments; that copy checks the package again before it unpacks it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pictavo {

// The SHA-256 of a file's bytes in lower-case hex; empty when it cannot be read.
QString FileSha256(const QString &path);
QString BytesSha256(const QByteArray &bytes);

// Empty when the file holds expectedSize bytes whose SHA-256 is expectedSha256 (hex, any case).
// Otherwise the file is deleted and the message says why, for the user.
QString VerifyUpdatePackage(const QString &path, qint64 expectedSize, const QString &expectedSha256);

struct UpdateInstallRequest {
  QString package;      // the downloaded .tar.gz
  QString sha256;       // as the update service announced it
  QString targetFolder; // the bundle folder to update
  bool operator==(const UpdateInstallRequest &) const = default;
};

// Reads the package once, checks its SHA-256 on the very bytes it then unpacks (in a private folder
// under the temp folder), and copies the bundle found in its folder "pictavo" over the target's
// files; each file is renamed over its old one, so a running program keeps its open file. Empty on
// success, else what failed (the target is untouched when the package was refused).
QString InstallUpdatePackage(const UpdateInstallRequest &request);

// Whether the process may replace files in folder itself (else it needs pkexec).
bool CanUpdateFolder(const QString &folder);

// The switches of the program's headless update step: "apply_update=<package>", "sha256=<hex>",
// "target=<folder>".
QStringList ApplyUpdateArguments(const UpdateInstallRequest &request);
// The request those switches carry in this process's arguments; none without "apply_update".
std::optional<UpdateInstallRequest> ApplyUpdateRequestFromArguments();

} // namespace pictavo
