#pragma once
// Where the picture of a q1 line is written: its file name from the description, the size letter
// and the file address, its folder, and the last trim before the file is created.
//
//   "123_abc Sunset [tags] sea boats", "L", "http://farm1.../123_abc_b.jpg"
//     -> "123_abc Sunset [tags] sea boats_L.jpg"
//
// The description comes from a page, so every character that could change the path's meaning
// ("/", control characters, shell-ish punctuation) is already gone after the name rules; and the
// extension is always appended, so a name is never "." or "..".

#include <QString>

namespace pictavo {

// A file-name component never exceeds this many bytes of UTF-8 (Linux NAME_MAX).
inline constexpr int kPictureNameMaxBytes = 255;
// A path longer than this is trimmed just before the file is written.
inline constexpr int kPicturePathMaxChars = 250;

// ".jpg" when the address names "jpg", else ".png" when it names "png", else ".jpg".
QString PictureFileExtension(const QString &fileUrl);

// Name and extension: the description made safe, "_" and the size letter when there is one, every
// "__" made "_", the extension. When that passes kPictureNameMaxBytes the description is shortened
// (never inside a character) so that the size suffix and the extension stay whole.
QString PictureFileName(const QString &description, const QString &sizeLetter, const QString &fileUrl);

// The line's folder when it has one; else the pictures folder joined with the subfolder setting.
// The result is made safe with the path rules, and no folder component keeps more than
// kPictureNameMaxBytes bytes. Folders are always typed by the user, so ".." is left as typed.
QString PictureFolder(const QString &lineFolder, const QString &picturesFolder, const QString &subfolder);

// Folder, "/" when it lacks one, the file name.
QString PictureFilePath(const QString &fileUrl, const QString &description, const QString &sizeLetter,
                        const QString &lineFolder, const QString &picturesFolder, const QString &subfolder);

struct TrimmedPath {
  QString path;
  bool trimmed = false; // the caller reports "msg: trimming long filename: " + the path it had
};

// Cuts a path longer than maxChars to maxChars: the extension and, when the name ends in "_" and a
// letter, that size suffix are kept and the name before them is shortened. Only the file name is
// ever shortened (a cut into the folder would write somewhere else), and never inside a surrogate
// pair, so a path whose folder alone is too long comes back longer than maxChars.
TrimmedPath TrimLongPicturePath(const QString &path, int maxChars = kPicturePathMaxChars);

// The path the picture file is created at: trimmed, then made unique among the files present. A
// counter the unique step adds never pushes the path past maxChars again.
TrimmedPath PicturePathForWriting(const QString &path, int maxChars = kPicturePathMaxChars);

} // namespace pictavo
