#pragma once
// The selection panel's thumbnails: the job list ieThumbsQueue, the thumbnail worker TThreadIEThumbs
// that works it, and the URL cache it reads from (a miss fetches the thumbnail in the background
// with the browser's cookies, so a later pass finds it).
//
// The worker fits each picture to the frame on its own thread and posts the result to the GUI thread
// without waiting for it, so neither a slow decode nor the window's closing ever holds the other up.

#include "library/ie_thumbs_thread.h"
#include "library/url_cache.h"
#include "net/cookie_jar.h"
#include "support/thread_string_list.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

namespace pictavo {

class TSelectionPanel;

class SelectionThumbnails : public QObject, public IeThumbsHost {
  Q_OBJECT
public:
  // cacheFolder holds the fetched copies; sitePrefix completes site-relative thumbnail addresses;
  // appClosing ends the worker and any fetch. The panel may go before this object.
  SelectionThumbnails(TSelectionPanel *panel, const QString &cacheFolder, QString sitePrefix,
                      CookieJarPtr cookies, const std::atomic<bool> &appClosing, QObject *parent = nullptr);
  // Stops the worker and the cache's fetches and waits for both.
  ~SelectionThumbnails() override;

  TThreadStringList &ieThumbsQueue() { return ieThumbsQueue_; }
  // Jobs were added: the worker looks at once instead of after its idle pause.
  void wake();
  // The worker's pauses (tests shorten them).
  void setIntervals(int idleMs, int retryMs);

  // IeThumbsHost, on the worker's thread.
  void LoadFrameFromCache(const QString &frameName, const QString &address,
                          const QString &cacheFile) override;

private:
  QString absolute(const QString &address) const;

  QPointer<TSelectionPanel> panel_;
  const QString sitePrefix_;
  const std::atomic<bool> &appClosing_;
  std::atomic<int> side_{0}; // the frames' border side, read by the worker
  TThreadStringList ieThumbsQueue_;
  std::unique_ptr<UrlCache> cache_;
  std::unique_ptr<TThreadIEThumbs> worker_;
};

} // namespace pictavo
