#pragma once
// Names of the files in a folder. Masks use "*" and "?" and ignore case; "*.*" and an empty mask
// take every file (with or without a dot). Names starting with "." are skipped.

#include <QString>
#include <QStringList>

namespace pictavo {

// The file names (not folders) in the file system's order.
QStringList ListFiles(const QString &folder, const QString &mask = QString());
// The same names ordered by last-write time, oldest first; equal times by path ignoring case.
QStringList ListFilesByDate(const QString &folder, const QString &mask = QString());
// ListFiles of the folder, then for each subfolder (skipping dot-folders, "thumbs" and links to
// folders, which could loop) its entries prefixed with the subfolder name and "/".
QStringList ListFilesDeep(const QString &folder, const QString &mask = QString());

} // namespace pictavo
