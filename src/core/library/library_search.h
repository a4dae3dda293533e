#pragma once
// Library search: the saved pictures whose path holds a text. The search strip shows what this
// returns; building frames is the window's part.

#include <QString>
#include <QStringList>

namespace pictavo {

class PicturesDb;

// What the search strip holds at most; one more frame is refused with kStripFullMessage.
inline constexpr int kSearchStripLimit = 500;
// The walk over the files list longer than this (ms) earns the slow-scan notice.
inline constexpr qint64 kSlowSearchMs = 1000;

struct LibrarySearchResult {
  // The pictures to show, in files-list order, at most kSearchStripLimit.
  QStringList paths;
  // More pictures matched than the strip holds: show StripFullMessage() once.
  bool limitReached = false;
  // How long the walk over the files list took.
  qint64 walkMs = 0;
  // "GetDirectoryFiles 4: " and the walk's time when it was slow; empty otherwise.
  QString slowNotice;
};

// "cannot Add more than 500 frames".
QString StripFullMessage();

// Every path of files that holds text as a substring (ASCII letters compared lower-cased), exists on
// disk and is a ".bmp", ".jpg", ".png" or ".ico" picture. The text is used as typed: a leading
// blank must match too. A text that is empty or only blanks finds nothing. files is the caller's
// snapshot, so files saved meanwhile do not disturb the search.
LibrarySearchResult SearchLibrary(const QStringList &files, const QString &text);
// The same over a snapshot of the database's files list.
LibrarySearchResult SearchLibrary(const PicturesDb &db, const QString &text);

// Whether a path names a picture kind the strips show (by its lower-cased extension).
bool IsStripPictureFile(const QString &path);

} // namespace pictavo
