/*
 * Caches web addresses as files named by a SHA-1 hash, with one worker thread fetching queued
 * addresses. FindUrlCacheFile returns an existing file, or else queues the address. pending_ keeps
 * an address from being queued twice, and failedUntil_ holds back recent failures. run pops an
 * address, fetches it outside the lock, writes it through QSaveFile, then clears it from pending_
 * and records any failure. The queue, sets and flags are all guarded by mutex_.
 */
#include "library/url_cache.h"

#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/file_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace pictavo {

UrlCache::UrlCache(QString folder, Fetcher fetcher, int keepFiles)
  : folder_(std::move(folder)), fetcher_(std::move(fetcher))
{
  // Pruning runs before the thread starts, so no fetch writes meanwhile; e.g. 2005 files with
  // keepFiles 2000 loses the 5 oldest.
  const QStringList oldestFirst = ListFilesByDate(folder_);
  for (qsizetype i = 0; i + keepFiles < oldestFirst.size(); ++i)
    DeleteFileIfExists(JoinPath(folder_, oldestFirst[i]));
  // Started in the body, after every other member is set, because run reads them.
  thread_ = std::thread([this] { run(); });
}

UrlCache::~UrlCache()
{
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued addresses are dropped; a fetch already under way finishes, and run then sees
    // stopping_ at its next wait and returns.
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

QString UrlCache::CacheFileName(const QString &address) const
{
  // 40 hex characters; the same address always gives the same name.
  const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
  // The extension only when it is a plain short one: the name must not take anything else from
  // an address.
  QString ext = QFileInfo(QUrl(address).path()).suffix().toLower();
  // E.g. "jpg" or "jpeg" is kept, while "tar.gz"-style or longer suffixes, or any other character,
  // give "bin".
  bool plain = !ext.isEmpty() && ext.size() <= 5;
  for (QChar c : ext)
    plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
  if (!plain)
    ext = QStringLiteral("bin");
  return QDir(folder_).filePath(QString::fromLatin1(hash) + u'.' + ext);
}

std::optional<QString> UrlCache::FindUrlCacheFile(const QString &address)
{
  const QString path = CacheFileName(address);
  if (QFileInfo(path).isFile())
    return path;
  {
    std::lock_guard lock(mutex_);
    // An address already queued or being fetched is not queued again.
    if (stopping_ || pending_.contains(address))
      return std::nullopt;
    const auto failed = failedUntil_.constFind(address);
    // A failure still inside its retry window blocks the fetch; an expired one is erased and the
    // address is queued again.
    if (failed != failedUntil_.cend() && !failed->hasExpired())
      return std::nullopt;
    failedUntil_.remove(address);
    pending_.insert(address);
    queue_.push_back(address);
  }
  wake_.notify_one();
  return std::nullopt;
}

void UrlCache::setRetryDelay(int ms)
{
  std::lock_guard lock(mutex_);
  retryDelayMs_ = ms;
}

int UrlCache::pendingCount() const
{
  std::lock_guard lock(mutex_);
  return int(pending_.size());
}

void UrlCache::run()
{
  for (;;) {
    QString address;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_)
        return;
      address = queue_.front();
      queue_.pop_front();
    }
    // With no fetcher, every address counts as failed.
    std::optional<QByteArray> body = fetcher_ ? fetcher_(address) : std::nullopt;
    bool stored = false;
    if (body && QDir().mkpath(folder_)) {
      QSaveFile file(CacheFileName(address));
      // If any step fails, stored stays false and the uncommitted QSaveFile leaves no file under
      // the cache name.
      stored = file.open(QIODevice::WriteOnly) && file.write(*body) == body->size() && file.commit();
    }
    std::lock_guard lock(mutex_);
    pending_.remove(address);
    if (!stored)
      failedUntil_.insert(address, QDeadlineTimer(retryDelayMs_));
  }
}

} // namespace pictavo
