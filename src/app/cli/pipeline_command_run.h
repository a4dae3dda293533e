#pragma once
// What pictavo-cli save and sessions --resume share: the options that set up a Pipeline, the stop
// signals, and the loop that runs the workers until every queued line is finished.

#include "command_options.h"
#include "console_pipeline_host.h"
#include "pipeline/pipeline.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

namespace pictavo::cli {

// The options every pipeline command takes: --data, --pictures, --site, --skip-private,
// --wait-approval, --cookies, --quiet, --json.
void AddPipelineOptions(CommandLine &command);

struct PipelineSetup {
  QString dataFolder;
  QString picturesFolder;
  QString sitePrefix; // empty: taken from the first address given
  bool skipPrivate = false;
  // Wait for the approval of a private picture even when nobody can give it at this terminal.
  bool waitApproval = false;
  QString cookieFile;
  bool quiet = false;
  bool json = false;
  int pageIntervalMs = -1; // --page-interval; -1: the program's pace
};
// Reads the options AddPipelineOptions added; the data folder is made when missing. Empty with the
// reason in error when a folder cannot be used (or, for a command that writes, cannot be written in:
// read-only, full) or options contradict each other.
std::optional<PipelineSetup> ReadPipelineOptions(const CommandLine &command, QString &error, bool writes = true);

// "http://host[:port]" of an address; empty when it has none.
QString SitePrefixOf(const QString &address);

// The program's timings, or short ones when PICTAVO_FAST_TIMINGS=1 is set in the environment (for
// the tests that run this program, so a failure pause does not cost them five seconds).
PipelineTiming CommandTiming();

// The pipeline with its console host, started. Null with the message printed when no session slot
// is free ("Could not initialize session"): the caller ends with kExitBusy.
struct RunningPipeline {
  std::unique_ptr<ConsoleHost> host;
  std::unique_ptr<Pipeline> pipeline;
};
RunningPipeline StartPipeline(const PipelineSetup &setup, const char *command);

// SIGINT and SIGTERM ask the run loop to stop (a second one ends the process at once).
void InstallStopSignals();
bool StopRequested();
// Set by those signals: a transfer made outside the pipeline stops on it (TIEHttp::SetAbortFlag).
const std::atomic<bool> *StopFlag();

// Runs until q1, q2 and queue_temp are empty, or until a stop signal. A picture line whose download
// failed kGiveUpRounds rounds is taken out of q1 (its session file stays, so a later resume tries it
// again) and counts as failed. Returns kExitStopped after a stop, otherwise nothing: the caller
// reports with FinishRun.
inline constexpr int kGiveUpRounds = 3;
std::optional<int> RunUntilIdle(RunningPipeline &run);

// Closes the pipeline, prints the summary (saved, already present, failed lines, skipped private
// pages; with --json one summary object) and gives the exit status: kExitSomeFailed when a line
// failed or was skipped. extraFailures are failures the command met itself (an address it could not
// read); they are reported as failed lines too.
int FinishRun(RunningPipeline &run, const QStringList &extraFailures, const char *command);

// After a stop: closes the pipeline and says where the work went.
int StopRun(RunningPipeline &run, const char *command);

} // namespace pictavo::cli
