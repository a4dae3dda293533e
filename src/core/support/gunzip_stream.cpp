#include "support/gunzip_stream.h"

#include <zlib.h>

namespace pictavo {

namespace {

constexpr char kBareGzipHeader[8] = {'\x1f', '\x8b', '\x08', 0, 0, 0, 0, 0};

// windowBits: 15 + 16 reads a gzip wrapper, 15 a zlib wrapper. Empty on any error, on a stream that
// does not end cleanly, or past the limit.
QByteArray inflateAll(const QByteArray &input, int windowBits, qint64 limit)
{
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK)
    return {};
  QByteArray out;
  char buffer[64 * 1024];
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
  zs.avail_in = static_cast<uInt>(input.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef *>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END)
      break;
    const qint64 produced = static_cast<qint64>(sizeof buffer - zs.avail_out);
    if (out.size() + produced > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(buffer, produced);
    if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
      rc = Z_DATA_ERROR; // input ended before the stream did
      break;
    }
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray unpackWith(const QByteArray &stream, bool gzip, qint64 limit)
{
  return gzip ? inflateAll(stream, 15 + 16, limit) : inflateAll(stream.mid(8), 15, limit);
}

} // namespace

bool HasBareGzipHeader(const QByteArray &bytes)
{
  return bytes.startsWith(QByteArray::fromRawData(kBareGzipHeader, sizeof kBareGzipHeader));
}

QByteArray GunzipStream(const QByteArray &stream, const QString &method, qint64 limit, bool *ok)
{
  if (ok)
    *ok = true;
  if (!HasBareGzipHeader(stream))
    return stream;
  const bool preferGzip = method == u"G";
  QByteArray out = unpackWith(stream, preferGzip, limit);
  if (out.isEmpty())
    out = unpackWith(stream, !preferGzip, limit);
  if (out.isEmpty() && ok)
    *ok = false;
  return out;
}

} // namespace pictavo
