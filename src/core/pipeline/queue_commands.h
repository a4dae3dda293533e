#pragma once
// What the user's queue commands do to the queues, the session files and the queue list: queueing a
// line, cancel, delete by substring, re-queue, and taking up an incomplete session. They run on the
// thread that owns the queue list (the GUI thread in the window). None of them holds a queue's lock
// while it changes the list or touches the disk: lines are taken out under the lock, the rest follows.
// Texts for the user come back as notices; the caller shows them.

#include "pipeline/download_session.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"
#include "pipeline/queue_list_model.h"

#include <QStringList>

namespace pictavo {

inline const QString kCouldNotReadUrlFromQueue = QStringLiteral("could not read url from queue like: ");

// Writes the line's session file, then puts the line into the queue (at index at, or at the end when
// at is negative or past the end) and wakes the workers. The file comes first, so a line that is in a
// queue is always on disk too. Without a session (nullptr) the line is only queued. Gives whether the
// file was written; the line is queued either way, and host (when given) hears why the file could not
// be written (SessionLineNotKeptText).
bool EnqueueLine(PipelineQueues &queues, DownloadSession *session, QueueId queue, SessionFileKind kind,
                 const QString &line, int at = -1, PipelineHost *host = nullptr);

// Cancel after the user said yes: raises both cancel flags, deletes the session's queue files and marks
// every waiting row "canceled". The workers empty their queues and lower their flags. A worker that
// was queueing a line meanwhile (the page worker expanding a listing, a picture saver) takes that
// line back itself (WithdrawIfCanceled), and queues nothing more until this has returned: after it,
// no line queued before it keeps a session file, a waiting row or a place in a queue.
void CancelQueues(PipelineQueues &queues, DownloadSession *session, QueueListModel &list);

// Whether a worker may queue a line now, given the cancel epoch it noted before (QueueFlags): not while
// the flag of that queue is up, a cancel is running, or a cancel came since.
bool MayQueueSince(const QueueFlags &flags, QueueId queue, QueueFlags::CancelEpoch since);

// For a worker that has just queued line wholly (session file, queue, row with rowCaption), having
// found MayQueueSince true before. A cancel that came since may have run before the line's file or
// row existed, so the worker takes the line back itself: out of the queue, its session file deleted,
// its row "canceled"; gives true. Otherwise the line stands: any later cancel finds it whole.
// Never holds a queue's lock while it calls the host.
bool WithdrawIfCanceled(PipelineQueues &queues, DownloadSession *session, PipelineHost &host, QueueId queue,
                        const QString &line, const QString &rowCaption, QueueFlags::CancelEpoch since);

// Deletes every q1, then every q2, line containing substring (case-sensitive): its row becomes
// "canceled" and its session file goes. A picture in transfer is stopped by the download worker, and
// nothing of it is saved or filed. An empty substring deletes nothing. Gives the number deleted.
int DeleteFromQueues(PipelineQueues &queues, DownloadSession *session, QueueListModel &list,
                     const QString &substring);

// Queues the lines of failed rows again (oldest first), each with a new row; the old rows become
// "requeued". Refused with kQueueCancelingNotice while a cancel is in progress; a picture line met
// after a cancel started is skipped with kQueueCancelingRequeueNotice. A re-queued line whose session
// file is gone (a canceled or deleted line) gets a new one, so it too survives a crash.
QStringList ReQueueFailed(PipelineQueues &queues, DownloadSession *session, QueueListModel &list);

// Resume of the session FindIncompleteSession found: its lines go into q1 and q2 with their rows.
// Gives the notices for lines whose address lacks "http://" (they are queued all the same).
QStringList ResumeIncompleteSession(PipelineQueues &queues, DownloadSession &session, QueueListModel &list);

} // namespace pictavo
