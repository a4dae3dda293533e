// Queueing and finishing 10,000 lines with their session files, as the savers and the download
// worker do: each line's file is written before it is queued; finishing takes the head and deletes
// its file by the page address. For comparison, finishing by opening every queue file of the session
// to find the line's file (what an index-less session would do), at 1,000 lines.

#include "pipeline/queue_commands.h"
#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/text_files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace pictavo;

namespace {

QString pictureLine(int n)
{
  return u"http://farm1.example/%1_0123abcd_o.jpg|%1_0123abcd A fairly ordinary title [tags] sea sky|O|"
         u"http://site.example/photos/someone/%1/|"_qs.arg(n);
}

QString pageOf(int n)
{
  return u"http://site.example/photos/someone/%1/"_qs.arg(n);
}

// Named mutexes live under $XDG_RUNTIME_DIR: keep the benchmark's slots away from a running program.
struct PrivateRuntime {
  PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
  QTemporaryDir dir;
};

// The data folder on the disk (the system's temporary folder), or in memory (/dev/shm) to show what
// the pipeline itself costs apart from the disk's flushes.
enum Where { OnDisk = 0, InMemory = 1 };

QString baseFolder(Where where)
{
  return where == InMemory && QFileInfo(u"/dev/shm"_qs).isWritable() ? u"/dev/shm/pictavo-bench-XXXXXX"_qs
                                                                     : QString();
}

struct Run {
  QTemporaryDir data;
  PipelineQueues queues;
  std::unique_ptr<DownloadSession> session;
  explicit Run(Where where) : data(baseFolder(where)), session(std::make_unique<DownloadSession>(data.path()))
  {
    session->TakeSlot();
  }
};

void queueLines(Run &run, int count)
{
  for (int n = 0; n < count; ++n)
    EnqueueLine(run.queues, run.session.get(), QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(n));
}

void finishLines(Run &run, int count)
{
  for (int n = 0; n < count; ++n) {
    QString head;
    {
      ThreadStringListLock lock(run.queues.q1);
      head = lock->takeFirst();
    }
    run.session->RemoveSessionFile(QueueId::Q1, pageOf(n));
  }
}

void BM_Queue(benchmark::State &state)
{
  static PrivateRuntime runtime;
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(Where(state.range(1)));
    state.ResumeTiming();
    queueLines(*run, count);
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Finish(benchmark::State &state)
{
  static PrivateRuntime runtime;
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(Where(state.range(1)));
    queueLines(*run, count);
    state.ResumeTiming();
    finishLines(*run, count);
    state.PauseTiming();
    if (run->session->ownFileCount(QueueId::Q1) != 0)
      state.SkipWithError("files left after finishing");
    run.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_FinishByScanningFiles(benchmark::State &state)
{
  static PrivateRuntime runtime;
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(Where(state.range(1)));
    queueLines(*run, count);
    const QString folder = run->session->queueFolder(QueueId::Q1);
    state.ResumeTiming();
    for (int n = 0; n < count; ++n) {
      const QString page = pageOf(n);
      for (const QString &name : ListFiles(folder, run->session->sessionName() + u"_*.*"_qs)) {
        const QString path = folder + u'/' + name;
        if (TryReadTextFile(path).value_or(QString()).contains(page)) {
          DeleteFileIfExists(path);
          break;
        }
      }
    }
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Arguments: number of lines, and 0 on disk / 1 in memory.
BENCHMARK(BM_Queue)
    ->Args({10'000, OnDisk})
    ->Args({10'000, InMemory})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Finish)
    ->Args({10'000, OnDisk})
    ->Args({10'000, InMemory})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FinishByScanningFiles)->Args({1'000, InMemory})->Unit(benchmark::kMillisecond)->Iterations(1);
