#pragma once
// Line lists saved to and loaded from text files, retried while another instance holds the file,
// and lists kept sorted by CompareNoCase for binary search.

#include <QString>
#include <QStringList>

namespace pictavo {

// Replaces the list's lines by the file's, retrying by the list pauses of the retry policy.
// After the last failed attempt the list is left as it was. A file that does not exist is not
// retried (nobody holds it): the list stays as it was. Returns whether the list was replaced.
bool LoadListRetry(QStringList &list, const QString &path);
// Writes the list as a text file (atomic); one empty last string is not written but stays in the
// list. Throws FileError when the file cannot be written.
void SaveListUtf8(const QStringList &list, const QString &path);
// SaveListUtf8 retried by the list pauses; false after the last failure.
bool SaveListRetry(const QStringList &list, const QString &path);
// The lines, each followed by CR LF, as Latin-1 bytes without a byte-order mark (characters outside
// Latin-1 become "?"). Throws FileError like WriteBytesFile.
void SaveListAnsi(const QStringList &list, const QString &path);

// Sorted line lists, ordered by CompareNoCase.
void SortNoCase(QStringList &list);
// The index after the last line not greater than key; 0 for an empty list.
int SortedFindPos(const QStringList &list, const QString &key);
void SortedInsert(QStringList &list, const QString &line);
// The first line from SortedFindPos on that begins with key (case-sensitive), looking past lines
// that begin with it in another case only; otherwise empty.
// '123_ab|' finds '123_ab|x' (also after '123_AB|a') but not '123_abc|x'.
QString SortedFindPrefix(const QStringList &list, const QString &key);

} // namespace pictavo
