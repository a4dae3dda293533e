#include "pipeline/download_worker.h"

#include "net/ie_http.h"
#include "pipeline/download_session.h"
#include "pipeline/queue_lines.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_status_text.h"
#include "pipeline/rate_limit.h"
#include "pipeline/saver/picture_content.h"
#include "pipeline/saver/picture_file_name.h"
#include "support/fd_io.h"
#include "support/sanitizer.h"
#include "support/stamps_numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <optional>

namespace pictavo {

qint64 VolumeFreeBytes(const QString &folder)
{
  // The folder may not exist yet (it is made with the first picture): measure where it would be.
  QFileInfo at(folder);
  while (!at.exists()) {
    const QString parent = at.absolutePath();
    if (parent == at.absoluteFilePath())
      return -1;
    at = QFileInfo(parent);
  }
  const QStorageInfo storage(at.absoluteFilePath());
  if (!storage.isValid() || !storage.isReady())
    return -1;
  return storage.bytesAvailable();
}

QString LowDiskDriveText(const QString &picturesFolder, const QString &volumeRoot)
{
  const QString &f = picturesFolder;
  if (f.size() <= 2)
    return f;
  if (f.at(1) == u':' && f.at(2) == u'\\')
    return f.left(3).toLower();
  for (const QChar slash : {QChar(u'\\'), QChar(u'/')}) {
    const QString pair(2, slash);
    if (!f.startsWith(pair))
      continue;
    QString rest = f;
    rest.replace(pair, QString());
    const QStringList parts = rest.split(slash);
    if (parts.size() >= 2)
      return (pair + parts.at(0) + slash + parts.at(1) + slash).toLower();
    return QString();
  }
  return f.startsWith(u'/') ? volumeRoot : QString();
}

QString GiveUpText(int rounds, const QString &reason, bool kept)
{
  QString text = QStringLiteral("given up after %1 tries").arg(rounds);
  if (!reason.isEmpty())
    text += QStringLiteral(" (") + reason + u')';
  return text + (kept ? QStringLiteral("; kept for the next start") : QStringLiteral("; not kept for the next start"));
}

QString NotEnoughDiskSpaceReport(const QString &newestLogLine, const QString &picturesFolder)
{
  if (newestLogLine.contains(u"not enough"))
    return QString();
  QString root;
  if (picturesFolder.startsWith(u'/') && !picturesFolder.startsWith(u"//")) {
    QFileInfo at(picturesFolder);
    while (!at.exists() && at.absolutePath() != at.absoluteFilePath())
      at = QFileInfo(at.absolutePath());
    root = QStorageInfo(at.absoluteFilePath()).rootPath();
  }
  return kNotEnoughDiskSpacePrefix + LowDiskDriveText(picturesFolder, root);
}

TThreadDownloadQueue::TThreadDownloadQueue(PipelineQueues &queues, PipelineHost &host,
                                           DownloadSession *session, Config config)
    : queues_(queues), flags_(queues.flags), host_(host), session_(session), timing_(config.timing),
      previewSize_(config.previewSize),
      freeSpace_(config.freeSpace ? std::move(config.freeSpace) : FreeSpaceProbe(&VolumeFreeBytes)),
      picturesFolder_(config.picturesFolder), subfolder_(config.subfolder)
{
}

TThreadDownloadQueue::~TThreadDownloadQueue()
{
  Close();
  wait();
  MarkJoined(this);
}

void TThreadDownloadQueue::setFolders(const QString &picturesFolder, const QString &subfolder)
{
  std::lock_guard lock(mutex_);
  picturesFolder_ = picturesFolder;
  subfolder_ = subfolder;
}

void TThreadDownloadQueue::Close()
{
  flags_.setAppClosing();
  std::lock_guard lock(mutex_);
  if (ie1_)
    ie1_->StopRequest();
}

void TThreadDownloadQueue::showStatus()
{
  host_.ShowQueueStatus(
      DownloadStatusText(_currentImageStatus, queues_.q1.Count(), queues_.q2.Count(), flags_.queuePaused()));
}

bool TThreadDownloadQueue::lowOnDisk()
{
  QString folder;
  {
    std::lock_guard lock(mutex_);
    folder = picturesFolder_;
  }
  if (folder.isEmpty())
    return false;
  // A volume that cannot be measured does not hold the queue: writing the file then tells for sure,
  // and a failed write is reported and retried like any other failure.
  const qint64 free = freeSpace_(folder);
  if (free < 0 || free >= timing_.minFreeDiskBytes)
    return false;
  host_.NotEnoughDiskSpace(folder);
  return true;
}

void TThreadDownloadQueue::run()
{
  const RunEndMark end(this);
  TIEHttp ie1;
  ie1.UnzipMethod = QStringLiteral("G");
  ie1.BlockingMode = true;
  ie1.LowSpeedBytes = timing_.lowSpeedBytes;
  ie1.LowSpeedSeconds = timing_.lowSpeedSeconds;
  ie1.MaxBodySize = timing_.maxPictureBytes;
  // Closing may land between the flag check and the start of a transfer; this flag is never reset.
  ie1.SetAbortFlag(&flags_.appClosingFlag());
  ie1.OnPacketRead = [this](TIEHttp &ie) { progressStep(ie); };
  {
    std::lock_guard lock(mutex_);
    ie1_ = &ie1;
  }
  struct Forget {
    TThreadDownloadQueue *self;
    ~Forget()
    {
      std::lock_guard lock(self->mutex_);
      self->ie1_ = nullptr;
    }
  } forget{this};

  TThreadStringList &q1 = queues_.q1;
  // The line that failed the last rounds, and how many in a row.
  QString failingLine;
  int failedRounds = 0;
  for (;;) {
    if (flags_.cancelQ1()) {
      q1.Clear();
      host_.ShowDownloadStatus();
      flags_.setCancelQ1(false);
    }
    if (!flags_.WaitWhilePaused(QueueId::Q1, timing_.poll) || flags_.appClosing())
      break;
    // Taken before looking at the queue, so lines added after the look end the idle sleep.
    const QueueFlags::Ticket ticket = flags_.ticket();
    if (q1.Count() > 0) {
      if (lowOnDisk()) {
        if (!flags_.Pause(timing_.diskWait))
          break;
        continue;
      }
      host_.ShowDownloadStatus();
      // Before the line is read, so a delete between the read and the transfer is seen too.
      withdrawalsSeen_ = queues_.q1Withdrawals();
      const std::optional<QString> head = HeadLine(q1);
      if (!head)
        continue;
      const ParsedLine<PictureLine> parsed = ParsePictureLine(*head);
      if (parsed.ok()) {
        const PictureLine &line = *parsed.line;
        const Outcome outcome = downloadPicture(ie1, *head, line);
        if (outcome == Outcome::Closing)
          break;
        failedRounds = outcome == Outcome::Retry ? (*head == failingLine ? failedRounds + 1 : 1) : 0;
        failingLine = failedRounds ? *head : QString();
        if (outcome == Outcome::Withdrawn) {
          // The delete took the line and its session file; the row says "canceled".
        } else if (outcome == Outcome::Finished) {
          // A saved picture's line left q1 with the rename; a second copy (re-queued) stays.
          if (!lineRemoved_)
            RemoveLine(q1, *head);
          if (session_)
            session_->RemoveSessionFile(QueueId::Q1, line.pageUrl);
        } else if (failedRounds >= std::max(1, timing_.giveUpRounds)) {
          // A picture that keeps failing must not hold the queue for good: out of q1 for this run,
          // its session file kept so the next start tries it again.
          RemoveLine(q1, *head);
          failingLine.clear();
          failedRounds = 0;
          const QString text = GiveUpText(std::max(1, timing_.giveUpRounds), lastFailure_, keepInSession(*head, line));
          log(QStringLiteral("Could not download ") + line.description + QStringLiteral(": ") + text);
          host_.ShowRowNotice(line.fileUrl, text);
        } else {
          log(QStringLiteral("Could not download ") + line.description);
          if (!flags_.Pause(timing_.failurePause))
            break;
        }
      } else {
        // A line that can never succeed (missing field, no address) is reported and dropped.
        const QStringList fields = QueueLineFields(*head);
        if (parsed.error == QueueLineError::WrongFieldCount)
          log(QStringLiteral("Could not download ") + fields.value(0) + QStringLiteral(". length <> 5"));
        else
          log(QStringLiteral("Could not download: ") +
              DescribeQueueLineError(parsed.error, parsed.fieldCount, *head));
        if (!flags_.Pause(timing_.failurePause))
          break;
        RemoveLine(q1, *head);
        if (session_ && fields.size() >= 4)
          session_->RemoveSessionFile(QueueId::Q1, fields.at(3));
      }
      if (queues_.bothEmpty())
        host_.QueueFinished();
      showStatus();
      host_.ShowDownloadStatus();
    } else {
      if (queues_.q2.Count() > 0) {
        showStatus();
        host_.ShowDownloadStatus();
      }
      if (!flags_.Idle(timing_.poll, ticket))
        break;
    }
  }
}

void TThreadDownloadQueue::progressStep(TIEHttp &ie1)
{
  _currentImagePerc = float(ie1.GetProgressPercentage());
  // A reply without a length has no share to show: the bytes so far alone.
  _currentImageStatus = ie1.ContentSize > 0
                            ? FormatKB(ie1.BytesReadTotal) + QStringLiteral(" of ") + FormatKB(ie1.ContentSize) +
                                  QStringLiteral(" (") + QString::number(int(ie1.GetProgress() * 100)) +
                                  QStringLiteral("%)")
                            : FormatKB(ie1.BytesReadTotal);
  showStatus();
  if (flags_.anyCancel() || flags_.appClosing() || lineWithdrawn())
    ie1.StopRequest();
}

bool TThreadDownloadQueue::lineWithdrawn()
{
  if (withdrawn_)
    return true;
  const quint64 withdrawals = queues_.q1Withdrawals();
  if (withdrawals == withdrawalsSeen_)
    return false;
  withdrawalsSeen_ = withdrawals;
  ThreadStringListLock lock(queues_.q1);
  withdrawn_ = !lock->contains(currentLine_);
  return withdrawn_;
}

TThreadDownloadQueue::Outcome TThreadDownloadQueue::downloadPicture(TIEHttp &ie1, const QString &queueLine,
                                                                    const PictureLine &line)
{
  _imageUrl = line.fileUrl;
  _synchUrl = line.fileUrl;
  currentLine_ = queueLine;
  withdrawn_ = false;
  lineRemoved_ = false;
  // Deleted before it started: nothing to do, and the row keeps its "canceled".
  if (lineWithdrawn())
    return Outcome::Withdrawn;
  rowStatus(kStatusWorking);

  QString picturesFolder, subfolder;
  {
    std::lock_guard lock(mutex_);
    picturesFolder = picturesFolder_;
    subfolder = subfolder_;
  }
  const QString path = PictureFilePath(line.fileUrl, line.description, line.sizeLetter, line.folder,
                                       picturesFolder, subfolder);
  // Looked for under the name it is saved with: a long name is trimmed before it is written.
  if (QFileInfo::exists(TrimLongPicturePath(path).path)) {
    rowStatus(kStatusAlreadyExists);
    return Outcome::Finished;
  }

  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    lastFailure_ = QStringLiteral("could not create the folder");
    log(QStringLiteral("could not save \"%1\", error: could not create the folder").arg(path));
    rowStatus(kStatusFailed);
    return Outcome::Retry;
  }
  // Hidden and short, so it never counts as a picture and never passes the name length limit.
  const QString partPath = folder + QStringLiteral("/.pictavo-") +
                           QString::number(QRandomGenerator::global()->generate64(), 16) +
                           QStringLiteral(".part");

  bool arrived = false;
  QString unreachableError; // the last try could not connect at all
  std::optional<EIEHttpError> writeFailure;
  lastFailure_.clear();
  int limitedInRow = 0;
  for (int attempt = 0; attempt < timing_.fetchTries && !flags_.appClosing(); ++attempt) {
    try {
      // Not held until the disk has it: that wait cost more than the transfer itself, and a picture
      // a power cut takes is fetched again. The program's own crash never leaves a part behind.
      ie1.ExecuteToFile(line.fileUrl, partPath, FileSync::CacheOnly);
      arrived = true;
      break;
    } catch (const EIEHttpError &e) {
      ie1.ResultSl.clear();
      lastFailure_ = e.message();
      // The picture came but the disk took no more: fetching it again now would end the same way.
      if (e.writeFailed()) {
        writeFailure = e;
        break;
      }
      unreachableError = e.unreachable() ? e.message() : QString();
      log(QStringLiteral("download failed: url: ") + line.fileUrl + QStringLiteral(", error: ") + e.message());
      // Asked to slow down: wait as asked, then try again; only a run of such answers fails.
      if (e.rateLimited() && ++limitedInRow < timing_.rateLimitAnswers && !lineWithdrawn()) {
        const std::chrono::milliseconds wait = RateLimitWait(e, limitedInRow, timing_);
        rowStatus(kStatusWorking);
        host_.ShowRowNotice(line.fileUrl, RateLimitedText(wait));
        if (!flags_.Pause(wait))
          break;
        --attempt;
        continue;
      }
      limitedInRow = 0;
    }
  }
  _currentImagePerc = 100;
  _currentImageStatus.clear();

  if (lineWithdrawn()) {
    QFile::remove(partPath);
    // "<working>" may have landed after the delete's "canceled".
    rowStatus(kStatusCanceled);
    return Outcome::Withdrawn;
  }
  if (ie1.Canceled || (!arrived && flags_.appClosing())) {
    QFile::remove(partPath);
    // Closing is no cancel: the line and its session file stay for the next start.
    if (flags_.appClosing() && !flags_.anyCancel())
      return Outcome::Closing;
    rowStatus(kStatusCanceled);
    return Outcome::Finished;
  }
  if (writeFailure) {
    log(QStringLiteral("could not save \"%1\", error: %2").arg(path, writeFailure->message()));
    rowStatus(kStatusFailed);
    host_.ShowRowNotice(line.fileUrl, QStringLiteral("could not save: ") + writeFailure->message());
    // A full volume is said as the low-disk check says it; the next round's check holds the queue
    // while it stays full.
    if (IsDiskFullError(writeFailure->writeError()))
      host_.NotEnoughDiskSpace(folder);
    return Outcome::Retry;
  }
  if (!arrived || QFileInfo(partPath).size() <= 0) {
    // Nothing usable came (an empty body counts as a failure, never as an empty picture).
    QFile::remove(partPath);
    if (arrived)
      lastFailure_ = QStringLiteral("the server sent an empty file");
    rowStatus(kStatusFailed);
    if (!unreachableError.isEmpty())
      host_.ShowRowNotice(line.fileUrl, SiteUnreachableText(unreachableError));
    return Outcome::Retry;
  }
  // An error page sent with a success status (an HTML page, whatever its type says) is no picture.
  if (const QString wrong = PictureContentProblem(partPath, path); !wrong.isEmpty()) {
    QFile::remove(partPath);
    lastFailure_ = wrong;
    log(QStringLiteral("download failed: url: ") + line.fileUrl + QStringLiteral(", error: ") + wrong);
    rowStatus(kStatusFailed);
    host_.ShowRowNotice(line.fileUrl, wrong);
    return Outcome::Retry;
  }

  if (PicturePathForWriting(path).trimmed)
    log(QStringLiteral("msg: trimming long filename: ") + path);
  QString savedPath, error;
  switch (publish(queueLine, partPath, path, savedPath, error)) {
  case Publish::Withdrawn:
    QFile::remove(partPath);
    rowStatus(kStatusCanceled);
    return Outcome::Withdrawn;
  case Publish::Failed:
    QFile::remove(partPath);
    lastFailure_ = error;
    log(QStringLiteral("could not save \"%1\", error: %2").arg(path, error));
    rowStatus(kStatusFailed);
    return Outcome::Retry;
  case Publish::Saved:
    break;
  }
  host_.ImageDownloaded(savedPath, loadPreview(savedPath));
  rowStatus(kStatusDone);
  return Outcome::Finished;
}

TThreadDownloadQueue::Publish TThreadDownloadQueue::publish(const QString &queueLine, const QString &partPath,
                                                            const QString &targetPath, QString &savedPath,
                                                            QString &error)
{
  // No host call in here: the GUI thread takes this lock itself.
  ThreadStringListLock lock(queues_.q1);
  if (!lock->contains(queueLine))
    return Publish::Withdrawn;
  // Another program may take the chosen name between the choice and the rename: choose again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TrimmedPath target = PicturePathForWriting(targetPath);
    QFile part(partPath);
    if (part.rename(target.path)) {
      savedPath = target.path;
      lock->removeOne(queueLine);
      lineRemoved_ = true;
      return Publish::Saved;
    }
    error = part.errorString();
  }
  return Publish::Failed;
}

bool TThreadDownloadQueue::keepInSession(const QString &queueLine, const PictureLine &line)
{
  if (!session_)
    return false;
  if (session_->HasSessionFile(QueueId::Q1, line.pageUrl))
    return true;
  // Its file could not be written when the line was queued (a full disk, say): try once more now.
  QString error;
  if (session_->WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, queueLine, &error))
    return true;
  log(SessionLineNotKeptText(line.fileUrl, error));
  return false;
}

QImage TThreadDownloadQueue::loadPreview(const QString &path) const
{
  // Only the height counts: the width follows the picture, so {0, 120} asks for a preview.
  if (previewSize_.height() <= 0)
    return QImage();
  QImageReader reader(path);
  const QSize full = reader.size();
  if (full.isValid() && full.height() > 0) {
    const int height = previewSize_.height();
    reader.setScaledSize(QSize(qMax(1, int(qint64(full.width()) * height / full.height())), height));
  }
  // A picture that cannot be read still counts as saved; it just has no preview.
  return reader.read();
}

} // namespace pictavo
