#include "pipeline/saver/save_image_thread.h"

#include "library/pictures_db.h"
#include "pipeline/download_session.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_logs.h"
#include "pipeline/queue_status_text.h"
#include "pipeline/rate_limit.h"
#include "pipeline/request_pacer.h"
#include "pipeline/saver/picture_address.h"
#include "support/sanitizer.h"

#include <exception>

namespace pictavo {

bool RemoveFirstContaining(TThreadStringList &list, const QString &text)
{
  // QString::contains finds an empty text in every line: that would drop another saver's entry.
  if (text.isEmpty())
    return false;
  ThreadStringListLock lock(list);
  const qsizetype at =
      std::find_if(lock->cbegin(), lock->cend(), [&](const QString &line) { return line.contains(text); }) -
      lock->cbegin();
  if (at >= lock->size())
    return false;
  lock->removeAt(at);
  return true;
}

TThreadSaveImage::TThreadSaveImage(Context context)
    : queues_(context.queues), flags_(context.queues.flags), host_(context.host), session_(context.session),
      picturesDb_(context.picturesDb), environment_(std::move(context.environment)), timing_(context.timing),
      dataFolder_(std::move(context.dataFolder)), pacer_(std::move(context.pacer))
{
  environment_.report = [this](const QString &text) { ThreadSynchMessage(text); };
  // The picture has no row until its address is found.
  environment_.unreachable = [this](const QString &error) { host_.ShowRowNotice(QString(), SiteUnreachableText(error)); };
  // A cancel since the run began counts as in progress: the picture was on its way when the user
  // canceled, and the cancel may have passed already when it would reach q1.
  environment_.cancelInProgress = [this] { return !mayQueue(); };
  environment_.closing = &flags_.appClosingFlag();
  environment_.waitTurn = [this] { return pacer_ ? pacer_->WaitTurn(flags_) : !flags_.appClosing(); };
  environment_.rateLimited = [this](const EIEHttpError &answer, int inRow) {
    if (inRow >= timing_.rateLimitAnswers)
      return false;
    const std::chrono::milliseconds wait = RateLimitWait(answer, inRow, timing_);
    host_.ShowRowNotice(QString(), RateLimitedText(wait));
    return flags_.Pause(wait);
  };
  environment_.lowSpeedBytes = timing_.lowSpeedBytes;
  environment_.lowSpeedSeconds = timing_.lowSpeedSeconds;
}

TThreadSaveImage::~TThreadSaveImage()
{
  wait();
  MarkJoined(this);
}

QString TThreadSaveImage::QueuedLine() const
{
  std::lock_guard lock(mutex_);
  return queuedLine_;
}

void TThreadSaveImage::ThreadSynchMessage(const QString &msg)
{
  host_.LogMessage(msg);
  flags_.Pause(timing_.failurePause);
}

void TThreadSaveImage::ThreadSynchURL(const QString &url, const QString &queueLine)
{
  host_.AddToListViewQueue(url, queueLine);
}

bool TThreadSaveImage::mayQueue() const
{
  return !flags_.cancelQ1() && MayQueueSince(flags_, QueueId::Q2, startEpoch_);
}

void TThreadSaveImage::run()
{
  const RunEndMark end(this);
  startEpoch_ = flags_.cancelEpoch();
  try {
    save();
  } catch (const std::exception &e) {
    // A thread that lets an exception out ends the program; this one only loses its picture.
    host_.LogMessage(QStringLiteral("save image: ") + QString::fromLocal8Bit(e.what()));
  }
  ThreadFinished = true;
  RemoveFirstContaining(queues_.queue_temp, ImageData.PageUrl);
  // The page worker waits for this saver: it goes on at once instead of at its next look.
  flags_.Notify();
}

void TThreadSaveImage::save()
{
  const PicturePlan plan = PlanPictureSave(ImageData, RequestedSizeOf(RequestedImageSize), UserImageTags,
                                           DownloadFolder, environment_);
  if (!plan.ok()) {
    // The search reported its own failures as they happened; only the cancel notice is left. It
    // costs no pause: the page worker is waiting to empty its queue.
    if (plan.failure == kCancelInProgressNotice)
      host_.LogMessage(plan.failure);
    else if (!flags_.appClosing())
      FoundNoPicture = true;
    return;
  }
  EnqueuePicture(plan.queueLine, plan.address.fileUrl);
}

void TThreadSaveImage::EnqueuePicture(const QString &queueLine, const QString &fileUrl)
{
  // The row is a host call that may wait for the window: a cancel can come meanwhile.
  ThreadSynchURL(fileUrl, queueLine);
  if (!mayQueue()) {
    host_.SetListViewQueueStatus(fileUrl, kStatusCanceled);
    host_.LogMessage(kCancelInProgressNotice);
    return;
  }
  // The session file is written before the line enters q1, so a line in the queue is always on disk
  // too and a crash in between loses nothing.
  EnqueueLine(queues_, session_, QueueId::Q1, SessionFileKind::SavedPicture, queueLine, -1, &host_);
  // A cancel that began after the look above may have missed the file or the row: the line goes
  // again, and the picture is not recorded as saved.
  if (WithdrawIfCanceled(queues_, session_, host_, QueueId::Q1, queueLine, fileUrl, startEpoch_))
    return;
  {
    std::lock_guard lock(mutex_);
    queuedLine_ = queueLine;
  }
  QueueLogs(dataFolder_).PictureQueued(queueLine);
  recordPicture();
}

void TThreadSaveImage::recordPicture()
{
  if (!picturesDb_)
    return;
  const QString imageIdX = ImageData.ImageId + u'_' + ImageData.ImageSecretID;
  const int attempts = std::max(1, timing_.databaseAttempts);
  QString error, saidError;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (picturesDb_->AddPictureRecord(imageIdX, ImageData.PageUrl, &error))
      return;
    // The retries are for another instance holding the file; a full disk says so, once per cause.
    if (error != saidError) {
      host_.LogMessage(error);
      saidError = error;
    }
    if (attempt == attempts || flags_.appClosing())
      break;
    ThreadSynchMessage(kDatabaseRecoveringReport);
  }
  host_.LogMessage(kPictureNotRecordedPrefix + imageIdX);
}

} // namespace pictavo
