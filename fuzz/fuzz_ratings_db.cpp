// "pd_ratings.db" holding anything: every key in it read as the stars strip reads it, then a new
// rating written for one of them (and for a new key), which must be what is read back afterwards
// while every other rating stays as it was.

#include "fuzz_support.h"

#include "library/pictures_db.h"
#include "library/ratings.h"
#include "support/text_files.h"

#include <QDir>
#include <QRegularExpression>

using namespace pictavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QString data = fuzz::ScratchFolder() + QStringLiteral("/data");
  QDir().mkpath(data);
  const QString path = RatingsDbPath(data);
  fuzz::PlantFile(path, fuzz::BytesOf(bytes, size));

  // The keys as the file names them, each with the rating it reads as before any write.
  QStringList keys;
  for (const QString &line :
       DecodeText(fuzz::BytesOf(bytes, size)).split(QRegularExpression(u"\r\n|\n|\r"_qs))) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && keys.size() < 16)
      keys << line.left(eq);
  }
  QList<int> before;
  for (const QString &key : keys) {
    const int n = ReadRating(data, key);
    FUZZ_CHECK(n == 0 || (n >= kMinRating && n <= kMaxRating), key);
    before << n;
  }

  const int stars = int(size % kMaxRating) + 1;
  // A key read from a file in UTF-16 may hold half a character, which no written file can keep.
  const QString key =
      keys.isEmpty() || !keys.first().isValidUtf16() ? QStringLiteral("4711_ab") : keys.first();
  const bool writable = !key.contains(u'=') && !key.contains(u'\r') && !key.contains(u'\n');
  const bool written = WriteRating(data, key, stars);
  FUZZ_CHECK(written == writable, key);
  if (!written)
    return 0;
  FUZZ_CHECK(ReadRating(data, key) == stars, key);
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (keys[i].compare(key, Qt::CaseInsensitive) != 0 && keys[i].isValidUtf16())
      FUZZ_CHECK(ReadRating(data, keys[i]) == before[i], keys[i]);
  }
  FUZZ_CHECK(WriteRating(data, QStringLiteral("9_new"), 3) && ReadRating(data, QStringLiteral("9_new")) == 3,
             TryReadTextFile(path).value_or(QString()));
  return 0;
}
