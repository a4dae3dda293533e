// The pictures database at the size a long-used library reaches: 50,000 records and as many files.
// Files live in a temporary folder; each benchmark builds its database once.

#include "library/pictures_db.h"
#include "library/pictures_db_file.h"
#include "library_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace pictavo;

namespace {

constexpr int kRecords = 50000;

QString keyOf(int i)
{
  // id is 5,000,000,000 + i×7919, so ids never repeat. The suffix is i×2654435761 (unsigned, wraps
  // modulo 2^32) mod 0xfffff in five hex digits: i=1 gives "5000007919_78394".
  return QStringLiteral("%1_%2")
      .arg(5000000000LL + i * 7919LL)
      .arg(i * 2654435761u % 0xfffff, 5, 16, QChar(u'0'));
}
QString pageOf(int i)
{
  return QStringLiteral("http://www.photos.localhost/photos/user%1/%2/")
      .arg(i % 97)
      .arg(5000000000LL + i * 7919LL);
}

struct Library : bench::LibraryFolders {
  Library()
  {
    // Both lists start with a UTF-8 byte-order mark, as writeLists expects.
    QByteArray images("\xEF\xBB\xBF");
    QByteArray files("\xEF\xBB\xBF");
    for (int i = 0; i < kRecords; ++i) {
      images += (keyOf(i) + u'|' + pageOf(i) + QStringLiteral("|2020-05-06 14:03:09.250\r\n")).toUtf8();
      // Paths are spread over 50 sub folders. Only the list is written: no picture file is
      // created.
      files += (pictures + QStringLiteral("/sub%1/").arg(i % 50) + keyOf(i) +
                QStringLiteral(" Harbour at dusk [tags] sea boats_L.jpg\r\n"))
                   .toUtf8();
    }
    writeLists(images, files);
  }
};

Library &library()
{
  // Built once and shared by every benchmark that follows.
  static Library lib;
  return lib;
}

void BM_OpenBothLists(benchmark::State &state)
{
  Library &lib = library();
  for (auto _ : state) {
    // Each iteration reads both lists from disk again.
    auto db = lib.open();
    benchmark::DoNotOptimize(db->ImagesDbCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenBothLists)->Unit(benchmark::kMillisecond);

void BM_FindPictureRecord(benchmark::State &state)
{
  auto db = library().open();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db->FindPictureRecord(keyOf(i)));
    // A step of 7 is coprime with 50,000, so every key is visited before any repeats.
    i = (i + 7) % kRecords;
  }
}
BENCHMARK(BM_FindPictureRecord);

void BM_FindImageIdXByPageUrl(benchmark::State &state)
{
  auto db = library().open();
  const bool hit = state.range(0) != 0;
  int i = 0;
  for (auto _ : state) {
    // A hit adds a set path after a stored page address. A miss uses an index past kRecords, which
    // the lists never held.
    const QString address = hit ? pageOf(i) + QStringLiteral("in/set-72157/") : pageOf(i + kRecords);
    benchmark::DoNotOptimize(db->FindImageIdXByPageUrl(address));
    i = (i + 7) % kRecords;
  }
}
BENCHMARK(BM_FindImageIdXByPageUrl)->ArgName("hit")->Arg(1)->Arg(0);

// What a walk over the list costs for the same miss, for comparison with the index above.
void BM_PageUrlWalkBaseline(benchmark::State &state)
{
  auto db = library().open();
  const QStringList lines = db->ImagesDbLines();
  int i = 0;
  for (auto _ : state) {
    const QString address = pageOf(i + kRecords);
    bool found = false;
    for (const QString &line : lines) {
      if (line.contains(address)) {
        found = true;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
    ++i;
  }
}
BENCHMARK(BM_PageUrlWalkBaseline)->Unit(benchmark::kMicrosecond);

// A miss is the usual case (is this thumbnail's picture already on disk?); a hit asks the disk.
void BM_FindLocalFileMiss(benchmark::State &state)
{
  auto db = library().open();
  int i = 0;
  for (auto _ : state) {
    // Keys from kRecords on are absent from the files list.
    benchmark::DoNotOptimize(db->FindLocalFile(keyOf(i + kRecords)));
    ++i;
  }
}
BENCHMARK(BM_FindLocalFileMiss);

void BM_AddPictureRecord(benchmark::State &state)
{
  auto db = library().open();
  int i = 0;
  for (auto _ : state) {
    // Adds keys past kRecords. Fixed iterations keep the growth at 2,000 records.
    db->AddPictureRecord(keyOf(kRecords + i), pageOf(kRecords + i));
    ++i;
  }
  state.counters["records"] = db->ImagesDbCount();
}
BENCHMARK(BM_AddPictureRecord)->Iterations(2000);

void BM_ReloadUnchanged(benchmark::State &state)
{
  auto db = library().open();
  for (auto _ : state)
    benchmark::DoNotOptimize(db->ReloadImagesDbIfChanged());
}
BENCHMARK(BM_ReloadUnchanged);

// Another instance appended one line: only that line is read and merged.
void BM_ReloadAfterOneForeignAppend(benchmark::State &state)
{
  auto db = library().open();
  const QString path = library().data + QStringLiteral("/pd_images.db");
  int i = 0;
  for (auto _ : state) {
    // The append is left out of the timing: only the reload is measured.
    state.PauseTiming();
    // The 2×kRecords offset keeps these keys apart from the kRecords+i keys that
    // BM_AddPictureRecord added.
    AppendDbLine(path, (keyOf(2 * kRecords + i) + u'|' + pageOf(2 * kRecords + i) +
                        QStringLiteral("|2020-05-06 14:03:09.250"))
                           .toUtf8());
    ++i;
    state.ResumeTiming();
    benchmark::DoNotOptimize(db->ReloadImagesDbIfChanged());
  }
}
BENCHMARK(BM_ReloadAfterOneForeignAppend)->Iterations(2000);

} // namespace
