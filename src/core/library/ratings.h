#pragma once
// Star ratings of pictures, kept in "pd_ratings.db" in the data folder: one line per rated picture,
// key "=" stars (1 to 5). The file is rewritten whole on every change, through a temporary file
// renamed over it, so a crash never leaves it half written.
//
// Writers in this process are serialised, and a lock file beside the ratings file keeps another
// instance from rewriting it at the same time, so no rating is lost between a load and the write.

#include <QString>

namespace pictavo {

inline constexpr int kMinRating = 1;
inline constexpr int kMaxRating = 5;

// The path of "pd_ratings.db" in dataFolder.
QString RatingsDbPath(const QString &dataFolder);

// The stored rating of the picture (key compared ignoring case), 0 when there is none, the file is
// missing or unreadable, or the value is not a whole number from 1 to 5.
int ReadRating(const QString &dataFolder, const QString &imageIdX);

// Stores n for the picture: an existing line is rewritten in place, a new key is appended. False,
// with nothing written, when n is outside 1..5, the key is empty or holds "=" or a line break, or
// the file cannot be read or written.
bool WriteRating(const QString &dataFolder, const QString &imageIdX, int n);

} // namespace pictavo
