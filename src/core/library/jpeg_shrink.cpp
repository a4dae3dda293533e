#include "library/jpeg_shrink.h"

#include <QtMath>

namespace pictavo {

namespace {

int ceilDiv8(int v, int m) { return int((qint64(v) * m + 7) / 8); }

// The numerator (over 8) that Qt's JPEG reader derives from a requested scaled size.
int readerScale(QSize full, QSize scaled)
{
  const double f = qMin(double(full.width()) / scaled.width(), double(full.height()) / scaled.height());
  return qBound(1, qCeil(8 / f), 8);
}

} // namespace

QSize JpegShrinkOnLoadSize(QSize full, QSize target)
{
  if (full.isEmpty() || target.isEmpty())
    return full;
  for (int m : {1, 2, 4}) {
    // libjpeg rounds the scaled size up; the floor is what is surely there.
    const QSize floorSize(int(qint64(full.width()) * m / 8), int(qint64(full.height()) * m / 8));
    if (floorSize.width() < 2 * target.width() || floorSize.height() < 2 * target.height())
      continue;
    // Asking for exactly what the decoder gives avoids the reader's own smoothing pass; when the
    // reader would then pick another scale, ask for the floor and accept that pass.
    const QSize exact(ceilDiv8(full.width(), m), ceilDiv8(full.height(), m));
    return readerScale(full, exact) == m ? exact : floorSize;
  }
  return full;
}

bool JpegLooksTruncated(const QByteArray &bytes)
{
  const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
  const qsizetype lastEnd = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
  return lastScan >= 0 && lastEnd < lastScan;
}

} // namespace pictavo
