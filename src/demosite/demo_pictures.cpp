#include "demo_pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <mutex>

namespace pictavo {
namespace {

// Segments a-g of each digit, bit 0 = a (top), clockwise, bit 6 = g (middle).
const quint8 kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void paintDigit(QPainter &p, int digit, const QRectF &cell)
{
  const qreal w = cell.width(), h = cell.height(), t = w / 5.0;
  const qreal x = cell.left(), y = cell.top();
  const QRectF seg[7] = {
    {x + t, y, w - 2 * t, t},                      // a
    {x + w - t, y + t, t, h / 2 - 1.5 * t},        // b
    {x + w - t, y + h / 2 + 0.5 * t, t, h / 2 - 1.5 * t},  // c
    {x + t, y + h - t, w - 2 * t, t},              // d
    {x, y + h / 2 + 0.5 * t, t, h / 2 - 1.5 * t},  // e
    {x, y + t, t, h / 2 - 1.5 * t},                // f
    {x + t, y + h / 2 - 0.5 * t, w - 2 * t, t},    // g
  };
  for (int s = 0; s < 7; ++s) {
    if (kSegments[digit] & (1 << s))
      p.fillRect(seg[s], p.brush());
  }
}

void paintNumber(QPainter &p, const QString &digits, const QRectF &area)
{
  const int n = int(digits.size());
  if (n == 0)
    return;
  // Each cell is twice as high as wide, with a gap of a quarter cell between digits.
  qreal cellW = area.width() / (n * 1.25);
  if (cellW * 2 > area.height())
    cellW = area.height() / 2;
  const qreal total = n * cellW * 1.25 - cellW * 0.25;
  qreal x = area.left() + (area.width() - total) / 2;
  const qreal y = area.top() + (area.height() - cellW * 2) / 2;
  for (QChar c : digits) {
    if (c.isDigit())
      paintDigit(p, c.digitValue(), QRectF(x, y, cellW, cellW * 2));
    x += cellW * 1.25;
  }
}

QImage paintPicture(const QString &id, QSize size)
{
  const QByteArray h = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
  QImage image(size, QImage::Format_RGB32);
  // The default resolution depends on the process (a GUI application or not) and ends up in
  // the file header; a fixed one keeps the bytes the same everywhere.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(quint8(h[0]) / 2 + 64, quint8(h[1]) / 2 + 32, quint8(h[2]) / 2 + 96));
  g.setColorAt(1, QColor(quint8(h[3]) / 4, quint8(h[4]) / 4 + 16, quint8(h[5]) / 4 + 32));
  p.fillRect(image.rect(), g);
  const QRectF band(size.width() * 0.05, size.height() * 0.3, size.width() * 0.9, size.height() * 0.4);
  p.setBrush(QColor(20, 20, 20));
  paintNumber(p, id, band.translated(size.width() * 0.006 + 1, size.height() * 0.006 + 1));
  p.setBrush(QColor(250, 250, 240));
  paintNumber(p, id, band);
  p.end();
  return image;
}

QByteArray encode(const QImage &image, const char *format)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // PNG: a low compression level keeps the 2048 px originals quick to produce.
  const int quality = qstrcmp(format, "PNG") == 0 ? 80 : 85;
  if (!image.save(&buffer, format, quality))
    return {};
  return bytes;
}

// A std::mutex, which ThreadSanitizer sees in full: a contended QMutex is taken inside the system's
// Qt, which it does not see.
std::mutex cacheMutex;
QHash<QString, QByteArray> cache;

QByteArray cached(const QString &key, const std::function<QByteArray()> &make)
{
  {
    std::lock_guard lock(cacheMutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
      return *it;
  }
  // Encoded outside the lock so one large picture does not hold up the others; a race only
  // encodes the same bytes twice.
  QByteArray bytes = make();
  std::lock_guard lock(cacheMutex);
  cache.insert(key, bytes);
  return bytes;
}

} // namespace

QSize demoPictureDimensions(const DemoPicture &picture, const QString &size)
{
  const int longSide = demoSizeLongSide(size);
  const int shortSide = longSide * 3 / 4;
  return picture.portrait ? QSize(shortSide, longSide) : QSize(longSide, shortSide);
}

QByteArray demoPictureBytes(const DemoPicture &picture, const QString &size)
{
  if (!demoPictureHasSize(picture, size))
    return {};
  const QString ext = demoPictureExt(picture, size);
  return cached(picture.id + u'_' + size + u'.' + ext, [&] {
    return encode(paintPicture(picture.id, demoPictureDimensions(picture, size)),
                  ext == u"png" ? "PNG" : "JPEG");
  });
}

QByteArray demoBuddyIconBytes(const QString &nsid)
{
  return cached(QStringLiteral("buddy:") + nsid, [&] {
    return encode(paintPicture(nsid.left(2), QSize(48, 48)), "JPEG");
  });
}

} // namespace pictavo
