#pragma once
// The texts the queue panel shows: the status line, the cancel question, the pause button's caption
// and the short notices of the queue commands. Pure functions, so the window, the command line and
// the tests all show the same words.

#include <QString>

namespace pictavo {

inline const QString kQueueCancelingNotice =
    QStringLiteral("queue is being canceled. please try again in 5 seconds.");
inline const QString kQueueCancelingRequeueNotice =
    QStringLiteral("queue is being canceled. please try again. (1)");
inline const QString kPreparingQueueText = QStringLiteral("preparing queue..");
inline const QString kPausedPreparingText = QStringLiteral("--PAUSED-- click resume...");
inline const QString kAllQueuedDownloadedText = QStringLiteral("All queued images have been downloaded");
inline const QString kItemNotFoundInQueue = QStringLiteral("Item not found in queue: ");

// "cannot reach the photo site: " and the transfer's error.
inline QString SiteUnreachableText(const QString &error)
{
  return QStringLiteral("cannot reach the photo site: ") + error;
}

// A line whose session file could not be written (a full disk, an unwritable data folder): it is
// worked in this run, but a crash or a close would lose it. error says why, naming the file.
inline QString SessionLineNotKeptText(const QString &address, const QString &error)
{
  return QStringLiteral("could not keep ") + address + QStringLiteral(" for the next start, error: ") + error;
}

// The transfer text, then " (N images left)" when q1 holds more than one line and
// " (+N pending pages)" when q2 does, behind "Downloading: " or, while paused, "-PAUSED-: ".
QString DownloadStatusText(const QString &transferText, int q1Count, int q2Count, bool paused);
// "Are you sure you want to stop downloading N images?" and " (+N pending pages)" when q2 has lines.
QString CancelQuestion(int q1Count, int q2Count);
// "resume" while paused, else "pause".
QString PauseButtonCaption(bool paused);
// What the label shows right after pages were queued from the selection panel.
QString PreparingQueueText(bool paused);

} // namespace pictavo
