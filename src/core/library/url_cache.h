#pragma once
// A folder of downloaded copies of web addresses, standing in for the browser's disk cache that the
// selection panel's thumbnails are taken from. A look-up that misses queues a background fetch of
// that address, so a later look-up finds the file.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pictavo {

class UrlCache {
public:
  // Fetches the bytes of one address; std::nullopt when the transfer failed. Runs on the cache's
  // own thread, one address at a time. The HTTP layer provides the real one.
  using Fetcher = std::function<std::optional<QByteArray>(const QString &address)>;

  // The folder keeps at most `keepFiles` copies: the least recently written ones are deleted when
  // the cache is created, so the folder cannot grow run after run.
  UrlCache(QString folder, Fetcher fetcher, int keepFiles = 2000);
  // Stops the fetch thread; a fetch in progress is finished first, queued ones are dropped.
  ~UrlCache();
  UrlCache(const UrlCache &) = delete;
  UrlCache &operator=(const UrlCache &) = delete;

  // The local file holding the bytes of `address` (compared exactly, case-sensitively), or
  // std::nullopt after queueing a fetch of it. A file appears under its name only when complete.
  std::optional<QString> FindUrlCacheFile(const QString &address);

  // Where the copy of `address` lives: a hash of the address plus the address's own picture
  // extension, which is what the picture loader goes by.
  QString CacheFileName(const QString &address) const;

  // How long a failed address waits before a look-up may fetch it again (default 30 s), so a
  // missing thumbnail is not requested every second.
  void setRetryDelay(int ms);
  // Addresses waiting for or in a fetch.
  int pendingCount() const;

private:
  void run();

  const QString folder_;
  const Fetcher fetcher_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QString> queue_;
  QSet<QString> pending_; // queued or being fetched
  QHash<QString, QDeadlineTimer> failedUntil_;
  int retryDelayMs_ = 30000;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace pictavo
