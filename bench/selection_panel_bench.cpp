// The selection panel at the size of a long listing: 500 thumbnail lines, against a pictures database
// of 100,000 records of which the listing's first half is saved, with a queue of 200 lines.
// Runs on the offscreen platform.

#include "library/pictures_db.h"
#include "library_fixture.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/selection_panel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace pictavo;

namespace {

constexpr int kRecords = 100000;
constexpr int kLines = 500;

QString idOf(int i)
{
  return QString::number(5000000000LL + i * 7919LL);
}
QString keyOf(int i)
{
  return idOf(i) + QStringLiteral("_%1").arg(i * 2654435761u % 0xfffff, 5, 16, QChar(u'0'));
}
QString pageOf(int i)
{
  return QStringLiteral("/photos/user%1/%2/").arg(i % 97).arg(idOf(i));
}

struct Library : bench::LibraryFolders {
  std::unique_ptr<PicturesDb> db;
  PipelineQueues queues;
  QStringList lines;

  Library()
  {
    QByteArray images("\xEF\xBB\xBF");
    QByteArray files("\xEF\xBB\xBF");
    for (int i = 0; i < kRecords; ++i) {
      const QString file = pictures + u'/' + keyOf(i) + QStringLiteral(" Harbour at dusk_L.jpg");
      images += (keyOf(i) + QStringLiteral("|http://www.photos.localhost") + pageOf(i) +
                 QStringLiteral("|2020-05-06 14:03:09.250\r\n"))
                    .toUtf8();
      files += (file + QStringLiteral("\r\n")).toUtf8();
      // The listing's first half is saved: those files exist.
      if (i < kLines / 2)
        QFile(file).open(QIODevice::WriteOnly);
    }
    writeLists(images, files);
    db = open();
    for (int i = 0; i < 200; ++i)
      queues.q2.Add(QStringLiteral("http://www.photos.localhost") + pageOf(kRecords + i) +
                    QStringLiteral("|id:1|2||/home/u/Pictures/"));
    // The listing: 250 saved pictures, then 250 the database does not know.
    for (int i = 0; i < kLines; ++i) {
      const int n = i < kLines / 2 ? i : kRecords + 1000 + i;
      lines << pageOf(n) + QStringLiteral("|http://farm1.static.photos.localhost/1/") + keyOf(n) +
                   QStringLiteral("_t.jpg|Harbour at dusk ") + QString::number(i);
    }
  }
  SelectionPanelContext context()
  {
    SelectionPanelContext c;
    c.picturesDb = db.get();
    c.queues = &queues;
    return c;
  }
};

Library &library()
{
  static Library lib;
  return lib;
}

// Frames created and laid out; the thumbnails are not loaded yet.
void BM_FillSelectionPanel(benchmark::State &state)
{
  Library &lib = library();
  TThreadStringList jobs;
  SelectionPanelContext c = lib.context();
  c.ieThumbsQueue = &jobs;
  TSelectionPanel panel(c);
  panel.resize(800, 600);
  panel.show();
  for (auto _ : state) {
    panel.ClearSelectionThumbnails();
    jobs.Clear();
    panel.FillSelectionPanel(lib.lines, 1);
    benchmark::DoNotOptimize(panel.frames().size());
  }
  state.counters["frames"] = double(panel.frames().size());
}
BENCHMARK(BM_FillSelectionPanel)->Unit(benchmark::kMillisecond);

// The saved and queued marks of 500 frames. The first refresh after a fill looks every page up in
// the database; later ones only those it did not find.
void BM_RefreshStatus(benchmark::State &state)
{
  Library &lib = library();
  TSelectionPanel panel(lib.context());
  const bool firstAfterFill = state.range(0) == 1;
  panel.FillSelectionPanel(lib.lines, 1);
  for (auto _ : state) {
    if (firstAfterFill) {
      state.PauseTiming();
      panel.ClearSelectionThumbnails();
      panel.FillSelectionPanel(lib.lines, 1);
      state.ResumeTiming();
    }
    panel.bRefreshStatusClick();
  }
  int saved = 0;
  for (const TFrameThumbnail *f : panel.frames())
    saved += f->ImageAlreadyOnDisk ? 1 : 0;
  state.counters["saved"] = saved;
}
BENCHMARK(BM_RefreshStatus)->Arg(1)->Arg(0)->ArgName("firstAfterFill")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
