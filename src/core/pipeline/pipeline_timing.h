#pragma once
// Every pause, poll and retry count of the download pipeline in one place. The defaults are the
// program's real timings; tests hand the pipeline a copy with short intervals so they run fast.

#include <QtGlobal>
#include <chrono>

namespace pictavo {

struct PipelineTiming {
  // One idle round of a worker, and the period at which a paused worker looks at the flags again.
  std::chrono::milliseconds poll{1000};
  // After a failed page, a failed picture round or a saver's error report.
  std::chrono::milliseconds failurePause{5000};
  // How long the hidden browser may take to render a search page, and how often it is looked at.
  std::chrono::milliseconds hiddenBrowserWait{10000};
  std::chrono::milliseconds hiddenBrowserCheck{100};
  // How long the download worker waits before it measures a full disk again.
  std::chrono::milliseconds diskWait{4000};
  // How often the page worker looks whether its picture saver has finished.
  std::chrono::milliseconds saverPoll{100};
  // Tries of one page or picture transfer before the round counts as failed.
  int fetchTries = 5;
  // Tries to read one session queue file before it counts as empty.
  int sessionReadTries = 5;
  // Attempts to add a picture record to the pictures database.
  int databaseAttempts = 11;
  // Below this much free space on the pictures volume, downloading waits (20 MB).
  qint64 minFreeDiskBytes = 20'971'520;
};

} // namespace pictavo
