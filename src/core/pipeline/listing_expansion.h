#pragma once
// What the page worker does to q2 with a listing page it has read: queue the listing's picture pages
// right behind the listing's own line (AddToQ2), or, for a numbered page past the end of the listing,
// drop that page and every later page of the same listing still waiting.
//
// Both run on the page worker's thread. They hold q2's lock only for the list operation itself and
// never while they call the host or touch the disk (the GUI thread takes that lock too).

#include "pipeline/download_session.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_queues.h"

#include <QString>
#include <QStringList>

namespace pictavo {

class PicturesDb;

inline const QString kSynchQueueLineLengthNotice = QStringLiteral("Length(synch_queueLine) <> 5: ");
inline const QString kThumbLineLengthNotice = QStringLiteral("Length(ar) < 3: ");
inline const QString kQueuingDebugPrefix = QStringLiteral("queing: ");

struct ListingTargets {
  PipelineQueues &queues;
  PipelineHost &host;
  DownloadSession *session = nullptr;     // null: no session files
  const PicturesDb *picturesDb = nullptr; // null: nothing counts as on disk
  QString sitePrefix;                     // "http://" and the photo site's host
  QString dataFolder;                     // where "queue2.log" goes
  bool debugMode = false;                 // "queing: " + address to the program log
};

// An address as it is queued: left alone when it names the site's host or any other host ("://");
// otherwise the site prefix goes in front (with a "/" between when the address lacks one).
QString SiteAddress(const QString &address, const QString &sitePrefix);

// Queues one q2 line per thumbnail line (page address|thumbnail|title), in listing order, right
// behind q2's head (index 1, 2, ...): address + synchQueueLine, its row "Q2: " + address, the address
// in "queue2.log", the line in the session's q2 folder. A page whose picture is already on disk
// (its key found by page address and a file for that key) is skipped. A thumbnail line with fewer than
// three fields is reported ("Length(ar) < 3: ") and ends the work: the lines before it stay queued.
// synchQueueLine must be "|" plus four fields; otherwise it is reported and nothing is queued.
// A page whose very line is waiting in q2 already is not queued twice (a listing expanded again after
// a resume finds the pages it queued before the close).
//
// Cancel and closing: nothing is queued while cancelQ2 is up or a cancel runs, and a line queued while
// a cancel began is taken back (WithdrawIfCanceled), so after a cancel no line of the listing is left
// with a session file or a waiting row. Once appClosing is set no further line is queued; the lines
// queued so far keep their session files for the next start. *cutShort (when given) tells whether
// either ended the work before the last thumbnail line.
// Gives the number of lines queued (and kept).
int AddToQ2(const QStringList &urlsSl, const QString &synchQueueLine, const ListingTargets &targets,
            bool *cutShort = nullptr);

// A numbered listing page (its address holds "page=") turned out to be past the end: every q2 line
// whose address contains the part of pageUrl before "page=" goes, the line in work included, with its
// session file, and its row becomes "done". Gives the lines removed, in queue order.
QStringList RemovePagesPastEnd(const QString &pageUrl, PipelineQueues &queues, DownloadSession *session,
                               PipelineHost &host);

} // namespace pictavo
