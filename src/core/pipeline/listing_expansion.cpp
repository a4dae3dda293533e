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

int AddToQ2(const QStringList &urlsSl, const QString &synchQueueLine, const ListingTargets &targets)
{
  const QStringList ending = synchQueueLine.split(kQueueLineSeparator);
  if (ending.size() != kQueueLineFields || !ending.first().isEmpty()) {
    targets.host.LogMessage(kSynchQueueLineLengthNotice + synchQueueLine);
    return 0;
  }
  const QueueLogs logs(targets.dataFolder);
  int n = 0;
  for (const QString &thumbLine : urlsSl) {
    const QStringList ar = thumbLine.split(kQueueLineSeparator);
    if (ar.size() < 3) {
      targets.host.LogMessage(kThumbLineLengthNotice + thumbLine);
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
    ++n;
    // Index n: behind the listing's own line and the pages queued before this one. The session file
    // is written first, so a queued line is always on disk too.
    EnqueueLine(targets.queues, targets.session, QueueId::Q2, SessionFileKind::PageLine, line, n);
    targets.host.AddToListViewQueue(kQ2CaptionPrefix + address, line);
    if (targets.debugMode)
      targets.host.LogMessage(kQueuingDebugPrefix + address);
    logs.PageQueued(address);
  }
  return n;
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
