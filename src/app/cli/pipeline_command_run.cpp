#include "pipeline_command_run.h"

#include "pipeline/download_session.h"
#include "platform/program_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace pictavo::cli {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int sig)
{
  stopSignal = sig;
}

// How often the command's loop looks at the queues and the stop flag.
constexpr unsigned long kRunLoopMs = 50;

QTextStream &err()
{
  static QTextStream stream(stderr);
  return stream;
}

} // namespace

void AddPipelineOptions(QCommandLineParser &parser)
{
  parser.addOption({u"data"_qs, u"Data folder (databases, sessions, histories)."_qs, u"DIR"_qs});
  parser.addOption({u"pictures"_qs, u"Pictures folder."_qs, u"DIR"_qs});
  parser.addOption({u"site"_qs, u"Photo site prefix, \"http://\" and its host."_qs, u"PREFIX"_qs});
  parser.addOption({u"skip-private"_qs, u"Skip private pictures instead of waiting for approval."_qs});
  parser.addOption(
      {u"cookies"_qs, u"Netscape cookie file, read again while a private picture waits."_qs, u"FILE"_qs});
}

std::optional<PipelineSetup> ReadPipelineOptions(const QCommandLineParser &parser, QString &error)
{
  PipelineSetup setup;
  setup.dataFolder = parser.isSet(u"data"_qs) ? parser.value(u"data"_qs) : DataFolder();
  if (setup.dataFolder.isEmpty() || !QDir().mkpath(setup.dataFolder)) {
    error = QStringLiteral("cannot use the data folder ") + setup.dataFolder;
    return std::nullopt;
  }
  setup.dataFolder = QFileInfo(setup.dataFolder).absoluteFilePath();
  if (parser.isSet(u"pictures"_qs))
    setup.picturesFolder = QFileInfo(parser.value(u"pictures"_qs)).absoluteFilePath();
  setup.sitePrefix = parser.value(u"site"_qs);
  while (setup.sitePrefix.endsWith(u'/'))
    setup.sitePrefix.chop(1);
  setup.skipPrivate = parser.isSet(u"skip-private"_qs);
  setup.cookieFile = parser.value(u"cookies"_qs);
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
  }
  return timing;
}

RunningPipeline StartPipeline(const PipelineSetup &setup, const char *command)
{
  RunningPipeline run;
  CookieJarPtr cookies = std::make_shared<CookieJar>();
  if (!setup.cookieFile.isEmpty())
    cookies->load(setup.cookieFile);
  run.host =
      std::make_unique<ConsoleHost>(ConsoleHost::Options{setup.skipPrivate, cookies, setup.cookieFile});

  Pipeline::Config config;
  config.dataFolder = setup.dataFolder;
  config.picturesFolder = setup.picturesFolder;
  config.sitePrefix = setup.sitePrefix;
  config.cookies = cookies;
  config.timing = CommandTiming();
  ConsoleHost *host = run.host.get();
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

bool StopRequested()
{
  return stopSignal != 0;
}

std::optional<int> RunUntilIdle(RunningPipeline &run)
{
  Pipeline &pipeline = *run.pipeline;
  while (!pipeline.Idle()) {
    if (StopRequested())
      return kExitStopped;
    for (const QString &fileUrl : run.host->takeLinesToGiveUp(kGiveUpRounds)) {
      // Out of the queue, but its session file stays for a later resume.
      ThreadStringListLock lock(pipeline.queues().q1);
      lock->removeIf([&](const QString &line) { return QueueLineAddress(line) == fileUrl; });
    }
    run.host->reloadCookiesIfChanged();
    QThread::msleep(kRunLoopMs);
  }
  return std::nullopt;
}

int FinishRun(RunningPipeline &run, const QStringList &extraFailures, const char *command)
{
  run.pipeline->Close();
  run.host->finishStatusLine();
  const ConsoleHost::Summary s = run.host->summary();
  QStringList failed = extraFailures + s.failed;
  QTextStream out(stdout);
  out << s.saved << " saved, " << s.alreadyThere << " already present, " << failed.size() << " failed";
  if (!s.skipped.isEmpty())
    out << ", " << s.skipped.size() << " private skipped";
  out << '\n';
  for (const QString &f : failed)
    out << "failed: " << f << '\n';
  for (const QString &p : s.skipped)
    out << "skipped: " << p << '\n';
  out.flush();
  if (!failed.isEmpty()) {
    err() << "pictavo-cli " << command
          << ": some lines failed; those kept in the session are tried again by \"pictavo-cli sessions "
             "--resume\"\n";
    err().flush();
    return kExitSomeFailed;
  }
  return kExitDone;
}

int StopRun(RunningPipeline &run, const char *command)
{
  run.host->finishStatusLine();
  err() << "pictavo-cli " << command << ": stopping...\n";
  err().flush();
  run.pipeline->Close();
  const int left = run.pipeline->queues().q1.Count() + run.pipeline->queues().q2.Count();
  err() << "pictavo-cli " << command << ": stopped with " << left
        << " line(s) unfinished; they stay in the session: run \"pictavo-cli sessions --resume\"\n";
  err().flush();
  return kExitStopped;
}

} // namespace pictavo::cli
