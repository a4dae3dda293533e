#pragma once
// What pictavo-cli save and sessions --resume share: the options that set up a Pipeline, the stop
// signals, and the loop that runs the workers until every queued line is finished.

#include "console_pipeline_host.h"
#include "pipeline/pipeline.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace pictavo::cli {

// Exit statuses of the pipeline commands.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStopped = 130; // Ctrl-C or SIGTERM; the work stays in the session

// The options every pipeline command takes: --data, --pictures, --site, --skip-private, --cookies.
void AddPipelineOptions(QCommandLineParser &parser);

struct PipelineSetup {
  QString dataFolder;
  QString picturesFolder;
  QString sitePrefix; // empty: taken from the first address given
  bool skipPrivate = false;
  QString cookieFile;
};
// Reads the options AddPipelineOptions added; the data folder is made when missing. Empty with the
// reason in error when a folder cannot be used.
std::optional<PipelineSetup> ReadPipelineOptions(const QCommandLineParser &parser, QString &error);

// "http://host[:port]" of an address; empty when it has none.
QString SitePrefixOf(const QString &address);

// The program's timings, or short ones when PICTAVO_FAST_TIMINGS=1 is set in the environment (for
// the tests that run this program, so a failure pause does not cost them five seconds).
PipelineTiming CommandTiming();

// The pipeline with its console host, started. Null with the message printed when no session slot
// is free ("Could not initialize session").
struct RunningPipeline {
  std::unique_ptr<ConsoleHost> host;
  std::unique_ptr<Pipeline> pipeline;
};
RunningPipeline StartPipeline(const PipelineSetup &setup, const char *command);

// SIGINT and SIGTERM ask the run loop to stop (a second one ends the process at once).
void InstallStopSignals();
bool StopRequested();

// Runs until q1, q2 and queue_temp are empty, or until a stop signal. A picture line whose download
// failed kGiveUpRounds rounds is taken out of q1 (its session file stays, so a later resume tries it
// again) and counts as failed. Returns kExitStopped after a stop, otherwise nothing: the caller
// reports with FinishRun.
inline constexpr int kGiveUpRounds = 3;
std::optional<int> RunUntilIdle(RunningPipeline &run);

// Closes the pipeline, prints the summary (saved, already present, failed lines, skipped private
// pages) and gives the exit status. extraFailures are failures the command met itself (an address
// it could not read).
int FinishRun(RunningPipeline &run, const QStringList &extraFailures, const char *command);

// After a stop: closes the pipeline and says where the work went.
int StopRun(RunningPipeline &run, const char *command);

} // namespace pictavo::cli
