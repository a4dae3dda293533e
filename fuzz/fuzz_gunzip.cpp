// A body that starts like a gzip stream but holds anything: both unpacking methods, within a small
// limit so the bomb checks are met often. The answer is the body unpacked within the limit, or
// empty with the failure said.

#include "fuzz_support.h"

#include "support/gunzip_stream.h"

using namespace pictavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QByteArray stream = fuzz::BytesOf(bytes, size);
  constexpr qint64 kLimit = 256 * 1024;
  for (const QString &method : {QStringLiteral("G"), QStringLiteral("Z")}) {
    bool ok = true;
    const QByteArray out = GunzipStream(stream, method, kLimit, &ok);
    if (!HasBareGzipHeader(stream)) {
      FUZZ_CHECK(ok && out == stream, method);
      continue;
    }
    FUZZ_CHECK(out.size() <= kLimit, QString::number(out.size()));
    FUZZ_CHECK(ok || out.isEmpty(), QString::number(out.size()));
  }
  return 0;
}
