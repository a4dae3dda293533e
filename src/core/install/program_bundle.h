#pragma once
// The program bundle: the folder that holds the program and everything it needs at run time
// (`pictavo`, `pictavo-cli`, the icons). Its manifest, "pictavo.manifest" in the folder, lists each
// file by its path relative to the folder, one a line, the manifest itself included. The build writes
// it beside the executables, the package ships it, the wizard copies it along.
//
// The manifest tells the program's own files from data files left beside them: what it lists is
// copied on installation, removed on uninstallation and never moved to the data folder.

#include <QString>
#include <QStringList>

namespace pictavo {

inline const QString kBundleManifest = QStringLiteral("pictavo.manifest");
inline const QString kDebianFileList = QStringLiteral("/var/lib/dpkg/info/pictavo.list");

// Relative paths listed by the folder's manifest. Without a manifest (a bare executable somewhere):
// the executable named exeName alone, when it exists.
QStringList BundleFiles(const QString &folder, const QString &exeName = QStringLiteral("pictavo"));

// Whether the file belongs to the installed program: listed in its folder's manifest, or shipped by
// the package (packageList: the package's list of installed paths, as dpkg keeps it).
bool IsBundleFile(const QString &folder, const QString &name, const QString &packageList = kDebianFileList);

// Copies the bundle's files from one folder into another (created when missing), replacing files of
// the same name; each file is written beside its target first and renamed over it, so a running
// copy of the old file is never overwritten in place. Empty on success, else what failed.
QString CopyBundle(const QString &fromFolder, const QString &toFolder);

// Removes the bundle's files (as its manifest lists them) from folder, then the folders they leave
// empty, the folder itself included. Other files stay. Empty on success, else what failed.
QString RemoveBundle(const QString &folder);

} // namespace pictavo
