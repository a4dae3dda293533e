#pragma once
// Unpacking a body that arrived gzip-compressed although nobody announced it.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace pictavo {

// Ceiling for what one body may unpack to; a gzip bomb fails instead of eating the memory.
constexpr qint64 kGunzipLimit = 64LL * 1024 * 1024;

// True when the bytes start with 1F 8B 08 00 00 00 00 00: a gzip header without flags or time
// stamp, the only form this program unpacks on sight.
bool HasBareGzipHeader(const QByteArray &bytes);

// Returns the bytes unchanged unless they start with the bare gzip header. Otherwise unpacks them
// with the preferred method ("G": the whole stream as gzip; "Z" or anything else: a zlib stream from
// byte 8 on) and, when that fails or gives nothing, with the other one. When neither works, or the
// result would pass `limit` bytes, the answer is empty and *ok (when given) is false.
QByteArray GunzipStream(const QByteArray &stream, const QString &method, qint64 limit = kGunzipLimit,
                        bool *ok = nullptr);

// Unpacks a stream as its pieces arrive and hands each unpacked block on at once, so a body that
// unpacks to a lot (a gzip bomb) never sits in memory: it fails at the limit having held one block.
//
//   StreamInflater inflater(StreamInflater::kGzip, limit, [&](const char *p, qint64 n) { ... });
//   inflater.feed(piece) ... ; if (!inflater.finish()) ... failed
class StreamInflater {
public:
  // windowBits for zlib: a gzip wrapper, or a zlib one.
  static constexpr int kGzip = 15 + 16;
  static constexpr int kZlib = 15;
  // output gets each unpacked block; false from it stops the unpacking (outputRefused).
  using Output = std::function<bool(const char *data, qint64 size)>;

  StreamInflater(int windowBits, qint64 limit, Output output);
  ~StreamInflater();
  StreamInflater(const StreamInflater &) = delete;
  StreamInflater &operator=(const StreamInflater &) = delete;

  // False once anything failed (bad data, past the limit, output refused). Bytes after the end of
  // the stream are ignored.
  bool feed(const char *data, qint64 size);
  // True when the stream ended cleanly; false when it failed or the input stopped before its end.
  bool finish();
  bool outputRefused() const { return outputRefused_; }
  qint64 produced() const { return produced_; }

private:
  struct Zlib;
  std::unique_ptr<Zlib> z_;
  const qint64 limit_;
  Output output_;
  qint64 produced_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool outputRefused_ = false;
};

} // namespace pictavo
