#pragma once
// The .tar.gz form of the program bundle (what scripts/package.sh makes and a live update downloads):
// a folder "pictavo" holding the bundle's files. Packing serves the demo site and the tests; unpacking
// serves the update, and takes nothing but plain files and folders below the folder it unpacks into.

#include <QByteArray>
#include <QList>
#include <QString>

namespace pictavo {

struct ArchiveFile {
  QString path; // relative, "/" separated: "pictavo/pictavo"
  QByteArray bytes;
  bool executable = false;
};

// The files as a gzip-compressed tar archive (regular files, owner root); empty when packing failed.
QByteArray PackBundleArchive(const QList<ArchiveFile> &files);

// Unpacks a .tar.gz held in memory into folder (which must exist). Refused as a whole, before or
// while anything is written: an entry with an absolute path or a ".." component, a link, a device or
// anything else that is not a plain file or folder, and more than maxBytes unpacked. Files get mode
// 0755 when any execute bit was set, else 0644; folders 0755. Empty on success, else what was wrong.
QString UnpackBundleArchive(const QByteArray &archive, const QString &folder,
                            qint64 maxBytes = 1024LL * 1024 * 1024);

} // namespace pictavo
