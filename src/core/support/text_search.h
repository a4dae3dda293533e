#pragma once
// Splitting, replacing, fragment tests and cuts, and small conversions on text.
// All searches are case-sensitive unless the name says NoCase; "NoCase" and lower-casing
// fold the ASCII letters A-Z only. Positions returned are 1-based; 0 means "absent".

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pictavo {

// Removes every leading and trailing character whose code is 32 or less (CR and LF included).
QString Trim(QStringView text);
// Lower-cases A-Z only; every other character is kept as it is.
QString LowerAscii(QStringView text);

QString ReplaceAll(const QString &text, QStringView search, QStringView replacement);
QString ReplaceAllNoCase(const QString &text, QStringView search, QStringView replacement);

// 'a|b|' gives 'a', 'b' and ''; an empty text gives no element. With trim, each element is trimmed.
QStringList SplitText(QStringView text, QStringView separator, bool trim = false);

bool Contains(QStringView fragment, QStringView text);
bool ContainsNoCase(QStringView fragment, QStringView text);
bool NotContains(QStringView fragment, QStringView text);
bool NotContainsNoCase(QStringView fragment, QStringView text);
// True when the first occurrence of fragment is at the very start of text.
bool StartsWith(QStringView fragment, QStringView text);

// Cuts at the first occurrence of fragment; an absent fragment gives the whole text back.
QStringView CopyBefore(QStringView fragment, QStringView text);
QStringView CopyAfter(QStringView fragment, QStringView text);
QStringView CopyThrough(QStringView fragment, QStringView text);

// Trims both, then removes the suffix once when the text ends with it: 'photo.jpg.' -> 'photo.jpg'.
QString TrimSuffix(QStringView text, QStringView suffix);
qsizetype LastCharPos(QChar c, QStringView text);
// Counts by deleting occurrences one at a time, so joined halves count again: 'aabb'/'ab' gives 2.
int CountOccurrences(QStringView fragment, QStringView text);
// -1, 0 or 1 from a locale-aware comparison with case ignored.
int CompareNoCase(const QString &a, const QString &b);

QString PadZeros(const QString &text, int width);
// The characters 0-9 in order; "-1" when there is none.
QString DigitsOnly(QStringView text);
QString Unquote(const QString &text);
QString DoubleAmpersands(const QString &text);
QChar NextSpinnerChar(QChar c);
QString RandomLetters(int count);
int RandomBetween(int low, int high);

} // namespace pictavo
