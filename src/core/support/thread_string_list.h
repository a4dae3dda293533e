#pragma once
// An ordered list of strings behind one recursive lock, shared between the main thread and workers.
// Every operation holds the lock for its own duration. A caller that needs several steps to be one
// (read and delete, scan and rewrite) holds the lock across them: LockList/UnlockList, or better
// ThreadStringListLock, which cannot forget to unlock when an exception passes.
//
// Index errors throw std::out_of_range; the lock is released first (every operation locks through
// RAII), so the list stays usable and other threads are not blocked by the failed call.
// Strings must not contain line breaks: Text and the file forms would split them.

#include <QChar>
#include <QIODevice>
#include <mutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace pictavo {

class TThreadStringList {
public:
  // Kept for the interface only: the list is never sorted-on-insert, so duplicates are always added.
  enum class DuplicatesMode { Ignore, Accept, Error };

  TThreadStringList() = default;
  TThreadStringList(const TThreadStringList &) = delete;
  TThreadStringList &operator=(const TThreadStringList &) = delete;

  // Takes the lock (recursively) and hands out the inner list; it stays locked until UnlockList.
  QStringList &LockList();
  void UnlockList();

  int Add(const QString &s);
  void AddStrings(const QStringList &strings);
  // index == Count appends.
  void Insert(int index, const QString &s);
  void Delete(int index);
  void Clear();
  void Exchange(int index1, int index2);
  QString Strings(int index) const;
  int Count() const;
  // Reads and deletes the first string under one lock: the safe way for a queue consumer.
  std::optional<QString> TakeFirst();
  // A copy of all strings, taken under the lock.
  QStringList ToList() const;

  // Case-insensitive; -1 when absent.
  int IndexOf(const QString &s) const;
  // First string of the form name=value whose name equals the given one ignoring case; -1 when absent.
  int IndexOfName(const QString &name) const;
  // Binary search by CompareNoCase; meaningful only after Sort. True when found; index is the match or
  // the place where s would be inserted.
  bool Find(const QString &s, int &index) const;
  // Sorts once by CompareNoCase; later Adds append as before.
  void Sort();

  // Every string followed by CR LF. Setting splits at CR LF, LF or CR.
  QString Text() const;
  void SetText(const QString &text);
  QString CommaText() const;
  void SetCommaText(const QString &text);
  QString DelimitedText() const;
  void SetDelimitedText(const QString &text);
  QChar Delimiter() const;
  void SetDelimiter(QChar delimiter);
  DuplicatesMode Duplicates() const;
  void SetDuplicates(DuplicatesMode mode);
  int Capacity() const;
  void SetCapacity(int capacity);

  // Throw FileError (support/file_error.h) when the file cannot be read or written; the list is
  // unchanged by a failed load. Files are UTF-8 with BOM and CR LF; reading honours any BOM.
  void LoadFromFile(const QString &path);
  void SaveToFile(const QString &path) const;
  void LoadFromStream(QIODevice &stream);
  void SaveToStream(QIODevice &stream) const;

private:
  void checkIndex(int index) const;

  // std::recursive_mutex rather than QRecursiveMutex: it is a pthread mutex, which ThreadSanitizer
  // sees, so races in the queues stay checkable with the system's uninstrumented Qt.
  mutable std::recursive_mutex FLock;
  QStringList FStringList;
  QChar delimiter_ = u',';
  DuplicatesMode duplicates_ = DuplicatesMode::Ignore;
};

// Holds a list's lock for a scope: ThreadStringListLock lock(q1); lock->removeFirst();
class ThreadStringListLock {
public:
  explicit ThreadStringListLock(TThreadStringList &list) : list_(list), strings_(list.LockList()) {}
  ~ThreadStringListLock() { list_.UnlockList(); }
  ThreadStringListLock(const ThreadStringListLock &) = delete;
  ThreadStringListLock &operator=(const ThreadStringListLock &) = delete;

  QStringList &strings() { return strings_; }
  QStringList *operator->() { return &strings_; }

private:
  TThreadStringList &list_;
  QStringList &strings_;
};

} // namespace pictavo
