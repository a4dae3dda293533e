#pragma once
// Unpacking a body that arrived gzip-compressed although nobody announced it.

#include <QByteArray>
#include <QString>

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

} // namespace pictavo
