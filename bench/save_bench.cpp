// The whole download pipeline against the plain cost of the same requests: 1,000 small picture
// pages of the demo site queued as "Save selected" queues them, expanded and saved by the real
// workers with no pacing (as with the demo site), beside one libcurl handle fetching the same 2,000
// addresses (each page, then its file) one after another in one process. Both fetch from the same
// in-process demo site, whose pictures are painted once before either is timed. A third benchmark
// saves a few pages at the default 1000 ms page pace, to show what a page costs then.
//
// Peak memory is the process's resident peak: run one benchmark per process
// (--benchmark_filter) to read each one's own.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "net/ie_http.h"
#include "pipeline/pipeline.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>

using namespace pictavo;

namespace {

// Takes nothing the workers report: the benchmark measures the workers.
class QuietHost : public PipelineHost {
public:
  void ShowQueueStatus(const QString &) override {}
  void ShowDownloadStatus() override {}
  void QueueFinished() override {}
  void LogMessage(const QString &) override {}
  void AddToListViewQueue(const QString &, const QString &) override {}
  void SetListViewQueueStatus(const QString &, const QString &) override {}
  void ImageDownloaded(const QString &, const QImage &) override {}
  void NotEnoughDiskSpace(const QString &) override {}
  void ShowRowNotice(const QString &, const QString &) override {}
  void ShowPrivatePanel(const QString &) override {}
  void HidePrivatePanel() override {}
  QString RenderInHiddenBrowser(const QString &, std::chrono::milliseconds) override { return QString(); }
};

DemoSite &site()
{
  static DemoSite s;
  static const bool started = s.start();
  (void)started;
  return s;
}

constexpr int kBulkPictures = 1000;

const DemoAccount &bulkAccount()
{
  return *demoCatalogue().account(QStringLiteral("bulk"));
}

QStringList pages(int count = kBulkPictures)
{
  QStringList out;
  for (int idx : bulkAccount().pictures.mid(0, count))
    out << site().picturePageUrl(demoCatalogue().pictures[idx]);
  return out;
}

QStringList fileUrls()
{
  QStringList out;
  for (int idx : bulkAccount().pictures)
    out << site().pictureUrl(demoCatalogue().pictures[idx], QString());
  return out;
}

size_t toFile(char *data, size_t size, size_t count, void *file)
{
  return std::fwrite(data, size, count, static_cast<FILE *>(file));
}
size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

// One easy handle for every request, as a careful sequential client would keep its connection.
// Gives false when any request fails.
bool fetchAll(const QStringList &pageUrls, const QStringList &files, const QString &folder)
{
  CURL *curl = curl_easy_init();
  bool ok = true;
  for (qsizetype i = 0; i < pageUrls.size() && ok; ++i) {
    curl_easy_setopt(curl, CURLOPT_URL, pageUrls[i].toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    ok = curl_easy_perform(curl) == CURLE_OK;
    FILE *out = std::fopen(QDir(folder).filePath(QString::number(i)).toLocal8Bit().constData(), "wb");
    curl_easy_setopt(curl, CURLOPT_URL, files[i].toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    ok = ok && curl_easy_perform(curl) == CURLE_OK;
    std::fclose(out);
  }
  curl_easy_cleanup(curl);
  return ok;
}


long peakKb()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void savePages(benchmark::State &state, int count, std::chrono::milliseconds pageInterval)
{
  const QStringList addresses = pages(count);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    QuietHost host;
    Pipeline::Config config;
    config.dataFolder = dir.filePath(u"data"_qs);
    config.picturesFolder = dir.filePath(u"pictures"_qs);
    QDir().mkpath(config.dataFolder);
    config.sitePrefix = site().sitePrefix();
    using namespace std::chrono_literals;
    config.timing.pageFetchInterval = pageInterval;
    Pipeline pipeline(host, config);
    if (!pipeline.Start()) {
      state.SkipWithError("no session slot");
      return;
    }
    QueueListModel list;
    state.ResumeTiming();
    for (const QString &address : addresses)
      pipeline.QueuePicturePage(list, address, 0, QString(), pipeline.DownloadFolder(QString()));
    while (!pipeline.Idle())
      QThread::msleep(1);
    state.PauseTiming();
    pipeline.Close();
    const qsizetype saved = QDir(pipeline.DownloadFolder(QString())).entryList(QDir::Files).size();
    if (saved != addresses.size()) {
      state.SkipWithError("not every picture was saved");
      return;
    }
    state.counters["pictures"] = double(saved);
    state.ResumeTiming();
  }
  state.counters["peak_rss_kb"] = double(peakKb());
  const auto perItem = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
  state.counters["s_per_page"] = benchmark::Counter(double(addresses.size()), perItem);
  // Paced, the first page goes at once and each later one a pace after the one before.
  if (pageInterval.count() > 0 && addresses.size() > 1)
    state.counters["s_between_pages"] = benchmark::Counter(double(addresses.size() - 1), perItem);
}

void BM_PipelineSave(benchmark::State &state)
{
  using namespace std::chrono_literals;
  savePages(state, kBulkPictures, 0ms);
}

void BM_PipelineSavePaced(benchmark::State &state)
{
  using namespace std::chrono_literals;
  savePages(state, 10, 1000ms);
}

void BM_PlainSequentialFetch(benchmark::State &state)
{
  const QStringList addresses = pages();
  const QStringList files = fileUrls();
  for (auto _ : state) {
    QTemporaryDir dir;
    if (!fetchAll(addresses, files, dir.path())) {
      state.SkipWithError("a request failed");
      return;
    }
  }
  state.counters["requests"] = double(2 * addresses.size());
  state.counters["peak_rss_kb"] = double(peakKb());
}

} // namespace

BENCHMARK(BM_PipelineSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainSequentialFetch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PipelineSavePaced)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
  demoCatalogueAddBulkAccount(kBulkPictures);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QCoreApplication app(argc, argv);
  {
    // The demo site paints each picture on its first request: pay that before anything is timed.
    QTemporaryDir warm;
    if (!fetchAll(pages(), fileUrls(), warm.path())) {
      std::fprintf(stderr, "save_bench: the demo site did not answer\n");
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
