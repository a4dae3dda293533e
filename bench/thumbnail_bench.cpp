// Thumbnails as the strips make them: a 4000x3000 JPEG and a 2000x1500 PNG to 150 pixels high.
// The inputs are generated (deterministically) into a temporary folder; set PICTAVO_BENCH_INPUTS
// to a folder to keep them there, e.g. to time other tools on the very same files.

#include "library/image_holder.h"
#include "library/lanczos_resample.h"
#include "library/picture_fit.h"
#include "library/thumbnail_cache.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace pictavo;

namespace {

// Smooth light, a few hard edges and some fine texture: roughly what a photograph costs to decode.
QImage photoLike(int w, int h)
{
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    const double fy = double(y) / h;
    for (int x = 0; x < w; ++x) {
      const double fx = double(x) / w;
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 28) - 8;
      const double wave = std::sin(fx * 40 + std::sin(fy * 9) * 3) * 0.5 + 0.5;
      const bool ground = fy > 0.55 + 0.08 * std::sin(fx * 11);
      int r, g, b;
      if (ground) {
        r = int(60 + 70 * wave * fy), g = int(100 + 90 * wave), b = int(40 + 30 * fy);
      } else {
        r = int(90 + 120 * fy), g = int(140 + 80 * fy), b = int(220 - 20 * wave);
      }
      line[x] = qRgb(qBound(0, r + grain, 255), qBound(0, g + grain, 255), qBound(0, b + grain, 255));
    }
  }
  return img;
}

struct Inputs {
  QTemporaryDir temp;
  QString folder;
  QString jpeg, png, out;
  Inputs()
  {
    folder = qEnvironmentVariable("PICTAVO_BENCH_INPUTS");
    if (folder.isEmpty())
      folder = temp.path();
    QDir().mkpath(folder);
    jpeg = QDir(folder).filePath(QStringLiteral("photo_4000x3000.jpg"));
    png = QDir(folder).filePath(QStringLiteral("photo_2000x1500.png"));
    out = QDir(temp.path()).filePath(QStringLiteral("thumb.png"));
    if (!QFileInfo::exists(jpeg))
      photoLike(4000, 3000).save(jpeg, "jpeg", 90);
    if (!QFileInfo::exists(png))
      photoLike(2000, 1500).save(png, "png");
  }
};

Inputs &inputs()
{
  static Inputs in;
  return in;
}

void thumbnail(benchmark::State &state, const QString &source, bool save)
{
  for (auto _ : state) {
    ImageHolder image(0, 150);
    const FitResult r = LoadPictureFitted(image, source, fitHeight);
    if (r.load != PictureLoad::Loaded || image.height() != 150)
      state.SkipWithError("thumbnail failed");
    if (save)
      SavePicturePng(image, inputs().out);
    benchmark::DoNotOptimize(image.picture().constBits());
  }
}

void BM_JpegThumbnail(benchmark::State &state) { thumbnail(state, inputs().jpeg, false); }
void BM_JpegThumbnailSaved(benchmark::State &state) { thumbnail(state, inputs().jpeg, true); }
void BM_PngThumbnail(benchmark::State &state) { thumbnail(state, inputs().png, false); }
void BM_PngThumbnailSaved(benchmark::State &state) { thumbnail(state, inputs().png, true); }

// What shrink-on-load saves: the same JPEG decoded at full size, then resampled.
void BM_JpegFullDecodeThenResample(benchmark::State &state)
{
  for (auto _ : state) {
    QImage full(inputs().jpeg);
    benchmark::DoNotOptimize(ResampleLanczos3(full, 200, 150).constBits());
  }
}

// The resample alone, from pictures already in memory.
void BM_Resample(benchmark::State &state)
{
  const QImage source = photoLike(int(state.range(0)), int(state.range(1)));
  const int w = int(state.range(0) * 150 / state.range(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(ResampleLanczos3(source, w, 150).constBits());
}

} // namespace

BENCHMARK(BM_JpegThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegThumbnailSaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFullDecodeThenResample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngThumbnailSaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Args({2000, 1500})->Args({500, 375})->Unit(benchmark::kMillisecond);
