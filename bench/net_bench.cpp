// Download throughput on loopback: TIEHttp's streaming mode writing a 200 MB body to disk, beside
// the curl command-line tool fetching the same body from the same in-process server into a file.
// Peak memory is reported too: this process's resident peak (server and client together) and the
// curl children's peak.

#include "net/ie_http.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

// Declared here so posix_spawnp can hand each curl child this process's environment, including
// PATH for finding curl.
extern char **environ;

namespace {

// 200,000,000 bytes (decimal megabytes), the body size both clients must deliver whole.
constexpr size_t kBodySize = 200 * 1000 * 1000;
// One MiB, the most any single provider call writes.
constexpr size_t kBlock = 1 << 20;

class BenchServer {
public:
  BenchServer() : block_(kBlock, 'p')
  {
    http_.Get("/body", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content_provider(kBodySize, "application/octet-stream",
                               [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                 // The last chunk is cut to what remains: at offset 199,500,000
                                 // only 500,000 bytes are left, so n is 500,000 even if length and
                                 // kBlock allow more.
                                 const size_t n = std::min({length, kBlock, kBodySize - offset});
                                 return sink.write(block_.data(), n);
                               });
    });
    // Binds loopback only, on a port the system picks; url() reads it from port_.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    // Waits until the listening thread is actually serving, so the first request cannot arrive
    // before the server is ready.
    while (!http_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BenchServer()
  {
    // stop() makes listen_after_bind() return, so the join below can finish.
    http_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

private:
  std::string block_;
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
};

// Function-local static: the server starts on first use, is shared by every benchmark and stops at
// exit.
BenchServer &server()
{
  static BenchServer instance;
  return instance;
}

double maxRssMiB(int who)
{
  rusage usage{};
  getrusage(who, &usage);
  // ru_maxrss is a peak, so the value never falls during the process's life.
  return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_TIEHttpStreamToFile(benchmark::State &state)
{
  const QString url = QString::fromStdString(server().url());
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("body.bin"));
  pictavo::TIEHttp ie;
  ie.AllowCompression = false;
  qint64 packets = 0;
  ie.OnPacketRead = [&](pictavo::TIEHttp &) { ++packets; };
  for (auto _ : state) {
    ie.ExecuteToFile(url, target);
    // Each run must produce the full body on disk, or the result is marked as an error.
    if (QFile(target).size() != qint64(kBodySize))
      state.SkipWithError("short file");
    // Removed so every iteration writes a fresh file.
    QFile::remove(target);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
  // RUSAGE_SELF covers the server thread as well as the client, both in this process.
  state.counters["peak_rss_MiB_process"] = maxRssMiB(RUSAGE_SELF);
  state.counters["packets_per_run"] = double(packets) / double(state.iterations());
}

void runCurl(benchmark::State &state, const std::string &output)
{
  const std::string url = server().url();
  // Runs as: curl -s -o <output> <url>. The strings behind argv outlive the loop because output
  // and url live for the whole function.
  char *argv[] = {const_cast<char *>("curl"),      const_cast<char *>("-s"),
                  const_cast<char *>("-o"),        const_cast<char *>(output.c_str()),
                  const_cast<char *>(url.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("curl could not be started");
      return;
    }
    int status = 0;
    // The child must be reaped: RUSAGE_CHILDREN only counts children that have been waited for.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
  // The peak of the largest reaped curl child, not a sum over runs.
  state.counters["peak_rss_MiB_curl"] = maxRssMiB(RUSAGE_CHILDREN);
}

void BM_CurlToFile(benchmark::State &state)
{
  QTemporaryDir dir;
  runCurl(state, dir.filePath(QStringLiteral("curl.bin")).toStdString());
}

void BM_CurlToDevNull(benchmark::State &state)
{
  // Writing to /dev/null separates curl's network cost from the cost of writing to disk.
  runCurl(state, "/dev/null");
}

} // namespace

// Real time is used because the work runs on the server thread, and for curl in child processes,
// which the caller's CPU time would miss.
BENCHMARK(BM_TIEHttpStreamToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
