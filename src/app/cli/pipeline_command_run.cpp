/*
 * Sets up, drives and ends a download run for the pipeline commands. ReadPipelineOptions turns the
 * shared options into a PipelineSetup, and StartPipeline builds the console host and the pipeline
 * from it. RunUntilIdle polls until the pipeline is idle or a stop signal came, then FinishRun, or
 * StopRun after a stop, closes the pipeline and prints the outcome. The signal handler raises two
 * flags: one read by this loop, and an atomic one handed to transfers through StopFlag.
 */
#include "pipeline_command_run.h"

#include "pipeline/download_session.h"
#include "platform/program_folders.h"
#include "support/file_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace pictavo::cli {

namespace {

// A volatile sig_atomic_t is the type a signal handler may portably write; StopRequested reads it
// from the command's loop.
volatile std::sig_atomic_t stopSignal = 0;
// The same, for transfers to watch: a lock-free atomic may be set from a signal handler.
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Only records which signal came and raises both flags; it does nothing else, since little more is
// allowed inside a handler.
extern "C" void onStopSignal(int sig)
{
  stopSignal = sig;
  stopFlag = true;
}

// How often the command's loop looks at the queues and the stop flag.
constexpr unsigned long kRunLoopMs = 50;

// One shared stderr stream keeps the messages of these functions in order; it buffers, which is
// why each message here is followed by a flush.
QTextStream &err()
{
  static QTextStream stream(stderr);
  return stream;
}

} // namespace

void AddPipelineOptions(CommandLine &command)
{
  command.add({u"data"_qs, u"Data folder (databases, sessions, histories)."_qs, u"DIR"_qs});
  command.add({u"pictures"_qs, u"Pictures folder."_qs, u"DIR"_qs});
  command.add({u"site"_qs, u"Photo site prefix, \"http://\" and its host."_qs, u"PREFIX"_qs});
  command.add({u"skip-private"_qs, u"Skip private pictures instead of waiting for approval."_qs});
  command.add({u"wait-approval"_qs, u"Wait for a private picture's approval even when standard input is no "
                                    u"terminal (by default such a picture is then skipped and kept)."_qs});
  command.add(
      {u"cookies"_qs, u"Netscape cookie file, read again while a private picture waits."_qs, u"FILE"_qs});
  command.add({u"page-interval"_qs, u"Least time between two requests to the photo site's pages, in ms "
                                    u"(default 1000; picture files are not paced)."_qs,
               u"MS"_qs});
  command.add({{u"q"_qs, u"quiet"_qs}, u"Print failures only."_qs});
  command.add({u"json"_qs, u"One JSON object per finished line on standard output, a summary object last."_qs});
}

std::optional<PipelineSetup> ReadPipelineOptions(const CommandLine &command, QString &error, bool writes)
{
  PipelineSetup setup;
  if (command.isSet(u"skip-private"_qs) && command.isSet(u"wait-approval"_qs)) {
    error = QStringLiteral("--skip-private and --wait-approval exclude each other");
    return std::nullopt;
  }
  setup.dataFolder = command.isSet(u"data"_qs) ? command.value(u"data"_qs) : DataFolder();
  if (!setup.dataFolder.isEmpty())
    setup.dataFolder = QFileInfo(setup.dataFolder).absoluteFilePath();
  if (setup.dataFolder.isEmpty() || !QDir().mkpath(setup.dataFolder)) {
    const QString why = FolderWriteProblem(setup.dataFolder);
    error = QStringLiteral("cannot use the data folder ") + setup.dataFolder +
            (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    return std::nullopt;
  }
  // A run whose lines cannot be kept would claim at its end that they were: better not start.
  if (writes) {
    if (const QString why = FolderWriteProblem(setup.dataFolder); !why.isEmpty()) {
      error = DataFolderUnwritableText(setup.dataFolder, why);
      return std::nullopt;
    }
  }
  if (command.isSet(u"pictures"_qs))
    setup.picturesFolder = QFileInfo(command.value(u"pictures"_qs)).absoluteFilePath();
  setup.sitePrefix = command.value(u"site"_qs);
  while (setup.sitePrefix.endsWith(u'/'))
    setup.sitePrefix.chop(1);
  setup.skipPrivate = command.isSet(u"skip-private"_qs);
  setup.waitApproval = command.isSet(u"wait-approval"_qs);
  setup.quiet = command.isSet(u"quiet"_qs);
  setup.json = command.isSet(u"json"_qs);
  // The interval must parse as a whole number of 0 or more; "abc" or "-5" is refused rather than
  // replaced by the default.
  if (command.isSet(u"page-interval"_qs)) {
    bool ok = false;
    const int ms = command.value(u"page-interval"_qs).toInt(&ok);
    if (!ok || ms < 0) {
      error = QStringLiteral("--page-interval takes a number of milliseconds, 0 or more");
      return std::nullopt;
    }
    setup.pageIntervalMs = ms;
  }
  setup.cookieFile = command.value(u"cookies"_qs);
  // A named cookie file must exist when the run starts; it is read again later while a private
  // picture waits.
  if (!setup.cookieFile.isEmpty() && !QFileInfo(setup.cookieFile).isFile()) {
    error = QStringLiteral("no such cookie file: ") + setup.cookieFile;
    return std::nullopt;
  }
  return setup;
}

QString SitePrefixOf(const QString &address)
{
  const QUrl url(address);
  if (!url.isValid() || url.host().isEmpty())
    return QString();
  return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                      QUrl::StripTrailingSlash);
}

// Returns the default timings, all shortened together only when PICTAVO_FAST_TIMINGS is exactly 1;
// any other value, or none, leaves them as they are.
PipelineTiming CommandTiming()
{
  PipelineTiming timing;
  if (qEnvironmentVariableIntValue("PICTAVO_FAST_TIMINGS") == 1) {
    using namespace std::chrono_literals;
    timing.poll = 50ms;
    timing.failurePause = 100ms;
    timing.hiddenBrowserWait = 500ms;
    timing.hiddenBrowserCheck = 20ms;
    timing.diskWait = 100ms;
    timing.saverPoll = 10ms;
    timing.pageFetchInterval = 0ms;
    timing.rateLimitBackoff = 50ms;
    timing.lowSpeedSeconds = 3;
  }
  return timing;
}

// Builds one cookie jar shared by the host and the pipeline, then the host, then the pipeline on
// top of the host. The host is attached back before Start, and is given the pictures folder only
// after Start, taking it from the pipeline. When Start fails the error is printed and an empty
// RunningPipeline is returned.
RunningPipeline StartPipeline(const PipelineSetup &setup, const char *command)
{
  RunningPipeline run;
  CookieJarPtr cookies = std::make_shared<CookieJar>();
  if (!setup.cookieFile.isEmpty())
    cookies->load(setup.cookieFile);
  ConsoleHost::Options options;
  options.skipPrivate = setup.skipPrivate;
  // Nobody at a pipe or in a cron job can approve a picture in a browser and say so.
  options.skipUnapproved = !setup.waitApproval && isatty(STDIN_FILENO) != 1;
  options.cookies = cookies;
  options.cookieFile = setup.cookieFile;
  options.quiet = setup.quiet;
  options.json = setup.json;
  run.host = std::make_unique<ConsoleHost>(std::move(options));

  Pipeline::Config config;
  config.dataFolder = setup.dataFolder;
  config.picturesFolder = setup.picturesFolder;
  config.sitePrefix = setup.sitePrefix;
  config.cookies = cookies;
  config.timing = CommandTiming();
  // An interval from the command line overrides the timing's own one, the fast one included; a
  // negative value leaves the timing's interval in place.
  if (setup.pageIntervalMs >= 0)
    config.timing.pageFetchInterval = std::chrono::milliseconds(setup.pageIntervalMs);
  ConsoleHost *host = run.host.get();
  // Database and session messages go through the host, so they keep the progress line intact and
  // follow --quiet.
  config.dbHooks.showInfo = [host](const QString &text) { host->message(text); };
  config.dbHooks.logMessage = [host](const QString &text) { host->message(text); };
  config.sessionNotices = [host](const QString &text) { host->message(text); };
  run.pipeline = std::make_unique<Pipeline>(*run.host, std::move(config));
  run.host->attach(run.pipeline.get());
  if (!run.pipeline->Start()) {
    err() << "pictavo-cli " << command << ": " << kCouldNotInitializeSession << '\n';
    err().flush();
    return {};
  }
  run.host->setPicturesFolder(run.pipeline->picturesFolder());
  return run;
}

void InstallStopSignals()
{
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // A second signal ends the process the usual way, for a user who does not want to wait.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool> *StopFlag()
{
  return &stopFlag;
}

bool StopRequested()
{
  return stopSignal != 0;
}

// Returns the stop status once a stop signal has come, or nothing when the pipeline is idle. About
// every 50 ms it removes from q1 the picture lines the host gives up, reloads the cookies if they
// changed and redraws the progress line. The q1 lock is taken here on the command's thread,
// because the host's calls never take a queue's lock.
std::optional<int> RunUntilIdle(RunningPipeline &run)
{
  Pipeline &pipeline = *run.pipeline;
  while (!pipeline.Idle()) {
    if (StopRequested())
      return kExitStopped;
    for (const QString &fileUrl : run.host->takeLinesToGiveUp(kGiveUpRounds)) {
      // Out of the queue, but its session file stays for a later resume.
      ThreadStringListLock lock(pipeline.queues().q1);
      // Lines are matched by their address, so every q1 line whose address is that file goes.
      lock->removeIf([&](const QString &line) { return QueueLineAddress(line) == fileUrl; });
    }
    run.host->reloadCookiesIfChanged();
    run.host->refreshProgress();
    QThread::msleep(kRunLoopMs);
  }
  return std::nullopt;
}

// Closes the pipeline, then reports and sums up the run. extraFailures are reported as failed
// lines and listed before the host's failures. The status is kExitDone only when nothing failed
// and nothing was skipped. With --json only the summary object is printed; otherwise the count
// line (not with --quiet) and one line per failure and per skip.
int FinishRun(RunningPipeline &run, const QStringList &extraFailures, const char *command)
{
  run.pipeline->Close();
  ConsoleHost &host = *run.host;
  host.finishStatusLine();
  // Lines the download worker gave up on just before the queues ran empty.
  host.takeLinesToGiveUp(1);
  for (const QString &address : extraFailures) {
    LineReport r;
    r.status = LineReport::Status::Failed;
    r.pageUrl = address;
    host.report(r);
  }
  const ConsoleHost::Summary s = host.summary();
  const QStringList failed = extraFailures + s.failed;
  const int status = failed.isEmpty() && s.skipped.isEmpty() ? kExitDone : kExitSomeFailed;
  QTextStream out(stdout);
  if (host.options().json) {
    out << QString::fromUtf8(SummaryJson(s.totals, status)) << '\n';
  } else {
    if (!host.options().quiet) {
      out << s.saved << " saved, " << s.alreadyThere << " already present, " << failed.size() << " failed";
      if (!s.skipped.isEmpty())
        out << ", " << s.skipped.size() << " private skipped";
      out << '\n';
    }
    for (const QString &f : failed)
      out << "failed: " << f << '\n';
    for (const QString &p : s.skipped)
      out << "skipped: " << p << '\n';
  }
  out.flush();
  if (!failed.isEmpty() || !s.skipped.isEmpty()) {
    err() << "pictavo-cli " << command
          << ": some lines failed or were skipped; those kept in the session are tried again by "
             "\"pictavo-cli sessions --resume\"\n";
    err().flush();
  }
  return status;
}

// Ends the progress line first so the stop messages start on lines of their own. With --json the
// last output is the summary, marked as interrupted.
int StopRun(RunningPipeline &run, const char *command)
{
  run.host->finishStatusLine();
  err() << "pictavo-cli " << command << ": stopping...\n";
  err().flush();
  run.pipeline->Close();
  // The count is taken after Close, so it is what q1 and q2 still hold once the workers have
  // stopped.
  const int left = run.pipeline->queues().q1.Count() + run.pipeline->queues().q2.Count();
  err() << "pictavo-cli " << command << ": stopped with " << left
        << " line(s) unfinished; they stay in the session: run \"pictavo-cli sessions --resume\"\n";
  err().flush();
  if (run.host->options().json) {
    RunTotals totals = run.host->summary().totals;
    totals.interrupted = true;
    QTextStream(stdout) << QString::fromUtf8(SummaryJson(totals, kExitStopped)) << '\n';
  }
  return kExitStopped;
}

} // namespace pictavo::cli
