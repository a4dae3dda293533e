/*
 * GunzipStream looks for the fixed header and then tries both wrappers in turn through inflateAll,
 * which gathers everything a StreamInflater hands on. StreamInflater keeps zlib's z_stream behind
 * a private struct. It feeds input in pieces and passes each 64 KiB output block to the callback.
 * It counts output against the limit, and failed_ stays set once any step fails.
 */
#include "support/gunzip_stream.h"

#include <zlib.h>

namespace pictavo {

namespace {

constexpr char kBareGzipHeader[8] = {'\x1f', '\x8b', '\x08', 0, 0, 0, 0, 0};

// Empty on any error, on a stream that does not end cleanly, or past the limit.
QByteArray inflateAll(const QByteArray &input, int windowBits, qint64 limit)
{
  QByteArray out;
  StreamInflater inflater(windowBits, limit, [&out](const char *data, qint64 size) {
    out.append(data, qsizetype(size));
    return true;
  });
  if (!inflater.feed(input.constData(), input.size()) || !inflater.finish())
    return QByteArray();
  return out;
}

QByteArray unpackWith(const QByteArray &stream, bool gzip, qint64 limit)
{
  // The gzip attempt reads the 8 header bytes as its own header; the zlib attempt starts after
  // them.
  return gzip ? inflateAll(stream, StreamInflater::kGzip, limit)
              : inflateAll(stream.mid(8), StreamInflater::kZlib, limit);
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
  // Empty also means a stream that unpacks to nothing, so such a body tries the other method too
  // and ends with *ok false.
  if (out.isEmpty())
    out = unpackWith(stream, !preferGzip, limit);
  if (out.isEmpty() && ok)
    *ok = false;
  return out;
}

struct StreamInflater::Zlib {
  z_stream zs{};
  bool open = false;
};

StreamInflater::StreamInflater(int windowBits, qint64 limit, Output output)
    : z_(std::make_unique<Zlib>()), limit_(limit), output_(std::move(output))
{
  // A failed init sets failed_, so feed returns false at once and the destructor skips inflateEnd.
  z_->open = inflateInit2(&z_->zs, windowBits) == Z_OK;
  failed_ = !z_->open;
}

StreamInflater::~StreamInflater()
{
  if (z_->open)
    inflateEnd(&z_->zs);
}

bool StreamInflater::feed(const char *data, qint64 size)
{
  if (failed_)
    return false;
  char buffer[64 * 1024];
  // zlib counts in 32 bits: a larger piece goes in parts.
  while (size > 0 && !ended_) {
    // 1 << 30 fits zlib's 32-bit uInt count.
    const uInt take = uInt(qMin<qint64>(size, 1 << 30));
    z_->zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z_->zs.avail_in = take;
    do {
      z_->zs.next_out = reinterpret_cast<Bytef *>(buffer);
      z_->zs.avail_out = sizeof buffer;
      const int rc = inflate(&z_->zs, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible, so it is not fatal.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        failed_ = true;
        return false;
      }
      const qint64 got = qint64(sizeof buffer - z_->zs.avail_out);
      // Checked before the block is handed on, so output never receives more than limit bytes in
      // all.
      if (produced_ + got > limit_) {
        failed_ = true;
        return false;
      }
      produced_ += got;
      if (got > 0 && !output_(buffer, got)) {
        outputRefused_ = failed_ = true;
        return false;
      }
      // After the end of the stream the remaining input is dropped, and ended_ also stops the
      // outer loop.
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (rc == Z_BUF_ERROR)
        break; // needs more input
    } while (z_->zs.avail_in > 0 || z_->zs.avail_out == 0);
    data += take;
    size -= take;
  }
  return true;
}

bool StreamInflater::finish()
{
  return !failed_ && ended_;
}

} // namespace pictavo
