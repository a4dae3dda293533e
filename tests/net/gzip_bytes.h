#pragma once
// Builds gzip streams for the tests, with or without a time stamp in the header.

#include <QByteArray>

#include <zlib.h>

namespace pictavo::testing {

inline QByteArray Gzip(const QByteArray &data, unsigned long stamp = 0)
{
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  gz_header header{};
  header.time = stamp;
  header.os = 3;
  deflateSetHeader(&zs, &header);
  QByteArray out(int(deflateBound(&zs, uLong(data.size())) + 64), Qt::Uninitialized);
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(qsizetype(zs.total_out));
  deflateEnd(&zs);
  return out;
}

} // namespace pictavo::testing
