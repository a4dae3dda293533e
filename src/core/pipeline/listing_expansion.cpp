#include "pipeline/listing_expansion.h"

#include "library/pictures_db.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_logs.h"

namespace pictavo {

namespace {

QString hostOf(const QString &sitePrefix)
{
  const qsizetype scheme = sitePrefix.indexOf(u"://");
  QString host = scheme < 0 ? sitePrefix : sitePrefix.mid(scheme + 3);
  while (host.endsWith(u'/'))
    host.chop(1);
  return host;
}

// Where list holds exactly line (-1: nowhere), looked up under its lock.
qsizetype indexOfLine(TThreadStringList &list, const QString &line)
{
  ThreadStringListLock lock(list);
  return lock->indexOf(line);
}

} // namespace

QString SiteAddress(const QString &address, const QString &sitePrefix)
{
  const QString host = hostOf(sitePrefix);
  if (host.isEmpty() || address.contains(host))
    return address;
  // An address on another host is left as it is: the prefix in front of it would make it unusable.
  if (address.contains(u"://"))
    return address;
  QString prefix = sitePrefix;
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  return address.startsWith(u'/') ? prefix + address : prefix + u'/' + address;
}

int AddToQ2(const QStringList &urlsSl, const QString &synchQueueLine, const ListingTargets &targets,
            bool *cutShort)
{
  if (cutShort)
    *cutShort = false;
  // Noted before the first look at the flags: a cancel from here on is seen, at the latest after the
  // line it caught in flight.
  QueueFlags &flags = targets.queues.flags;
  const QueueFlags::CancelEpoch since = flags.cancelEpoch();
  const QStringList ending = synchQueueLine.split(kQueueLineSeparator);
  if (ending.size() != kQueueLineFields || !ending.first().isEmpty()) {
    targets.host.LogMessage(kSynchQueueLineLengthNotice + synchQueueLine);
    return 0;
  }
  const QueueLogs logs(targets.dataFolder);
  int queued = 0;
  // Where the last page of this listing stands in q2: the next one goes right behind it.
  qsizetype at = 0;
  for (const QString &thumbLine : urlsSl) {
    const QStringList ar = thumbLine.split(kQueueLineSeparator);
    if (ar.size() < 3) {
      targets.host.LogMessage(kThumbLineLengthNotice + thumbLine);
      break;
    }
    if (flags.appClosing() || !MayQueueSince(flags, QueueId::Q2, since)) {
      if (cutShort)
        *cutShort = true;
      break;
    }
    const QString &pageAddress = ar.first();
    if (targets.picturesDb) {
      const QString key = targets.picturesDb->FindImageIdXByPageUrl(pageAddress);
      if (!key.isEmpty() && !targets.picturesDb->FindLocalFile(key).isEmpty())
        continue;
    }
    const QString address = SiteAddress(pageAddress, targets.sitePrefix);
    const QString line = address + synchQueueLine;
    if (const qsizetype waiting = indexOfLine(targets.queues.q2, line); waiting >= 0) {
      at = qMax(at, waiting);
      continue;
    }
    // Behind the listing's own line and the pages queued before this one, so the pages keep their
    // listing order. The session file is written first, so a queued line is always on disk too.
    EnqueueLine(targets.queues, targets.session, QueueId::Q2, SessionFileKind::PageLine, line, int(at + 1),
                &targets.host);
    const QString caption = kQ2CaptionPrefix + address;
    targets.host.AddToListViewQueue(caption, line);
    if (WithdrawIfCanceled(targets.queues, targets.session, targets.host, QueueId::Q2, line, caption,
                           since)) {
      if (cutShort)
        *cutShort = true;
      break;
    }
    ++at;
    ++queued;
    if (targets.debugMode)
      targets.host.DebugLog(kQueuingDebugPrefix + address);
    logs.PageQueued(address);
  }
  return queued;
}

QStringList RemovePagesPastEnd(const QString &pageUrl, PipelineQueues &queues, DownloadSession *session,
                               PipelineHost &host)
{
  const qsizetype at = pageUrl.indexOf(u"page=");
  if (at < 0)
    return {};
  // An address that begins with "page=" has no listing part: only its own line can be meant.
  const QString prefix = at > 0 ? pageUrl.left(at) : pageUrl;
  QStringList removed;
  {
    ThreadStringListLock lock(queues.q2);
    QStringList &lines = lock.strings();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
      const QString &line = lines.at(i);
      if (line.contains(kQueueLineSeparator) && QueueLineAddress(line).contains(prefix)) {
        removed.prepend(line);
        lines.removeAt(i);
      }
    }
  }
  for (const QString &line : removed) {
    if (session)
      session->RemoveSessionFile(QueueId::Q2, line);
    host.SetListViewQueueStatus(kQ2CaptionPrefix + QueueLineAddress(line), kStatusDone);
  }
  return removed;
}

} // namespace pictavo
