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
  // The least time between two page requests of the page worker to the photo site's web host
  // (listing and picture pages): a pace the real site tolerates. A picture page's zoom and sizes
  // pages follow it within its turn; picture files from the picture hosts are not paced. 0: no
  // pacing (the demo site, tests).
  std::chrono::milliseconds pageFetchInterval{1000};
  // A picture line whose download failed this many rounds in a row is given up for this run: its
  // row says "failed", its session file stays for the next start, and the queue moves on.
  int giveUpRounds = 3;
  // A server that answers 429 or 503 asks to slow down: that is no failure. The wait is what its
  // Retry-After says (at most rateLimitCap), else rateLimitBackoff doubled for each such answer in
  // a row. Only rateLimitAnswers of them in a row fail the try.
  int rateLimitAnswers = 5;
  std::chrono::milliseconds rateLimitBackoff{5000};
  std::chrono::milliseconds rateLimitCap{600000};
  // A transfer slower than lowSpeedBytes a second for lowSpeedSeconds fails the try.
  int lowSpeedBytes = 1024;
  int lowSpeedSeconds = 60;
  // The most a picture file may weigh (1 GiB): a body that goes on past it fails the try, so a server
  // that never stops sending cannot fill the disk.
  qint64 maxPictureBytes = 1024LL * 1024 * 1024;
};

} // namespace pictavo
