#pragma once
// The thumbnail worker of the selection panel: takes jobs "frame name|thumbnail address" from
// ieThumbsQueue, finds each address's copy in the URL cache and has the main thread put it into
// its frame. A job whose picture is not in the cache yet stays queued and is tried again; jobs are
// taken in random order so that one slow picture does not hold up the others.

#include "support/thread_string_list.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace pictavo {

// What the worker asks of the windows. The window implements it by running the call on the GUI
// thread and waiting; while the program closes it must return at once. Tests record the calls.
class IeThumbsHost {
public:
  virtual ~IeThumbsHost() = default;
  // Finds the selection panel's frame named frameName; when it still exists, hides its "loading"
  // label and loads cacheFile into its image with a box fit. address is the job's thumbnail address,
  // so a host can tell the frame of a former listing that carried the same name.
  virtual void LoadFrameFromCache(const QString &frameName, const QString &address,
                                  const QString &cacheFile) = 0;
};

class TThreadIEThumbs : public QThread {
public:
  // The local file holding the bytes of an address, or none yet (UrlCache::FindUrlCacheFile).
  using CacheLookup = std::function<std::optional<QString>(const QString &address)>;

  // Runs until appClosing is set (then call wake()) or stop() is called.
  TThreadIEThumbs(TThreadStringList &ieThumbsQueue, CacheLookup findUrlCacheFile, IeThumbsHost &host,
                  const std::atomic<bool> &appClosing);
  // Stops the thread and waits for it.
  ~TThreadIEThumbs() override;

  // Ends a pause at once: after appClosing was set, or when jobs were added.
  void wake();
  void stop();
  // The pause while the queue is empty (800 ms) and before retrying a job not yet cached (1000 ms).
  void setIntervals(int idleMs, int retryMs);

  // The job being worked, for the host call's benefit; written by the worker only.
  QString synchCacheFn;
  QString synchTFrameName;
  int randomI = -1;

protected:
  void run() override;

private:
  bool closing() const { return appClosing_ || stop_; }
  void pause(int ms);

  TThreadStringList &queue_;
  const CacheLookup findUrlCacheFile_;
  IeThumbsHost &host_;
  const std::atomic<bool> &appClosing_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> idleMs_ = 800;
  std::atomic<int> retryMs_ = 1000;
  std::mutex mutex_;
  std::condition_variable wake_;
  quint64 wakeups_ = 0; // guarded by mutex_
};

} // namespace pictavo
