#pragma once
// The command line's PipelineHost: the workers' main-thread calls become console output. Messages
// go to stderr as lines, the status text is one line that is rewritten in place on a terminal (and
// printed at most once a second otherwise), saved files are printed to stdout.
//
// The host keeps the queue list (the same QueueListModel the window shows) and a record of every
// row's last status, so the command can tell at the end which lines finished and which failed. All
// of it is guarded by one lock: workers call from their threads, the command's own loop from the
// main thread. No call here takes a queue's lock.

#include "net/cookie_jar.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_list_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>

namespace pictavo::cli {

class ConsoleHost : public PipelineHost {
public:
  struct Options {
    bool skipPrivate = false;
    CookieJarPtr cookies; // for the page fetch that stands in for the hidden browser
    QString cookieFile;   // re-read while a private picture waits for approval
  };

  explicit ConsoleHost(Options options);
  // Before Start(): the pipeline whose database records saved files and whose page worker skips.
  void attach(Pipeline *pipeline) { pipeline_ = pipeline; }

  // PipelineHost
  void ShowQueueStatus(const QString &text) override;
  void ShowDownloadStatus() override {}
  void QueueFinished() override {}
  void LogMessage(const QString &message) override;
  void AddToListViewQueue(const QString &url, const QString &queueLine) override;
  void SetListViewQueueStatus(const QString &caption, const QString &status) override;
  void ImageDownloaded(const QString &fn, const QImage &preview) override;
  void NotEnoughDiskSpace(const QString &picturesFolder) override;
  void ShowSiteUnreachable(const QString &caption, const QString &error) override;
  void ShowPrivatePanel(const QString &url) override;
  void HidePrivatePanel() override;
  QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait) override;

  // Runs f with the queue list, under the host's lock (the queueing entry points add rows).
  template <typename F> auto withList(F &&f)
  {
    std::lock_guard lock(mutex_);
    return f(list_);
  }

  // A line for the user (stderr), keeping the status line intact.
  void message(const QString &text);
  // Ends the status line, so what follows starts on a line of its own.
  void finishStatusLine();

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
  };
  Summary summary() const;

private:
  void printStatus(const QString &text, bool force);
  void clearStatus();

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
  QString status_;      // the status line as last printed
  bool statusShown_ = false;
  QElapsedTimer statusClock_;
  bool searchNoticeShown_ = false;
  QDateTime cookieFileTime_;
};

} // namespace pictavo::cli
