/*
 * Runs the thumbnail jobs on a worker thread. Each pass picks a random queued job, looks its
 * address up through the cache callback and hands a found file to the host. The queue is locked
 * only while a job is read or removed, never during the lookup or the host call. wake() and
 * pause() share a counter under mutex_, so that a wake ends only a pause already in progress.
 */
#include "library/ie_thumbs_thread.h"

#include "support/sanitizer.h"
#include "support/text_search.h"

#include <QFileInfo>

namespace pictavo {

TThreadIEThumbs::TThreadIEThumbs(TThreadStringList &ieThumbsQueue, CacheLookup findUrlCacheFile,
                                 IeThumbsHost &host, const std::atomic<bool> &appClosing)
    : queue_(ieThumbsQueue), findUrlCacheFile_(std::move(findUrlCacheFile)), host_(host),
      appClosing_(appClosing)
{
}

TThreadIEThumbs::~TThreadIEThumbs()
{
  // Calls stop before wait, so a thread sleeping in pause ends at once instead of waiting out its
  // interval.
  stop();
  wait();
  MarkJoined(this);
}

void TThreadIEThumbs::wake()
{
  {
    std::lock_guard lock(mutex_);
    // Counting under the lock lets pause tell a real wake from a spurious return of wait_for.
    ++wakeups_;
  }
  wake_.notify_all();
}

void TThreadIEThumbs::stop()
{
  stop_ = true;
  wake();
}

void TThreadIEThumbs::setIntervals(int idleMs, int retryMs)
{
  idleMs_ = idleMs;
  retryMs_ = retryMs;
}

void TThreadIEThumbs::pause(int ms)
{
  std::unique_lock lock(mutex_);
  const quint64 seen = wakeups_;
  // Ends on timeout, on closing, or when wake() was called after this pause began; a wake that
  // came before it is not remembered.
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return closing() || wakeups_ != seen; });
}

void TThreadIEThumbs::run()
{
  const RunEndMark end(this);
  while (!closing()) {
    if (queue_.Count() == 0) {
      pause(idleMs_);
      continue;
    }
    while (queue_.Count() > 0) {
      if (closing())
        return;
      QString job;
      {
        ThreadStringListLock lock(queue_);
        if (lock->isEmpty())
          break;
        // The job text is copied along with its index, so it can be compared again before removal.
        randomI = RandomBetween(0, int(lock->size()) - 1);
        job = lock->at(randomI);
      }
      const QStringList pieces = SplitText(job, u"|");
      const QString frameName = pieces.value(0);
      const QString address = pieces.value(1);
      std::optional<QString> file;
      if (!address.isEmpty() && findUrlCacheFile_)
        file = findUrlCacheFile_(address);
      if (!file || !QFileInfo(*file).isFile()) {
        // Not cached yet: the job stays for a later pass. A job without an address never will be.
        if (address.isEmpty()) {
          ThreadStringListLock lock(queue_);
          // Removed only if the same job still sits at that index, because the list may have
          // changed while it was unlocked.
          if (randomI < lock->size() && lock->at(randomI) == job)
            lock->removeAt(randomI);
          continue;
        }
        // Waits before the next random pick, which may land on a different job.
        pause(retryMs_);
        continue;
      }
      synchCacheFn = *file;
      synchTFrameName = frameName;
      if (closing())
        return;
      // Called without the queue lock, since the host waits for the GUI thread.
      host_.LoadFrameFromCache(frameName, address, *file);
      {
        // The list may have been cleared or refilled meanwhile: delete only the job we did.
        ThreadStringListLock lock(queue_);
        if (randomI < lock->size() && lock->at(randomI) == job)
          lock->removeAt(randomI);
      }
      randomI = -1;
    }
  }
}

} // namespace pictavo
