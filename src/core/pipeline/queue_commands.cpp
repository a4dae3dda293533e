#include "pipeline/queue_commands.h"

#include "pipeline/queue_status_text.h"
#include "support/text_search.h"

namespace pictavo {

namespace {

QString q2Caption(const QString &address)
{
  return kQ2CaptionPrefix + address;
}

void putLine(TThreadStringList &queue, const QString &line, int at)
{
  ThreadStringListLock lock(queue);
  if (at < 0 || at > lock->size())
    lock->append(line);
  else
    lock->insert(at, line);
}

// Takes every line containing substring out of queue under its lock; gives them in queue order.
QStringList takeMatching(TThreadStringList &queue, const QString &substring)
{
  QStringList taken;
  ThreadStringListLock lock(queue);
  lock->removeIf([&](const QString &line) {
    if (!line.contains(substring))
      return false;
    taken.append(line);
    return true;
  });
  return taken;
}

} // namespace

bool EnqueueLine(PipelineQueues &queues, DownloadSession *session, QueueId queue, SessionFileKind kind,
                 const QString &line, int at, PipelineHost *host)
{
  QString error;
  const bool written = session && session->WriteLine(queue, kind, line, &error);
  if (session && !written && host)
    host->LogMessage(SessionLineNotKeptText(QueueLineAddress(line), error));
  putLine(queues.queue(queue), line, at);
  queues.flags.Notify();
  return written;
}

void CancelQueues(PipelineQueues &queues, DownloadSession *session, QueueListModel &list)
{
  // The workers may lower their flags before the files are gone; while this runs, "running" keeps
  // them from queueing a line whose file the deletion below could still take.
  queues.flags.BeginCancel();
  if (session)
    session->DeleteAllOwnFiles();
  list.CancelWaitingRows();
  queues.flags.EndCancel();
}

bool MayQueueSince(const QueueFlags &flags, QueueId queue, QueueFlags::CancelEpoch since)
{
  return !flags.cancel(queue) && !flags.CancelRunning() && flags.cancelEpoch() == since;
}

bool WithdrawIfCanceled(PipelineQueues &queues, DownloadSession *session, PipelineHost &host, QueueId queue,
                        const QString &line, const QString &rowCaption, QueueFlags::CancelEpoch since)
{
  // The epoch moves before a cancel deletes anything. Unchanged now, the cancel (if any) comes later
  // and finds the file and the row this worker has finished writing.
  if (queues.flags.cancelEpoch() == since)
    return false;
  RemoveLine(queues.queue(queue), line);
  if (session)
    session->RemoveSessionFile(queue, line);
  host.SetListViewQueueStatus(rowCaption, kStatusCanceled);
  return true;
}

int DeleteFromQueues(PipelineQueues &queues, DownloadSession *session, QueueListModel &list,
                     const QString &substring)
{
  if (substring.isEmpty())
    return 0;
  int deleted = 0;
  for (QueueId id : {QueueId::Q1, QueueId::Q2}) {
    const QStringList taken = takeMatching(queues.queue(id), substring);
    // A picture line in transfer stops and leaves nothing behind (the download worker looks).
    if (id == QueueId::Q1 && !taken.isEmpty())
      queues.noteQ1Withdrawal();
    for (const QString &line : taken) {
      const QString address = QueueLineAddress(line);
      list.SetListViewQueueStatus(id == QueueId::Q1 ? address : q2Caption(address), kStatusCanceled);
      if (session)
        session->RemoveSessionFile(id, address);
    }
    deleted += int(taken.size());
  }
  return deleted;
}

QStringList ReQueueFailed(PipelineQueues &queues, DownloadSession *session, QueueListModel &list)
{
  if (queues.flags.anyCancel())
    return {kQueueCancelingNotice};
  QStringList notices;
  const QList<QueueRow> rows = list.TakeFailedRowsForRequeue();
  for (const QueueRow &row : rows) {
    const bool page = row.caption.startsWith(u"Q2:");
    const QueueId id = page ? QueueId::Q2 : QueueId::Q1;
    if (!page && queues.flags.anyCancel()) {
      notices.append(kQueueCancelingRequeueNotice);
      continue;
    }
    if (session && !session->HasSessionFile(id, row.details))
      session->WriteLine(id, page ? SessionFileKind::PageLine : SessionFileKind::TakenOverQ1, row.details);
    queues.queue(id).Add(row.details);
    if (page)
      list.AddToListViewQueue(q2Caption(Trim(ReplaceAll(row.caption, u"Q2:", u""))), row.details);
    else
      list.AddToListViewQueue(row.caption, row.details);
  }
  queues.flags.Notify();
  return notices;
}

QStringList ResumeIncompleteSession(PipelineQueues &queues, DownloadSession &session, QueueListModel &list)
{
  const FoundSession resumed = session.ResumeFoundSession();
  QStringList notices;
  auto take = [&](QueueId id, const QList<SessionLine> &lines) {
    for (const SessionLine &l : lines) {
      queues.queue(id).Add(l.line);
      const QString address = QueueLineAddress(l.line);
      if (!address.contains(u"http://"))
        notices.append(kCouldNotReadUrlFromQueue + l.line);
      list.AddToListViewQueue(id == QueueId::Q1 ? address : q2Caption(address), l.line);
    }
  };
  take(QueueId::Q1, resumed.q1);
  take(QueueId::Q2, resumed.q2);
  queues.flags.Notify();
  return notices;
}

} // namespace pictavo
