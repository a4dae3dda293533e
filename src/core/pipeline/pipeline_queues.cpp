/*
 * Reads and edits one shared string list under that list's own lock, released before returning, so
 * no call here holds two queue locks.
 */
#include "pipeline/pipeline_queues.h"

namespace pictavo {

bool ListContains(TThreadStringList &list, const QString &text)
{
  // An empty text is contained in every line, so it is answered before the lock is taken.
  if (text.isEmpty())
    return false;
  ThreadStringListLock lock(list);
  for (const QString &line : lock.strings())
    if (line.contains(text))
      return true;
  return false;
}

std::optional<QString> HeadLine(TThreadStringList &list)
{
  ThreadStringListLock lock(list);
  if (lock->isEmpty())
    return std::nullopt;
  // The line is returned by value, so the caller keeps it after the lock is released.
  return lock->first();
}

bool RemoveLine(TThreadStringList &list, const QString &line)
{
  ThreadStringListLock lock(list);
  return lock->removeOne(line);
}

} // namespace pictavo
