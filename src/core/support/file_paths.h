#pragma once
// Joining and cutting paths, unique and length-limited names, the temporary folder.
// The separator is "/"; a trailing "/" marks a folder where a function says so.

#include <QString>

namespace pictavo {

// folder + "/" (when folder is not empty and does not end with one) + name.
QString JoinPath(const QString &folder, const QString &name);
QString JoinPath3(const QString &folder, const QString &sub, const QString &name);
// One trailing "/" added when missing / removed when present; empty stays empty.
QString WithSlash(const QString &path);
QString WithoutSlash(const QString &path);
// After removing one trailing "/": everything up to and including the last "/" when that is not the
// first character; otherwise the path unchanged. '/a/b/' -> '/a/', '/a' -> '/a', 'a/b' -> 'a/'.
QString ParentFolder(const QString &path);
// The extension of the file name: from its last "." on ('a.jpg.jpg' -> '.jpg'); empty without one.
QString FileExtension(const QString &path);

// The path itself when nothing exists there, else base + "_" + 5-digit counter + extension:
// 'pic.jpg' with 'pic.jpg' present -> 'pic_00001.jpg'.
QString UniqueFileName(const QString &path);

// A path of up to 257 characters stays; a longer one is cut to 258 by shortening the file's base
// name (the extension is kept whole; the folders are never touched). In any case no name component
// is left longer than 255 bytes of UTF-8: longer ones lose characters before their extension.
// Cuts never split a UTF-16 surrogate pair (and so never a UTF-8 sequence).
QString LimitPathLength(const QString &path);
// The component rule alone: name shortened before its extension to at most maxBytes of UTF-8.
QString LimitNameBytes(const QString &name, int maxBytes = 255);

// $TMPDIR (or /tmp) joined with "pictavo-<uid>", created with mode 0700, with a trailing "/".
// When that name is taken by something not ours (another user, a link), a fresh private folder
// is made instead, so no other user can plant or read our scratch files.
QString TempFolder();
// Unchanged when it contains ":" or "/"; otherwise JoinPath(TempFolder(), name).
QString TempPath(const QString &name);

} // namespace pictavo
