#pragma once
// The command line's PipelineHost: the workers' main-thread calls become console output. Messages
// go to stderr as lines. Each finished line (a picture saved or already there, a line given up, a
// page that failed or was skipped) is reported on stdout: as a plain line, or as a JSON object with
// --json. On a terminal a progress line on stderr is redrawn in place, at most 10 times a second,
// by the command's own loop (refreshProgress); elsewhere there is none. --quiet keeps failures only.
//
// The host keeps the queue list (the same QueueListModel the window shows) and a record of every
// row's last status, so the command can tell at the end which lines finished and which failed. All
// of it is guarded by one lock: workers call from their threads, the command's own loop from the
// main thread. No call here takes a queue's lock.

#include "line_report.h"
#include "net/cookie_jar.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_lines.h"
#include "pipeline/queue_list_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

namespace pictavo::cli {

class ConsoleHost : public PipelineHost {
public:
  struct Options {
    bool skipPrivate = false;
    // Nobody can approve a private picture (standard input is no terminal): skip it, keeping its
    // line in the session for a later resume.
    bool skipUnapproved = false;
    CookieJarPtr cookies; // for the page fetch that stands in for the hidden browser
    QString cookieFile;   // re-read while a private picture waits for approval
    bool quiet = false;   // failures only
    bool json = false;    // one JSON object per finished line on stdout
  };

  explicit ConsoleHost(Options options);
  // Before Start(): the pipeline whose database records saved files and whose page worker skips.
  void attach(Pipeline *pipeline) { pipeline_ = pipeline; }
  // After Start(): where pictures already on disk are found, for their reports.
  void setPicturesFolder(const QString &folder);

  // PipelineHost
  void ShowQueueStatus(const QString &text) override;
  void ShowDownloadStatus() override {}
  void QueueFinished() override {}
  void LogMessage(const QString &message) override;
  void DebugLog(const QString &message) override;
  void AddToListViewQueue(const QString &url, const QString &queueLine) override;
  void SetListViewQueueStatus(const QString &caption, const QString &status) override;
  void ImageDownloaded(const QString &fn, const QImage &preview) override;
  void NotEnoughDiskSpace(const QString &picturesFolder) override;
  void ShowRowNotice(const QString &caption, const QString &text) override;
  void ShowPrivatePanel(const QString &url) override;
  void HidePrivatePanel() override;
  QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait) override;

  // Runs f with the queue list, under the host's lock (the queueing entry points add rows).
  template <typename F> auto withList(F &&f)
  {
    std::lock_guard lock(mutex_);
    return f(list_);
  }

  // A line for the user (stderr), keeping the progress line intact; nothing with --quiet.
  void message(const QString &text);
  // A finished line: counted, and printed on stdout as the options say.
  void report(const LineReport &line);
  // Redraws the progress line on a terminal, at most 10 times a second unless forced. From the
  // command's loop only, never from a worker: it reads the queues.
  void refreshProgress(bool force = false);
  // Ends the progress line, so what follows starts on a line of its own.
  void finishStatusLine();
  const Options &options() const { return options_; }

  // Picture lines (by their file address) whose download failed this many rounds or more and that
  // were not given up yet; each is given only once.
  QStringList takeLinesToGiveUp(int rounds);
  // Re-reads the cookie file when it changed since the last read (approval from a browser).
  void reloadCookiesIfChanged();

  struct Summary {
    int saved = 0;
    int alreadyThere = 0;
    QStringList failed;  // row captions whose last status is "failed" or "canceled"
    QStringList skipped; // private pages skipped
    RunTotals totals;    // what report() counted
  };
  Summary summary() const;

private:
  void clearStatus();
  void drawStatus();
  // The picture line behind a q1 row, when it reads.
  std::optional<PictureLine> pictureLineOf(const QString &caption) const;
  // The newest message that names address: the reason a line failed.
  QString lastErrorAbout(const QString &address) const;
  LineReport pictureReport(LineReport::Status status, const QString &caption, const QString &file,
                           const std::optional<PictureLine> &line) const;

  const Options options_;
  Pipeline *pipeline_ = nullptr;
  const bool terminal_;

  mutable std::recursive_mutex mutex_;
  QueueListModel list_;
  QHash<QString, QString> lastStatus_;
  QHash<QString, int> failedRounds_;
  QSet<QString> givenUp_;
  QStringList skipped_;
  QString waitingPrivate_;
  int saved_ = 0;
  int alreadyThere_ = 0;
  QString lastMessage_; // the newest message line
  QStringList recentMessages_; // the newest first, a few
  QString status_;      // the progress line as last drawn
  bool statusShown_ = false;
  QElapsedTimer statusClock_; // since the last draw
  QElapsedTimer runClock_;    // since the host was made
  QString picturesFolder_;
  QSet<QString> pictureCaptions_; // every q1 row of the run
  QString working_;               // the q1 row in transfer
  QString lastSavedFile_;         // ImageDownloaded's file, for the "done" that follows
  QString notice_;                // the newest row notice ("rate limited, retrying in 40 s")
  RunTotals totals_;
  bool searchNoticeShown_ = false;
  QDateTime cookieFileTime_;
};

} // namespace pictavo::cli
