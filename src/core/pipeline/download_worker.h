#pragma once
// TThreadDownloadQueue: the one thread that takes lines from q1 and turns each into a picture file.
// It runs for the whole life of the pipeline: takes the head line, downloads the file, files it with
// the pictures library through its host, removes the line and its session file, and keeps the row
// status and the status line up to date. Every main-thread call goes through PipelineHost.
//
// A picture is never visible under its final name before it is whole: the body streams into a
// hidden file (".pictavo-<random>.part") in the target folder, TIEHttp checks its size against the
// announced length before that file is complete, and only then is it renamed to the final name.
// A crash leaves at most a hidden ".part" file, which rescans of the pictures folder skip.
//
// Closing: Close() (or appClosing set elsewhere) ends the thread within about a second, also in the
// middle of a transfer: the running transfer is stopped, and the line and its session file stay for
// the next start. A cancel, by contrast, finishes the line as "canceled" and removes it.
//
// A line the user deletes while it is in transfer (delete by substring) is withdrawn: the transfer
// stops at its next step, the hidden file goes, and nothing is saved, filed with the library or
// marked done. The rename to the final name happens under q1's lock, and only while the line is
// still queued; so a delete either comes first and nothing is saved, or comes after the picture was
// saved and finds no line to delete.

#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/pipeline_timing.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QThread>

#include <functional>
#include <mutex>

namespace pictavo {

class DownloadSession;
class TIEHttp;
struct PictureLine;

// Free bytes of the volume that holds folder (or its nearest existing parent); -1 when unknown.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
qint64 VolumeFreeBytes(const QString &folder);

inline const QString kNotEnoughDiskSpacePrefix = QStringLiteral("There is not enough disk space on drive ");

// How the low-disk report names the pictures folder's volume: a short folder as it is ("c:"), the
// drive of "X:\..." in lower case, "\\server\share\" (or "//server/share/") in lower case; a local
// path names its mount point (volumeRoot), and empty when none of these applies.
QString LowDiskDriveText(const QString &picturesFolder, const QString &volumeRoot);
// The report to log, or empty when the newest line of the message log already says "not enough"
// (the report is not repeated while it is the latest message).
QString NotEnoughDiskSpaceReport(const QString &newestLogLine, const QString &picturesFolder);

// The row's notice for a picture line given up after rounds failed rounds: why the last one failed
// (when known) and whether the line's session file keeps it for the next start.
QString GiveUpText(int rounds, const QString &reason, bool kept);

class TThreadDownloadQueue : public QThread {
public:
  struct Config {
    PipelineTiming timing;
    // The pictures folder setting (resolved) and the subfolder setting; a line's own folder wins.
    QString picturesFolder;
    QString subfolder;
    // The preview handed with a saved picture is fitted to this height; none when the height is 0.
    QSize previewSize;
    // Default: VolumeFreeBytes.
    FreeSpaceProbe freeSpace;
  };

  // queues and host must outlive the thread; session may be null (no session files to delete).
  TThreadDownloadQueue(PipelineQueues &queues, PipelineHost &host, DownloadSession *session, Config config);
  // Closes and waits for the thread. On the thread that serves the host's blocking calls (the GUI
  // thread), join first with a wait that keeps serving events (e.g. wait(20) in a loop with
  // processEvents): a host call posted just before closing would otherwise wait for this very thread.
  ~TThreadDownloadQueue() override;

  // New folder settings; taken for the next line.
  void setFolders(const QString &picturesFolder, const QString &subfolder);
  // Sets appClosing, stops a running transfer and wakes every sleep. Any thread; wait() afterwards.
  void Close();

protected:
  void run() override;

private:
  enum class Outcome { Finished, Retry, Closing, Withdrawn };
  enum class Publish { Saved, Failed, Withdrawn };

  // One round of the head line (queueLine, as read from q1).
  Outcome downloadPicture(TIEHttp &ie1, const QString &queueLine, const PictureLine &line);
  // Saves the complete hidden file under its final name (unique, trimmed) and takes the line out of
  // q1, both under q1's lock, while the line is still queued. Logs nothing under the lock: a failure
  // comes back in error.
  Publish publish(const QString &queueLine, const QString &partPath, const QString &targetPath,
                  QString &savedPath, QString &error);
  // The line in work is no longer in q1 (looked up only after a delete since the line was taken).
  bool lineWithdrawn();
  void progressStep(TIEHttp &ie1);
  void showStatus();
  void log(const QString &message) { host_.LogMessage(message); }
  void rowStatus(const QString &status) { host_.SetListViewQueueStatus(_synchUrl, status); }
  QImage loadPreview(const QString &path) const;
  // Whether the line's session file is there (written again now when it could not be before).
  bool keepInSession(const QString &queueLine, const PictureLine &line);
  bool lowOnDisk();

  PipelineQueues &queues_;
  QueueFlags &flags_;
  PipelineHost &host_;
  DownloadSession *const session_;
  const PipelineTiming timing_;
  const QSize previewSize_;
  const FreeSpaceProbe freeSpace_;

  mutable std::mutex mutex_; // guards the folder settings and ie1_
  QString picturesFolder_;
  QString subfolder_;
  TIEHttp *ie1_ = nullptr; // the running thread's transfer component, for Close()

  // The worker thread's own state.
  QString _imageUrl;
  float _currentImagePerc = 0;
  QString _currentImageStatus;
  QString _synchUrl;
  QString currentLine_;         // the q1 line in work
  quint64 withdrawalsSeen_ = 0; // PipelineQueues::q1Withdrawals() when it was taken
  bool withdrawn_ = false;
  bool lineRemoved_ = false; // publish took the line out of q1
  QString lastFailure_;      // why the last round of the line in work failed
};

} // namespace pictavo
