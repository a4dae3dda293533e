#pragma once
// The thumbnail cache of the strips: one PNG per source picture in the "thumbs" folder under the
// pictures folder, reused while it is not older than its source, bounded to the most recently used.

#include "library/image_holder.h"
#include "library/picture_fit.h"

#include <QString>

namespace pictavo {

constexpr int kThumbnailCacheLimit = 500;

// Writes the holder's picture as a PNG over `target`, creating its folder. The file appears under
// its name only once complete (written beside it, flushed, then renamed), so a reader never sees
// half a thumbnail, and a failed write leaves any previous file intact. False on failure, with
// the reason in *error when given.
bool SavePicturePng(const ImageHolder &image, const QString &target, QString *error = nullptr);

// The cache file of a source picture: the file name, "_", the source's folder with every "/" and
// ":" removed (cut from the left to keep the whole near 120 characters), ".png".
// ("/Pics/flickr_images/123_abc Sea_L.jpg", "/Pics/flickr_images/thumbs")
//   -> "/Pics/flickr_images/thumbs/123_abc Sea_L.jpg_Picsflickr_images.png"
// The name never exceeds 255 bytes nor the path 258 characters.
QString ThumbnailCacheName(const QString &source, const QString &thumbsFolder);

struct FrameThumbnail {
  FitResult fit;       // how loading the source went (a cache hit is always Loaded)
  bool fromCache = false;
  QString cachePath;
};

// The strip frame's thumbnail of `source` into `image`, whose height the caller has set: taken from
// the cache when the cache file is not older than the source (its time is then set to now, which
// is what keeps it among the most recently used), otherwise made with a height fit and cached.
// A `thumbsFolder` that is not a path ("" or a bare name) means the "thumbs" folder under
// `picturesFolder`.
FrameThumbnail LoadFrameThumbnail(const QString &source, ImageHolder &image, const QString &thumbsFolder,
                                  const QString &picturesFolder);

// Cuts the "thumbs" folder under `picturesFolder` down to `keep` files, deleting the least
// recently written first; nothing happens while it holds fewer than `keep`. Returns how many
// files were deleted.
int PruneThumbnailCache(const QString &picturesFolder, int keep = kThumbnailCacheLimit);

} // namespace pictavo
