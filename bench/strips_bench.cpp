// The thumbnail strips at their limit: the search strip filled with 500 frames (pictures not yet
// made) and how long a 10 ms timer waits meanwhile; thumbnails of 500 saved 2048-pixel JPEGs made
// on the worker and then taken from the thumbnail cache; the library search's walk over a files
// list of 100,000 paths. Runs on the offscreen platform.

#include "library/library_search.h"
#include "library/strip_thumbnails.h"
#include "library/thumbnail_strips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace pictavo;

namespace {

constexpr int kFrames = 500;
constexpr int kFilesList = 100000;

// A photograph's worth of decoding work: smooth light, edges and grain.
QImage photoLike(int w, int h)
{
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 777;
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 28) - 8;
      const double wave = std::sin(x * 0.02 + std::sin(y * 0.005) * 3) * 0.5 + 0.5;
      line[x] = qRgb(qBound(0, int(90 + 120 * wave) + grain, 255),
                     qBound(0, int(140 + 60 * wave) + grain, 255), qBound(0, 200 + grain, 255));
    }
  }
  return img;
}

struct Pictures {
  QTemporaryDir dir;
  QString folder = dir.path() + QStringLiteral("/pics");
  QStringList small; // 500 tiny pictures the search strip shows
  QStringList large; // 500 saved 2048 x 1536 JPEGs (one picture, 500 names)

  Pictures()
  {
    QDir().mkpath(folder);
    QImage tiny(16, 12, QImage::Format_RGB32);
    tiny.fill(Qt::darkCyan);
    const QString tinyFile = folder + QStringLiteral("/tiny.jpg");
    tiny.save(tinyFile);
    const QString bigFile = dir.path() + QStringLiteral("/big.jpg");
    photoLike(2048, 1536).save(bigFile, "jpeg", 90);
    QDir().mkpath(folder + QStringLiteral("/large"));
    for (int i = 0; i < kFrames; ++i) {
      small << folder +
                   QStringLiteral("/%1_abc Harbour at dusk %2 [tags] boats_L.jpg").arg(4000000 + i).arg(i);
      QFile::copy(tinyFile, small.last());
      large << folder + QStringLiteral("/large/%1_def Lake at dawn %2_O.jpg").arg(7000000 + i).arg(i);
      QFile::copy(bigFile, large.last());
    }
  }
};

Pictures &pictures()
{
  static Pictures p;
  return p;
}

// The bottom of the main window as the strips need it.
struct Bottom {
  QSplitter splitter{Qt::Vertical};
  QTabWidget *pages = new QTabWidget;
  std::unique_ptr<TThumbnailStrips> strips;

  explicit Bottom(int threads)
  {
    auto *top = new QWidget;
    splitter.addWidget(top);
    splitter.addWidget(pages);
    for (const char *name : {"tsSessionPictures", "tsAllPictures"}) {
      auto *page = new QWidget;
      page->setObjectName(QString::fromLatin1(name));
      pages->addTab(page, QString::fromLatin1(name));
    }
    splitter.resize(1190, 700);
    splitter.setSizes({500, 200});
    splitter.show();
    StripsContext c;
    c.pcBottom = pages;
    c.splitterBottom = &splitter;
    c.picturesFolder = [] { return pictures().folder; };
    c.ensureBottomArea = [] {};
    c.thumbnailThreads = threads;
    strips = std::make_unique<TThumbnailStrips>(c);
  }
};

// From the search's end to the strip holding and painting its 500 frames; the pictures are made
// meanwhile by the worker and placed as they come. The counter gives the longest wait of a 10 ms
// timer while the strip fills.
void BM_FillSearchStrip(benchmark::State &state)
{
  Bottom bottom(2);
  const QStringList &paths = pictures().small;
  qint64 longestGap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bottom.strips->ClearStrip(QStringLiteral("search"));
    while (bottom.strips->thumbnails()->Pending() > 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    state.ResumeTiming();

    sinceTick.start();
    ticker.start();
    bottom.strips->FillSearchStrip(paths, false);
    while (bottom.strips->filling())
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    bottom.splitter.repaint();
    ticker.stop();
    if (bottom.strips->strip(TThumbnailStrips::SearchStrip).FramesXAr.size() != kFrames)
      state.SkipWithError("the strip is not full");
  }
  state.counters["longestTimerGapMs"] = double(longestGap);
}
BENCHMARK(BM_FillSearchStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 thumbnails on the worker's threads (state.range(0)): made from the JPEGs with an empty cache,
// or (range(1) == 1) taken from the cache the first pass wrote.
void BM_StripThumbnails(benchmark::State &state)
{
  const bool fromCache = state.range(1) == 1;
  const QString thumbs = pictures().folder + QStringLiteral("/thumbs");
  StripThumbnails worker(int(state.range(0)));
  int delivered = 0;
  // The GUI thread sleeps in its event loop between deliveries, as the window's does: both cores
  // are the worker's.
  QEventLoop loop;
  QObject::connect(&worker, &StripThumbnails::picturesReady,
                   [&](const QList<StripThumbnails::Delivery> &batch) {
                     delivered += int(batch.size());
                     if (delivered >= kFrames)
                       loop.quit();
                   });
  const auto run = [&] {
    delivered = 0;
    quint64 id = 1;
    for (const QString &path : pictures().large)
      worker.Add(StripThumbnails::Job{id++, path, thumbs, pictures().folder, 150});
    loop.exec();
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (fromCache) {
      if (!QFileInfo::exists(thumbs))
        run();
    } else {
      QDir(thumbs).removeRecursively();
    }
    state.ResumeTiming();
    run();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_StripThumbnails)
    ->Args({2, 0})
    ->Args({2, 1})
    ->ArgNames({"threads", "fromCache"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The walk of the library search over 100,000 paths, 600 of which match and exist.
void BM_SearchLibrary100k(benchmark::State &state)
{
  static QTemporaryDir dir;
  static QStringList files = [] {
    QStringList out;
    for (int i = 0; i < kFilesList; ++i) {
      const bool match = i % (kFilesList / 600) == 0;
      out << dir.path() + QStringLiteral("/pics/sub%1/%2_abc%3 %4_L.jpg")
                              .arg(i % 40)
                              .arg(8000000 + i)
                              .arg(i)
                              .arg(match ? QStringLiteral("Sea view") : QStringLiteral("Mountain road"));
      if (match) {
        QDir().mkpath(QFileInfo(out.last()).absolutePath());
        QFile(out.last()).open(QIODevice::WriteOnly);
      }
    }
    return out;
  }();
  LibrarySearchResult result;
  for (auto _ : state) {
    result = SearchLibrary(files, QStringLiteral("sea view"));
    benchmark::DoNotOptimize(result.paths.size());
  }
  state.counters["shown"] = double(result.paths.size());
  state.counters["limitReached"] = result.limitReached ? 1 : 0;
}
BENCHMARK(BM_SearchLibrary100k)->Unit(benchmark::kMillisecond);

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
