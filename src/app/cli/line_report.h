#pragma once
// What the pipeline commands print about each finished line and about the run: the plain line, the
// JSON object (--json, one per line), the closing summary, and the live progress line on a terminal.
// Pure functions, so their forms are fixed in one place and tested without running a download.

#include <QByteArray>
#include <QString>

namespace pictavo::cli {

struct LineReport {
  enum class Status { Saved, Exists, Failed, Skipped };
  Status status = Status::Saved;
  QString pageUrl; // the picture's page, or the page that failed or was skipped
  QString file;    // the picture file (saved or already there); empty otherwise
  qint64 bytes = -1; // the file's size; -1 when there is no file
  QString key;     // the picture key id_secret, when known
  QString error;   // why it failed or was skipped
};

// "saved", "exists", "failed", "skipped".
QString StatusName(LineReport::Status status);
// One JSON object on one line, without the line break; absent values are null.
QByteArray LineReportJson(const LineReport &report);
// "saved FILE", "exists FILE", "failed: ADDRESS (ERROR)", "skipped, needs approval in the browser: ADDRESS".
QString LineReportText(const LineReport &report);

struct RunTotals {
  int saved = 0;
  int exists = 0;
  int failed = 0;
  int skipped = 0;
  qint64 bytes = 0;
  bool interrupted = false;
};
// {"summary":true,"saved":N,...}: the last line of a --json run.
QByteArray SummaryJson(const RunTotals &totals, int exitStatus);

struct ProgressFigures {
  int done = 0;      // pictures finished (saved, already there, given up)
  int total = 0;     // pictures known so far
  int pagesLeft = 0; // pages still to expand: more pictures may come
  qint64 bytes = 0;  // bytes of the pictures saved in this run
  double seconds = 0;
  QString currentFile; // the picture in transfer (a name or an address)
  QString notice;      // why the run waits ("rate limited, retrying in 40 s"), shown last
};
// "12/40 pictures  +3 pages  5.2 MB  1.1 MB/s  name.jpg  0:32 left"; the time left is shown only
// once it can be estimated (some pictures done, no page left that could add more).
QString ProgressLine(const ProgressFigures &figures);
// "512 B", "3.4 KB", "5.2 MB", "1.1 GB".
QString ByteSize(qint64 bytes);

} // namespace pictavo::cli
