#include "pipeline/page_expansion_worker.h"

#include "net/ie_http.h"
#include "pipeline/download_session.h"
#include "pipeline/listing_expansion.h"
#include "pipeline/queue_list_model.h"
#include "pipeline/queue_status_text.h"
#include "pipeline/rate_limit.h"
#include "pipeline/request_pacer.h"
#include "pipeline/saver/save_image_thread.h"
#include "platform/data_paths.h"
#include "recognition/page_recognition.h"
#include "support/file_error.h"
#include "support/file_names.h"
#include "support/file_paths.h"
#include "support/sanitizer.h"
#include "support/text_files.h"

namespace pictavo {

TThreadQueue2::TThreadQueue2(PipelineQueues &queues, PipelineHost &host, DownloadSession *session,
                             PicturesDb *picturesDb, Config config)
    : queues_(queues), flags_(queues.flags), host_(host), session_(session), picturesDb_(picturesDb),
      config_(std::move(config)), debugMode_(config_.debugMode),
      pacer_(config_.pacer ? config_.pacer : std::make_shared<RequestPacer>(config_.timing.pageFetchInterval))
{
}

TThreadQueue2::~TThreadQueue2()
{
  Close();
  wait();
  MarkJoined(this);
}

void TThreadQueue2::Close()
{
  flags_.setAppClosing();
  std::lock_guard lock(mutex_);
  if (ie1_)
    ie1_->StopRequest();
}

void TThreadQueue2::RequestSkip(bool keepInSession)
{
  skipKeepsSession_ = keepInSession;
  skipRequested_ = true;
  flags_.Notify();
}

QString TThreadQueue2::flickrLogPath() const
{
  return config_.dataFolder.isEmpty() ? kFlickrLogFile : JoinPath(config_.dataFolder, kFlickrLogFile);
}

void TThreadQueue2::rowStatus(const QString &url, const QString &status)
{
  host_.SetListViewQueueStatus(kQ2CaptionPrefix + url, status);
}

void TThreadQueue2::run()
{
  const RunEndMark end(this);
  TIEHttp ie1(config_.cookies);
  ie1.UnzipMethod = QStringLiteral("G");
  ie1.BlockingMode = true;
  ie1.Timeout = config_.timeoutSeconds;
  ie1.LowSpeedBytes = config_.timing.lowSpeedBytes;
  ie1.LowSpeedSeconds = config_.timing.lowSpeedSeconds;
  // Close() stops the transfer directly; the abort flag also stops one that a Close() just before
  // its start would miss, even when the site sends nothing at all.
  ie1.SetAbortFlag(&flags_.appClosingFlag());
  {
    std::lock_guard lock(mutex_);
    ie1_ = &ie1;
  }
  struct Forget {
    TThreadQueue2 *self;
    ~Forget()
    {
      std::lock_guard lock(self->mutex_);
      self->ie1_ = nullptr;
    }
  } forget{this};
  context_.notices = [this](const ParseNotice &notice) { log(notice.text); };

  TThreadStringList &q2 = queues_.q2;
  for (;;) {
    if (flags_.appClosing())
      break;
    if (flags_.cancelQ2()) {
      q2.Clear();
      // The held page went with the queue: its approval panel would ask about nothing.
      if (privatePanelShown_) {
        host_.HidePrivatePanel();
        privatePanelShown_ = false;
      }
      host_.ShowDownloadStatus();
      flags_.setCancelQ2(false);
    }
    if (!flags_.WaitWhilePaused(QueueId::Q2, config_.timing.poll) || flags_.appClosing())
      break;
    // Taken before looking at the queue, so lines added after the look end the sleep at once.
    const QueueFlags::Ticket ticket = flags_.ticket();
    if (flags_.cancelQ2())
      continue;
    const std::optional<QString> head = HeadLine(q2);
    if (!head) {
      // Nothing to do: sleep until lines come, a flag changes or the program closes. The pace of the
      // site's requests is kept by the pacer, not by sleeping here.
      if (!flags_.Idle(config_.timing.poll, ticket))
        break;
      continue;
    }
    if (workHead(ie1, *head) == Round::Closing)
      break;
  }
}

TThreadQueue2::Round TThreadQueue2::workHead(TIEHttp &ie1, const QString &head)
{
  const ParsedLine<PageLine> parsed = ParsePageLine(head);
  if (!parsed.ok()) {
    // A line that can never be worked: dropped with its session file, or every start would bring it
    // back only to drop it again.
    RemoveLine(queues_.q2, head);
    if (session_)
      session_->RemoveSessionFile(QueueId::Q2, head);
    log(parsed.error == QueueLineError::WrongFieldCount
            ? kMalformedPageLine
            : QStringLiteral("line: ") + DescribeQueueLineError(parsed.error, parsed.fieldCount, head));
    return Round::Next;
  }
  const PageLine &page = *parsed.line;
  const QString &url = page.pageUrl;
  const QString synchQueueLine = PageLineEnding(page.sizeIndex, page.tags, page.folder);
  rowStatus(url, kStatusWorking);

  const Fetched fetched = fetch(ie1, url);
  // Closing is no failure: the line and its session file stay for the next start.
  if (flags_.appClosing())
    return Round::Closing;
  if (flags_.cancelQ2()) {
    rowStatus(url, kStatusCanceled);
    return Round::Next; // the next round empties q2
  }
  if (fetched.html.isEmpty()) {
    const QString message = kPageFailedPrefix + url + QStringLiteral(", error=") + fetched.error;
    const Round round = failPage(head, url, message, message);
    if (fetched.unreachable)
      host_.ShowRowNotice(kQ2CaptionPrefix + url, SiteUnreachableText(fetched.error));
    return round;
  }
  if (!passApproval(head, url, fetched.html))
    return Round::Next;
  if (page.kind == PageKind::Picture)
    return expandPicturePage(page, head, fetched.html);
  return expandListingPage(page, head, synchQueueLine, fetched);
}

TThreadQueue2::Fetched TThreadQueue2::fetch(TIEHttp &ie1, const QString &url)
{
  Fetched fetched;
  // Search results are filled in by the page's script: only a browser sees them.
  const bool rendered = url.contains(u"/search");
  int limitedInRow = 0;
  for (int attempt = 0; attempt < std::max(1, config_.timing.fetchTries) && !flags_.appClosing(); ++attempt) {
    if (!pacer_->WaitTurn(flags_))
      break;
    if (rendered) {
      const QString html = host_.RenderInHiddenBrowser(url, config_.timing.hiddenBrowserWait);
      // A page that never finished rendering would read as a listing without pictures, and a numbered
      // one would then drop the rest of the search: it counts as a failed try.
      if (html.contains(kRenderedBodyMarker)) {
        fetched.html = html;
        return fetched;
      }
      continue;
    }
    try {
      ie1.ExecuteUrl(url);
      if (ie1.Canceled)
        return Fetched{};
      fetched.bytes = ie1.ResultMs;
      // The site's pages are UTF-8: titles then reach the parsers as they were written.
      fetched.html = QString::fromUtf8(fetched.bytes);
      return fetched;
    } catch (const EIEHttpError &e) {
      ie1.ResultMs.clear();
      ie1.ResultSl.clear();
      fetched.error = e.message();
      fetched.unreachable = e.unreachable();
      log(fetched.error);
      // Asked to slow down: wait as asked and try again; only a run of such answers fails.
      if (e.rateLimited() && ++limitedInRow < config_.timing.rateLimitAnswers) {
        const std::chrono::milliseconds wait = RateLimitWait(e, limitedInRow, config_.timing);
        host_.ShowRowNotice(kQ2CaptionPrefix + url, RateLimitedText(wait));
        if (!flags_.Pause(wait))
          break;
        --attempt;
        continue;
      }
      limitedInRow = 0;
    }
  }
  return fetched;
}

bool TThreadQueue2::passApproval(const QString &head, const QString &url, const QString &html)
{
  if (html.contains(kApprovalMarker)) {
    if (privatePanelShown_ && skipRequested_) {
      RemoveLine(queues_.q2, head);
      if (session_ && !skipKeepsSession_)
        session_->RemoveSessionFile(QueueId::Q2, head);
      host_.HidePrivatePanel();
      privatePanelShown_ = false;
    } else if (!privatePanelShown_) {
      skipRequested_ = false;
      host_.ShowPrivatePanel(url);
      privatePanelShown_ = true;
    }
    // The line stays at the head and is fetched again every round until approved or skipped.
    return false;
  }
  if (privatePanelShown_) {
    host_.HidePrivatePanel();
    privatePanelShown_ = false;
  }
  return true;
}

TThreadQueue2::Round TThreadQueue2::expandPicturePage(const PageLine &page, const QString &head,
                                                      const QString &html)
{
  const QString &url = page.pageUrl;
  const TImageData data = RecognisePicturePage(html, url, context_);
  if (data.ImageId.isEmpty() || data.ImageSecretID.isEmpty())
    return failPage(head, url, kCouldNotReadImagePrefix + url, kPageFailedPrefix + url);

  queues_.queue_temp.Add(data.PageUrl);
  SaverEnvironment environment;
  environment.sitePrefix = config_.sitePrefix;
  environment.cookies = config_.cookies;
  environment.flickrLogPath = flickrLogPath();
  environment.fetchTries = config_.timing.fetchTries;
  environment.timeoutSeconds = config_.timeoutSeconds;
  // The saver's zoom and sizes pages belong to this page's turn, as they always did: the pace is one
  // picture page per interval, whatever size is asked for.
  TThreadSaveImage saver(TThreadSaveImage::Context{
      queues_, host_, session_, picturesDb_, std::move(environment), config_.timing, config_.dataFolder, nullptr});
  saver.ImageData = data;
  saver.RequestedImageSize = page.sizeIndex;
  saver.UserImageTags = page.tags;
  saver.DownloadFolder = page.folder;
  saver.start();

  for (;;) {
    // The ticket before the look: the saver's end, notified in between, ends the sleep at once.
    const QueueFlags::Ticket ticket = flags_.ticket();
    if (saver.ThreadFinished || !flags_.Idle(config_.timing.saverPoll, ticket))
      break;
  }
  // Also when closing: the saver uses the queues and the host, which may go once this thread ends.
  // Its pauses and host calls end at once now, so this is short.
  saver.wait();
  MarkJoined(&saver);
  if (flags_.appClosing() && saver.QueuedLine().isEmpty())
    return Round::Closing; // the page was not turned into a picture line: it stays for the next start
  if (saver.FoundNoPicture) {
    // Nothing was saved, so nothing may read as done: the page fails and keeps its session file for
    // a later resume (the site may serve the picture again by then).
    RemoveLine(queues_.q2, head);
    rowStatus(url, kStatusFailed);
    host_.ShowRowNotice(kQ2CaptionPrefix + url, kNoPictureAddressNotice);
    return flags_.appClosing() ? Round::Closing : Round::Next;
  }
  rowStatus(url, flags_.cancelQ2() ? kStatusCanceled : kStatusDone);
  finishHead(head);
  return flags_.appClosing() ? Round::Closing : Round::Next;
}

TThreadQueue2::Round TThreadQueue2::expandListingPage(const PageLine &page, const QString &head,
                                                      const QString &synchQueueLine, const Fetched &fetched)
{
  const QString &url = page.pageUrl;
  const ListingRecognition listing =
      RecogniseListingPage(fetched.html, [this](const ParseNotice &notice) { log(notice.text); });
  const QStringList thumbLines = listing.thumbLines.value_or(QStringList());
  if (thumbLines.isEmpty()) {
    if (!url.contains(u"page=")) {
      keepListingForInspection(fetched);
      return failPage(head, url, kNoImagesFoundPrefix + url, kPageFailedPrefix + url);
    }
    // A numbered page past the end of the listing: it and every later page of the listing go.
    const QStringList removed = RemovePagesPastEnd(url, queues_, session_, host_);
    if (!removed.contains(head)) // not found by its own address: it must not come round again
      finishHead(head);
    return Round::Next;
  }
  bool cutShort = false;
  AddToQ2(thumbLines, synchQueueLine,
          ListingTargets{queues_, host_, session_, picturesDb_, config_.sitePrefix, config_.dataFolder,
                         debugMode_},
          &cutShort);
  // Closing in the middle of the listing: the listing's line stays (with its session file) so the next
  // start expands it again and queues the pages it did not reach; those it did are not queued twice.
  if (cutShort && flags_.appClosing())
    return Round::Closing;
  rowStatus(url, flags_.cancelQ2() ? kStatusCanceled : kStatusDone);
  finishHead(head);
  return Round::Next;
}

TThreadQueue2::Round TThreadQueue2::failPage(const QString &head, const QString &url, const QString &message,
                                             const QString &historyLine)
{
  log(message);
  AppendStampedLine(flickrLogPath(), historyLine);
  const bool goOn = flags_.Pause(config_.timing.failurePause);
  // The session file stays: the next start offers the page again.
  RemoveLine(queues_.q2, head);
  rowStatus(url, kStatusFailed);
  return goOn ? Round::Next : Round::Closing;
}

void TThreadQueue2::finishHead(const QString &head)
{
  RemoveLine(queues_.q2, head);
  if (session_)
    session_->RemoveSessionFile(QueueId::Q2, head);
}

void TThreadQueue2::keepListingForInspection(const Fetched &fetched)
{
  const QString folder = config_.tempFolder.isEmpty() ? TempFolder() : config_.tempFolder;
  const QString path = JoinPath(folder, AddTimestamp(kListingDumpName));
  try {
    // The bytes as the site sent them; a rendered page has none and is kept as UTF-8.
    WriteBytesFile(path, fetched.bytes.isEmpty() ? fetched.html.toUtf8() : fetched.bytes);
  } catch (const FileError &e) {
    log(e.message());
  }
}

} // namespace pictavo
