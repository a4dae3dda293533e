/*
 * Each member takes FLock through a lock_guard, so an exception from checkIndex or from a file
 * helper still releases it. The lock is recursive, so a thread already holding it through LockList
 * or ThreadStringListLock can call any other member. Text, comma and delimited forms go through
 * the delimited_text helpers. Most setters and loaders parse before locking and then move the new
 * list in under the lock, which keeps the lock short and leaves the list as it was when the read
 * throws. The searches and Sort ignore case through CompareNoCase or QString::compare.
 */
#include "support/thread_string_list.h"

#include "support/delimited_text.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <mutex>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace pictavo {

using Locker = std::lock_guard<std::recursive_mutex>;

QStringList &TThreadStringList::LockList()
{
  // Returns still locked: each LockList needs one UnlockList on the same thread, because the
  // recursive mutex counts each lock taken by its owner.
  FLock.lock();
  return FStringList;
}

void TThreadStringList::UnlockList() { FLock.unlock(); }

void TThreadStringList::checkIndex(int index) const
{
  if (index < 0 || index >= FStringList.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int TThreadStringList::Add(const QString &s)
{
  Locker lock(FLock);
  FStringList.append(s);
  // The index is read under the same lock, so an Add on another thread cannot shift it before it
  // is returned.
  return int(FStringList.size() - 1);
}

void TThreadStringList::AddStrings(const QStringList &strings)
{
  Locker lock(FLock);
  FStringList.append(strings);
}

void TThreadStringList::Insert(int index, const QString &s)
{
  Locker lock(FLock);
  // Only this member allows index == size, which appends; any other index must name an existing
  // string.
  if (index != FStringList.size())
    checkIndex(index);
  FStringList.insert(index, s);
}

void TThreadStringList::Delete(int index)
{
  Locker lock(FLock);
  checkIndex(index);
  FStringList.removeAt(index);
}

void TThreadStringList::Clear()
{
  Locker lock(FLock);
  FStringList.clear();
}

void TThreadStringList::Exchange(int index1, int index2)
{
  Locker lock(FLock);
  checkIndex(index1);
  checkIndex(index2);
  FStringList.swapItemsAt(index1, index2);
}

QString TThreadStringList::Strings(int index) const
{
  Locker lock(FLock);
  checkIndex(index);
  return FStringList.at(index);
}

int TThreadStringList::Count() const
{
  Locker lock(FLock);
  return int(FStringList.size());
}

std::optional<QString> TThreadStringList::TakeFirst()
{
  Locker lock(FLock);
  if (FStringList.isEmpty())
    return std::nullopt;
  return FStringList.takeFirst();
}

QStringList TThreadStringList::ToList() const
{
  Locker lock(FLock);
  return FStringList;
}

int TThreadStringList::IndexOf(const QString &s) const
{
  Locker lock(FLock);
  for (qsizetype i = 0; i < FStringList.size(); ++i) {
    if (QString::compare(FStringList[i], s, Qt::CaseInsensitive) == 0)
      return int(i);
  }
  return -1;
}

int TThreadStringList::IndexOfName(const QString &name) const
{
  Locker lock(FLock);
  for (qsizetype i = 0; i < FStringList.size(); ++i) {
    const QString &line = FStringList[i];
    const qsizetype eq = line.indexOf(u'=');
    // A line without '=' never matches, and the name ends at the first '=': 'Size=10=x' has the
    // name 'Size'.
    if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  }
  return -1;
}

bool TThreadStringList::Find(const QString &s, int &index) const
{
  Locker lock(FLock);
  qsizetype low = 0;
  qsizetype high = FStringList.size() - 1;
  bool found = false;
  // For 'b' in a, b, b, c: mid 1 is equal, so high becomes 0; mid 0 is less, so low becomes 1, the
  // first 'b'. An absent 'ba' ends with low 3, before 'c', and an empty list gives 0.
  while (low <= high) {
    const qsizetype mid = (low + high) / 2;
    const int c = CompareNoCase(FStringList[mid], s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0)
        found = true; // keep going left: the first of equal strings
    }
  }
  index = int(low);
  return found;
}

void TThreadStringList::Sort()
{
  Locker lock(FLock);
  // std::sort is not stable, so strings that are equal ignoring case may end up in any order.
  std::sort(FStringList.begin(), FStringList.end(),
            [](const QString &a, const QString &b) { return CompareNoCase(a, b) < 0; });
}

QString TThreadStringList::Text() const
{
  Locker lock(FLock);
  return JoinLinesCrLf(FStringList);
}

void TThreadStringList::SetText(const QString &text)
{
  QStringList lines = SplitLines(text);
  Locker lock(FLock);
  FStringList = std::move(lines);
}

QString TThreadStringList::CommaText() const
{
  Locker lock(FLock);
  return JoinDelimited(FStringList, u',');
}

void TThreadStringList::SetCommaText(const QString &text)
{
  QStringList items = SplitDelimited(text, u',');
  Locker lock(FLock);
  FStringList = std::move(items);
}

QString TThreadStringList::DelimitedText() const
{
  Locker lock(FLock);
  return JoinDelimited(FStringList, delimiter_);
}

void TThreadStringList::SetDelimitedText(const QString &text)
{
  Locker lock(FLock);
  // Unlike SetCommaText, this parses under the lock, since delimiter_ is read in the same step.
  FStringList = SplitDelimited(text, delimiter_);
}

QChar TThreadStringList::Delimiter() const
{
  Locker lock(FLock);
  return delimiter_;
}

void TThreadStringList::SetDelimiter(QChar delimiter)
{
  Locker lock(FLock);
  delimiter_ = delimiter;
}

TThreadStringList::DuplicatesMode TThreadStringList::Duplicates() const
{
  Locker lock(FLock);
  return duplicates_;
}

void TThreadStringList::SetDuplicates(DuplicatesMode mode)
{
  Locker lock(FLock);
  duplicates_ = mode;
}

int TThreadStringList::Capacity() const
{
  Locker lock(FLock);
  return int(FStringList.capacity());
}

void TThreadStringList::SetCapacity(int capacity)
{
  Locker lock(FLock);
  // A larger capacity is reserved; a request at or below the size squeezes to the size; a request
  // between the size and the current capacity changes nothing.
  if (capacity > FStringList.capacity())
    FStringList.reserve(capacity);
  else if (capacity <= FStringList.size())
    FStringList.squeeze();
}

void TThreadStringList::LoadFromFile(const QString &path)
{
  // Read outside the lock: a slow disk must not hold up the other threads.
  QStringList lines = SplitLines(DecodeText(ReadBytesFile(path)));
  Locker lock(FLock);
  FStringList = std::move(lines);
}

void TThreadStringList::SaveToFile(const QString &path) const
{
  // Text takes the lock only to copy the lines, so the file write runs unlocked with
  // WriteBytesFile's default sync.
  const QString text = Text();
  WriteBytesFile(path, EncodeTextFile(text));
}

void TThreadStringList::LoadFromStream(QIODevice &stream)
{
  // readAll starts at the current position, so a stream already read from yields only what is
  // left, unlike StreamToBytes, which rewinds.
  QStringList lines = SplitLines(DecodeText(stream.readAll()));
  Locker lock(FLock);
  FStringList = std::move(lines);
}

void TThreadStringList::SaveToStream(QIODevice &stream) const
{
  stream.write(EncodeTextFile(Text()));
}

} // namespace pictavo
