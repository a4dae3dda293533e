/*
 * Queues worker texts in one TThreadStringList and hands them, oldest first, to the main thread's
 * show callback under that list's lock.
 */
#include "support/worker_messages.h"

namespace pictavo {

void WorkerMessages::PostLogMessage(const QString &s)
{
  ThreadStringListLock lock(workerMessages_);
  lock->append(s);
}

int WorkerMessages::Drain(const std::function<void(const QString &)> &show)
{
  ThreadStringListLock lock(workerMessages_);
  int shown = 0;
  while (!lock->isEmpty()) {
    show(lock->first());
    lock->removeFirst();
    ++shown;
  }
  return shown;
}

} // namespace pictavo
