#include "pipeline/selection_thumbnails.h"

#include "library/image_holder.h"
#include "library/picture_fit.h"
#include "net/ie_http.h"
#include "pipeline/selection_panel.h"
#include "support/sanitizer.h"

#include <QMetaObject>

namespace pictavo {

namespace {

// A thumbnail is a few kilobytes; a reply much larger than a picture page is no thumbnail.
constexpr qint64 kThumbnailLimit = 16LL * 1024 * 1024;
constexpr int kThumbnailTimeoutSeconds = 20;

} // namespace

SelectionThumbnails::SelectionThumbnails(TSelectionPanel *panel, const QString &cacheFolder,
                                         QString sitePrefix, CookieJarPtr cookies,
                                         const std::atomic<bool> &appClosing, QObject *parent)
    : QObject(parent), panel_(panel), sitePrefix_(std::move(sitePrefix)), appClosing_(appClosing)
{
  auto fetch = [cookies, closing = &appClosing_](const QString &address) -> std::optional<QByteArray> {
    if (closing->load())
      return std::nullopt;
    TIEHttp http(cookies);
    http.SetAbortFlag(closing);
    http.Timeout = kThumbnailTimeoutSeconds;
    http.MaxBodySize = kThumbnailLimit;
    try {
      http.ExecuteUrl(address);
    } catch (const EIEHttpError &) {
      return std::nullopt;
    }
    if (http.Canceled || http.ResultMs.isEmpty())
      return std::nullopt;
    return http.ResultMs;
  };
  cache_ = std::make_unique<UrlCache>(cacheFolder, std::move(fetch));
  auto lookup = [this](const QString &address) { return cache_->FindUrlCacheFile(absolute(address)); };
  worker_ = std::make_unique<TThreadIEThumbs>(ieThumbsQueue_, std::move(lookup), *this, appClosing_);
  worker_->start();
}

SelectionThumbnails::~SelectionThumbnails()
{
  worker_.reset();
  cache_.reset();
}

QString SelectionThumbnails::absolute(const QString &address) const
{
  // Listings may write their thumbnails site-relative.
  return address.contains(u"http") ? address : sitePrefix_ + address;
}

void SelectionThumbnails::wake()
{
  if (panel_)
    side_ = panel_->thumbnailSide();
  // Asking the cache for every new job at once queues all their fetches now: the worker then finds
  // them on its next pass instead of fetching one per pause.
  for (const QString &job : ieThumbsQueue_.ToList()) {
    const QString address = job.section(u'|', 1);
    if (!address.isEmpty())
      cache_->FindUrlCacheFile(absolute(address));
  }
  worker_->wake();
}

void SelectionThumbnails::setIntervals(int idleMs, int retryMs)
{
  worker_->setIntervals(idleMs, retryMs);
}

void SelectionThumbnails::LoadFrameFromCache(const QString &frameName, const QString &address,
                                             const QString &cacheFile)
{
  // The picture is fitted inside the border, a few pixels in from its edge.
  const int side = qMax(1, side_.load() - 6);
  ImageHolder holder(side, side);
  LoadPictureFitted(holder, cacheFile, fitBox);
  if (holder.picture().isNull() || appClosing_)
    return;
  InvokeQueued(this, [this, frameName, address, picture = holder.picture()] {
    if (panel_)
      panel_->SetFrameThumbnail(frameName, address, picture);
  });
}

} // namespace pictavo
