#pragma once
// TThreadQueue2: the one thread that works the page queue q2 for the whole life of the pipeline. For
// each page line it fetches the page (over HTTP, or through the host's hidden browser for search
// pages), reads it with the recognisers on its own thread, and then either has a picture saver
// (TThreadSaveImage) queue the picture of a single-picture page, waiting for it, or queues every
// picture page of a listing right behind the line in work. Pages are expanded strictly one after
// another.
//
// A page that asks for the user's approval (a private picture) holds the queue: the host shows its
// approval panel once, and the page is fetched again every round until the user has approved it in
// the browser (the cookie jar then carries the approval) or pressed "Skip picture" (RequestSkip).
//
// Failed pages are logged, written to "flickr.log", dropped from q2 and marked "failed"; their session
// files stay, so the next start offers them again.
//
// Closing: Close() (or appClosing set elsewhere) ends the thread within about a second: sleeps end,
// the running transfer is stopped, and the line in work stays in q2 with its session file. A running
// picture saver is waited for (its pauses and host calls end at once while closing).

#include "net/cookie_jar.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/pipeline_timing.h"
#include "recognition/recognition_context.h"
#include "recognition/unrecognised_page_hint.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <memory>

#include <atomic>
#include <mutex>

namespace pictavo {

class DownloadSession;
class PicturesDb;
class RequestPacer;
class TIEHttp;
struct PageLine;

inline const QString kMalformedPageLine = QStringLiteral("line: length <> 5");
inline const QString kPageFailedPrefix = QStringLiteral("URL failed (M): ");
inline const QString kCouldNotReadImagePrefix = QStringLiteral("Could not read image for url: ");
inline const QString kNoImagesFoundPrefix = QStringLiteral("No images found in page: ");
inline const QString kRenderedBodyMarker = QStringLiteral("/BODY");
inline const QString kListingDumpName = QStringLiteral("temppage.html");
inline const QString kNoPictureAddressNotice =
    QStringLiteral("no picture file address found; kept for the next start");

class TThreadQueue2 : public QThread {
public:
  struct Config {
    PipelineTiming timing;
    // "http://" and the photo site's host: put in front of site-relative page addresses, and where
    // the savers find the zoom page.
    QString sitePrefix;
    // Shared with the browser: the approval of a private picture arrives as one of its cookies.
    CookieJarPtr cookies;
    // "flickr.log", "queue1.log" and "queue2.log" go here.
    QString dataFolder;
    // Where a listing without pictures is kept for inspection ("temppage_<stamp>.html"); empty: the
    // program's temporary folder.
    QString tempFolder;
    // "queing: " + address to the program log for each page queued.
    bool debugMode = false;
    // Seconds a page transfer may stand still.
    int timeoutSeconds = 90;
    // The pace of requests to the site, shared with the window's savers; none: one of its own at
    // timing.pageFetchInterval.
    std::shared_ptr<RequestPacer> pacer;
  };

  // queues and host must outlive the thread; session and picturesDb may be null.
  TThreadQueue2(PipelineQueues &queues, PipelineHost &host, DownloadSession *session, PicturesDb *picturesDb,
                Config config);
  // Closes and waits. On the thread that serves the host's blocking calls, join first with a wait that
  // keeps serving events (see TThreadDownloadQueue).
  ~TThreadQueue2() override;

  // Sets appClosing, stops a running transfer and wakes every sleep. Any thread; wait() afterwards.
  void Close();
  // The "Skip picture" button: the held page is dropped in the next round. With keepInSession its
  // session file stays, so a later resume offers the page again (a run that cannot ask for approval).
  void RequestSkip(bool keepInSession = false);
  // Whether the approval panel is shown for a held page.
  bool privatePanelShown() const { return privatePanelShown_; }
  bool skipRequested() const { return skipRequested_; }
  void setDebugMode(bool on) { debugMode_ = on; }

protected:
  void run() override;

private:
  enum class Round { Next, Closing };

  struct Fetched {
    QString html;
    QByteArray bytes; // the body as it came (empty for a rendered page)
    QString error;
    bool unreachable = false; // the last try could not connect at all
  };

  Round workHead(TIEHttp &ie1, const QString &head);
  Fetched fetch(TIEHttp &ie1, const QString &url);
  // False when the page holds the queue for approval (or was skipped): the round ends there.
  bool passApproval(const QString &head, const QString &url, const QString &html);
  Round expandPicturePage(const PageLine &page, const QString &head, const QString &html);
  Round expandListingPage(const PageLine &page, const QString &head, const QString &synchQueueLine,
                          const Fetched &fetched);
  // Logs, pauses, writes "flickr.log", drops the head line and marks its row "failed".
  Round failPage(const QString &head, const QString &url, const QString &message, const QString &historyLine);
  void finishHead(const QString &head);
  void rowStatus(const QString &url, const QString &status);
  void keepListingForInspection(const Fetched &fetched);
  QString flickrLogPath() const;
  void log(const QString &message) { host_.LogMessage(message); }

  PipelineQueues &queues_;
  QueueFlags &flags_;
  PipelineHost &host_;
  DownloadSession *const session_;
  PicturesDb *const picturesDb_;
  const Config config_;
  std::atomic<bool> debugMode_;
  const std::shared_ptr<RequestPacer> pacer_;

  std::atomic<bool> privatePanelShown_{false};
  std::atomic<bool> skipRequested_{false};
  std::atomic<bool> skipKeepsSession_{false};

  std::mutex mutex_;       // guards ie1_
  TIEHttp *ie1_ = nullptr; // the running thread's transfer component, for Close()

  // The worker thread's own state.
  RecognitionContext context_;
};

} // namespace pictavo
