#pragma once
// A saved picture's tags live in its file name, after the marker "[tags]". The saver writes
//   123_abc Sea [tags] blue sky_L.jpg
// and the tag editor rewrites it as
//   123_abc Sea _L[tags]blue sky.jpg
// Both forms are read by the same functions.

#include <QString>

namespace pictavo {

// The tags of a file name or path (its folders are not looked at), untrimmed; empty when the name
// has no "[tags]".
// "123_abc Sea [tags] blue sky_L.jpg" -> " blue sky"; "123_abc Sea _L[tags]blue sky.jpg" -> "blue sky".
QString GetTagsFromFileName(const QString &text);

// The title: the file name before its last "_", after its first blank, trimmed; empty without "_".
// "123_abc Sea_L.jpg" -> "Sea"; "123_abc_L.jpg" -> "123_abc".
QString GetTitleFromFileName(const QString &text);

// The tags as typed, made fit for a file name: SafeFileName, then every "_" a blank.
QString TagsForFileName(const QString &typed);

// The path the tag editor renames `path` to for the typed tags: the old marker and tags removed,
// "[tags]" and the new tags put before the extension. Only the file name changes, never a folder.
// ("/p/123_abc Sea [tags] blue sky_L.jpg", "red") -> "/p/123_abc Sea _L[tags]red.jpg"
QString PathWithTags(const QString &path, const QString &typed);

struct TagRename {
  bool ok = false;
  QString newPath; // the file's path afterwards (the old one when nothing was renamed)
  QString tags;    // the tags as written into the name
  QString message; // why it failed, for the user
};

// Renames the picture file to carry the typed tags. Never overwrites: a vanished source or an
// existing target is reported and leaves every file as it was.
TagRename RenameWithTags(const QString &path, const QString &typed);

} // namespace pictavo
