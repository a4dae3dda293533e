#pragma once
// TThreadSaveImage: one short-lived thread per picture to save. It finds the address of the picture
// file at the best size up to the one asked for (PlanPictureSave), then queues the q1 line: the row
// in the queue list, the session file and q1, "queue1.log", and the picture's record in the pictures
// database. It downloads nothing itself; the download worker does.
//
// Who starts it: the page worker, which fills the public fields, starts it, waits for ThreadFinished
// and then frees it; or the window's "Save picture", which lets it free itself when finished
// (connect QThread::finished to deleteLater).
//
// Every error report goes to the message log through the host and then holds the saver for
// timing.failurePause; closing (appClosing) ends those pauses at once, and the host's calls return at
// once while closing, so a closing program never waits long for a saver. Its page fetches cannot be
// stopped halfway, though: a saver in the middle of one finishes that transfer (or its time-out).
//
// Whatever happens (found, not found, canceled, closing), the run ends by setting ThreadFinished and
// then taking the picture's page address out of queue_temp.
//
// Cancel: a cancel requested at any moment of the run (QueueFlags::cancelEpoch) drops the picture,
// also one that ran to its end while the saver was fetching. A cancel that begins while the line is
// being queued is met by taking the line back (WithdrawIfCanceled): it keeps no session file, no
// place in q1, no waiting row and no database record.

#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/pipeline_timing.h"
#include "pipeline/saver/page_fetch.h"
#include "recognition/image_data.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

namespace pictavo {

class RequestPacer;

class DownloadSession;
class PicturesDb;

inline const QString kDatabaseRecoveringReport = QStringLiteral("exception s1. recovering");
// After the last attempt: the picture is queued all the same, but a later save will not know it.
inline const QString kPictureNotRecordedPrefix = QStringLiteral("the picture is not recorded in pd_images.db: ");

// Removes the first line of list that contains text (case-sensitive), under the list's lock. An
// empty text removes nothing. True when a line was removed.
bool RemoveFirstContaining(TThreadStringList &list, const QString &text);

class TThreadSaveImage : public QThread {
public:
  struct Context {
    PipelineQueues &queues;
    PipelineHost &host;
    // Null: the line is only queued (no session file) / no record is kept.
    DownloadSession *session = nullptr;
    PicturesDb *picturesDb = nullptr;
    // Site prefix, cookies, "flickr.log" path, tries and time-out of the page fetches. Its report
    // and cancelInProgress are the saver's own and are replaced.
    SaverEnvironment environment;
    PipelineTiming timing;
    // Where "queue1.log" goes.
    QString dataFolder;
    // The pace of the site's requests, shared with the page worker; none: not paced.
    std::shared_ptr<RequestPacer> pacer;
  };

  explicit TThreadSaveImage(Context context);
  // Waits for the run to end.
  ~TThreadSaveImage() override;

  // Set before start().
  TImageData ImageData;
  int RequestedImageSize = 0; // 0 "Current" (the page's size), 1 "Large", 2 "Original"
  QString UserImageTags;
  QString DownloadFolder;

  // Set as the last step but one of the run; the page worker polls it.
  std::atomic<bool> ThreadFinished{false};
  // The run found no picture file address to queue (not a cancel, not closing): a failure.
  std::atomic<bool> FoundNoPicture{false};

  // After ThreadFinished: the q1 line queued, or empty when nothing was queued.
  QString QueuedLine() const;

  // An error report: to the message log, then a pause of timing.failurePause (ended by closing).
  void ThreadSynchMessage(const QString &msg);
  // The new q1 line's row in the queue list.
  void ThreadSynchURL(const QString &url, const QString &queueLine);

protected:
  void run() override;

private:
  void save();
  void EnqueuePicture(const QString &queueLine, const QString &fileUrl);
  void recordPicture();
  // No cancel flag up, no cancel running and none since the run began.
  bool mayQueue() const;

  PipelineQueues &queues_;
  QueueFlags &flags_;
  PipelineHost &host_;
  DownloadSession *const session_;
  PicturesDb *const picturesDb_;
  SaverEnvironment environment_;
  const PipelineTiming timing_;
  const QString dataFolder_;
  const std::shared_ptr<RequestPacer> pacer_;
  // The cancel epoch when the run began (QueueFlags): a cancel after it drops this picture.
  QueueFlags::CancelEpoch startEpoch_ = 0;

  mutable std::mutex mutex_; // guards queuedLine_
  QString queuedLine_;
};

} // namespace pictavo
