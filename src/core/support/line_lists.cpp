/*
 * Loads and saves line lists through text files, with attempts and pauses taken from
 * CurrentRetryPolicy and RetryAttempts. Also keeps lists sorted by CompareNoCase and searches them
 * with std::upper_bound.
 */
#include "support/line_lists.h"

#include "support/delimited_text.h"
#include "support/file_error.h"
#include "support/retry_policy.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QFileInfo>
#include <algorithm>

namespace pictavo {

bool LoadListRetry(QStringList &list, const QString &path)
{
  const RetryPolicy policy = CurrentRetryPolicy();
  // A missing file makes the attempt succeed so no retry follows; the trailing exists check then
  // turns the result false. Only FileError counts as a failed attempt; other exceptions propagate.
  return RetryAttempts(policy.attempts, policy.listPause, [&] {
    if (!QFileInfo::exists(path))
      return true; // stop retrying; nothing to load
    try {
      // The list is assigned only after the read and decode succeed.
      list = SplitLines(DecodeText(ReadBytesFile(path)));
      return true;
    } catch (const FileError &) {
      return false;
    }
  }) && QFileInfo::exists(path);
}

void SaveListUtf8(const QStringList &list, const QString &path)
{
  QStringList lines = list;
  // Only one trailing empty string is dropped; with two, one empty line is still written.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  WriteBytesFile(path, EncodeTextFile(JoinLinesCrLf(lines)));
}

bool SaveListRetry(const QStringList &list, const QString &path)
{
  const RetryPolicy policy = CurrentRetryPolicy();
  return RetryAttempts(policy.attempts, policy.listPause, [&] {
    try {
      SaveListUtf8(list, path);
      return true;
    } catch (const FileError &) {
      return false;
    }
  });
}

void SaveListAnsi(const QStringList &list, const QString &path)
{
  WriteBytesFile(path, JoinLinesCrLf(list).toLatin1());
}

void SortNoCase(QStringList &list)
{
  // std::sort is not stable: lines equal under CompareNoCase come out in no fixed order.
  std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return CompareNoCase(a, b) < 0; });
}

int SortedFindPos(const QStringList &list, const QString &key)
{
  // upper_bound requires the list sorted by CompareNoCase and lands after every equal line, so
  // SortedInsert puts a duplicate after its equals.
  const auto it = std::upper_bound(list.cbegin(), list.cend(), key, [](const QString &k, const QString &line) {
    return CompareNoCase(k, line) < 0;
  });
  return int(it - list.cbegin());
}

void SortedInsert(QStringList &list, const QString &line) { list.insert(SortedFindPos(list, line), line); }

QString SortedFindPrefix(const QStringList &list, const QString &key)
{
  // The lines beginning with key in any case stand together from SortedFindPos on, in no order of
  // case among themselves: one that differs only in case may come before the exact one.
  for (int pos = SortedFindPos(list, key); pos < list.size() && list[pos].startsWith(key, Qt::CaseInsensitive);
       ++pos) {
    // The loop stops at the first line that lacks the prefix even ignoring case.
    if (list[pos].startsWith(key, Qt::CaseSensitive))
      return list[pos];
  }
  return QString();
}

} // namespace pictavo
