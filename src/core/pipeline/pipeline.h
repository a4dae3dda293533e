#pragma once
// The download pipeline as one object: the queues and their flags, the download session, the
// pictures database and the two long-lived workers (the page worker TThreadQueue2, which starts a
// picture saver per picture page, and the picture download worker TThreadDownloadQueue). The main
// window owns one, pictavo-cli owns one, a test builds its own; nothing here is global, so two
// pipelines in one process take two session slots and never share a file of their session.
//
//   Pipeline pipeline(host, config);
//   if (!pipeline.Start()) ... kCouldNotInitializeSession
//   pipeline.QueuePicturePage(list, address, 2, tags, folder);
//   ...
//   pipeline.Close();
//
// The pipeline owns no window thing: the queue list (QueueListModel) stays with the host, and the
// entry points that add rows take it as an argument, on the thread that owns it. Only the workers
// call the host (PipelineHost), never the pipeline on its owner's thread.
//
// Closing: Close() sets appClosing (every worker sleep ends at once, a running transfer stops) and
// joins the workers. Whatever was not finished stays in the session folder for the next start. The
// window must not join on the GUI thread while a worker waits for it: either its host returns at once
// once appClosing is set (the PipelineHost rule), or it calls RequestClose() and then waits with
// WaitClosed() in steps while it keeps serving events (see TThreadDownloadQueue's destructor).

#include "library/pictures_db.h"
#include "net/cookie_jar.h"
#include "pipeline/download_session.h"
#include "pipeline/download_worker.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/pipeline_timing.h"
#include "pipeline/request_pacer.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_logs.h"
#include "recognition/image_data.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace pictavo {

class TThreadQueue2;
class TThreadSaveImage;

// Leftover transfer files of the download worker: ".pictavo-<random>.part", and the transfer's
// temporary file beside it, ".pictavo-<random>.part.<random>".
bool IsPartialDownloadName(const QString &fileName);

// Deletes the download worker's hidden transfer files under folder (every depth) that were
// last written before notAfter; gives the number deleted. A transfer in progress writes its file all
// the time, so a file untouched for a while is a crash's leftover.
int DeleteLeftoverPartFiles(const QString &folder, const QDateTime &notAfter);

// "cannot write in the data folder <folder>: <why>" (why as FolderWriteProblem says it).
QString DataFolderUnwritableText(const QString &folder, const QString &why);
// What Start() logs after it: what an unwritable data folder costs the run.
inline const QString kDataFolderUnwritableConsequence =
    QStringLiteral("; queued lines are not kept for the next start, and saved pictures are not recorded");

class Pipeline {
public:
  struct Config {
    // Holds the databases, the session folder and the histories.
    QString dataFolder;
    // The pictures folder setting as typed (resolved on use) and the subfolder setting.
    QString picturesFolder;
    QString subfolder;
    // Where the pictures go when the setting is unusable; empty: the desktop's pictures folder.
    QString userPicturesFolder;
    // "http://" and the photo site's host, put in front of site-relative page addresses.
    QString sitePrefix;
    // Shared with the browser; none: transfers carry no cookies.
    CookieJarPtr cookies;
    PipelineTiming timing;
    // Default: VolumeFreeBytes.
    FreeSpaceProbe freeSpace;
    // The preview handed with each saved picture is fitted to this height (the width follows the
    // picture); none when the height is 0.
    QSize previewSize;
    // "queing: ..." log lines.
    bool debugMode = false;
    int sessionSlots = kSessionSlots;
    // The pictures database's notices; default ShowInfo for the user's notices, none for the log.
    PicturesDb::Hooks dbHooks;
    // The session's notices ("Could not lock found_session"), on the owner's thread; default ShowInfo.
    DownloadSession::NoticeSink sessionNotices;
    // Leftover ".part" files older than this are deleted at start even while another instance
    // runs (its transfers keep their files fresh); with no other instance running, all of them.
    std::chrono::minutes stalePartAge{60};
  };

  // What a queueing entry point did with one address.
  enum class QueueResult {
    Queued,
    AlreadyQueued, // the address is in q1, q2 or queue_temp already
    OnDisk,        // the pictures database knows the page and its file exists
    Refused,       // no address, or a cancel is in progress
  };

  // host must outlive the pipeline. Nothing starts before Start().
  Pipeline(PipelineHost &host, Config config);
  // Close() and join.
  ~Pipeline();
  Pipeline(const Pipeline &) = delete;
  Pipeline &operator=(const Pipeline &) = delete;

  // Takes a session slot (false when every slot is taken: the caller shows
  // kCouldNotInitializeSession and ends), deletes leftover ".part" files, loads the pictures
  // database and starts the workers, in this order: session, database, page worker, download
  // worker (the page worker looks pictures up in the database from its first line on). A data
  // folder that cannot be written in does not stop it: the host hears so (DataFolderUnwritableText).
  bool Start();
  bool started() const { return started_; }
  // Sets appClosing, stops a running transfer and wakes every sleep; returns at once. Any thread.
  void RequestClose();
  // Waits up to timeout for both workers to end; true when they have.
  bool WaitClosed(std::chrono::milliseconds timeout);
  // RequestClose and join. Not on a thread that must serve the host's blocking calls while a worker
  // may still make one (see above).
  void Close();

  PipelineQueues &queues() { return queues_; }
  QueueFlags &flags() { return queues_.flags; }
  DownloadSession &session() { return session_; }
  PicturesDb &picturesDb() { return picturesDb_; }
  const QueueLogs &queueLogs() const { return queueLogs_; }
  TThreadQueue2 *pageWorker() { return pageWorker_.get(); }
  TThreadDownloadQueue *downloadWorker() { return downloadWorker_.get(); }
  const Config &config() const { return config_; }
  // How many leftover ".part" files Start() deleted.
  int leftoverPartsDeleted() const { return leftoverPartsDeleted_; }

  // The resolved pictures folder.
  QString picturesFolder();
  // New folder settings (the settings panel): the database's folder and the download worker's
  // folders, taken for the next line. Rescan the files list afterwards when the folder changed.
  void setFolders(const QString &picturesFolder, const QString &subfolder);
  // The folder field of a new q2 line: the resolved pictures folder, "/", the subfolder.
  QString DownloadFolder(const QString &subfolder);
  // The address with the site prefix in front when it lacks "http".
  QString AbsoluteAddress(const QString &address) const
  {
    return AbsoluteAddress(address, config_.sitePrefix);
  }
  static QString AbsoluteAddress(const QString &address, const QString &sitePrefix);

  // Nothing waiting or in work: q1, q2 and queue_temp are empty.
  bool Idle() const;

  // A single-picture page as "Save selected" queues it: "id:1" line into q2, with its session file
  // written first, its row, the queue2.log line and the debug log line. Refused while a cancel is in
  // progress; skipped when already queued or on disk.
  QueueResult QueuePicturePage(QueueListModel &list, const QString &pageUrl, int sizeIndex,
                               const QString &tags, const QString &folder);
  // A listing page ("id:2"), as "Save pages" queues each page.
  QueueResult QueueListingPage(QueueListModel &list, const QString &pageUrl, int sizeIndex,
                               const QString &tags, const QString &folder);
  // Listing pages as "Save pages" queues them: one listing line per address, in the order given, each
  // through QueueListingPage (so one already waiting is not queued twice). Gives the number queued.
  int QueueListingPages(QueueListModel &list, const QStringList &addresses, int sizeIndex,
                        const QString &tags, const QString &folder);
  // Every page of the listing whose HTML is given, read from its paginator: one listing line per page,
  // in page order. A listing without a paginator (one page) queues its own address. Gives the number
  // queued; log receives the paginator's lines ("unknown page type: ...").
  int QueueAllListingPages(QueueListModel &list, QStringView html, const QString &pageUrl, int sizeIndex,
                           const QString &tags, const QString &folder, QStringList *log = nullptr);
  // The page addresses QueueAllListingPages queues: SavePagesAddresses for pages 1 to maxPages; empty
  // when the page has no paginator or no template can be built.
  static QStringList ListingPageAddresses(QStringView html, const QString &pageUrl, const QString &sitePrefix,
                                          QStringList *log = nullptr);

  // "Save picture" for the page shown in the window: a picture saver thread of its own for the
  // recognised page, at sizeIndex (0 Current, 1 Large, 2 Original), into folder. It runs beside the
  // page worker; the pipeline keeps it, frees it once it has ended, and waits for it when closing.
  // False when the pipeline is not running.
  bool SavePicture(const TImageData &data, int sizeIndex, const QString &tags, const QString &folder);
  // Picture savers started by SavePicture that have not ended yet.
  int runningSavers();

  // The incomplete session, as the start-up offers it; then resume or discard it.
  std::optional<FoundSession> FindIncompleteSession() { return session_.FindIncompleteSession(); }
  // Queues the found session's lines with their rows; gives the notices of lines without "http://".
  QStringList ResumeIncompleteSession(QueueListModel &list);
  void DiscardIncompleteSession() { session_.DiscardFoundSession(); }

private:
  QueueResult queuePage(QueueListModel &list, const QString &pageUrl, const QString &kind, int sizeIndex,
                        const QString &tags, const QString &folder);
  void deleteOwnHalfWrittenQueueFiles();
  void cleanLeftoverParts();

  PipelineHost &host_;
  Config config_;
  PipelineQueues queues_;
  DownloadSession session_;
  PicturesDb picturesDb_;
  QueueLogs queueLogs_;
  // The pace of the site's page requests (the page worker's; a saver's zoom and sizes pages go with
  // the page they belong to, and "Save picture" is the user's own single request).
  std::shared_ptr<RequestPacer> pacer_;
  // The page worker's header stays out of this one; its deleter lives beside the worker's start.
  struct PageWorkerDeleter {
    void operator()(TThreadQueue2 *worker) const;
  };
  std::unique_ptr<TThreadQueue2, PageWorkerDeleter> pageWorker_;
  std::unique_ptr<TThreadDownloadQueue> downloadWorker_;
  // Savers of SavePicture; ended ones are freed at the next start and at closing.
  std::mutex saversMutex_;
  std::vector<std::unique_ptr<TThreadSaveImage>> savers_;
  void reapSavers(bool all);
  bool started_ = false;
  int leftoverPartsDeleted_ = 0;
};

} // namespace pictavo
