/*
 * Stands in for the window when the pipeline runs from the console. Pipeline callbacks for list
 * rows, statuses, messages, downloads, private pictures and page rendering become messages on
 * stderr, a progress line rewritten in place on a terminal, and one LineReport per finished line
 * on stdout, as text or JSON. One mutex guards the shared counts and maps. SetListViewQueueStatus
 * turns status changes into counts and reports, which takeLinesToGiveUp and summary later read
 * back for the command. Every printed message or report clears the progress line first and redraws
 * it afterwards.
 */
#include "console_pipeline_host.h"

#include "net/ie_http.h"
#include "pipeline/page_expansion_worker.h"
#include "pipeline/queue_lines.h"
#include "pipeline/saver/picture_file_name.h"
#include "pipeline/queue_status_text.h"
#include "recognition/page_recognition.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QTextStream>
#include <unistd.h>

namespace pictavo::cli {

namespace {

const QString kPrivateNeedsApproval =
    QStringLiteral("A private picture needs your approval to be downloaded.");
const QString kPrivateClickOpenPage =
    QStringLiteral("Click \"open page\" and then press \"YES\" in the page to approve the picture.");
const QString kSearchNeedsWindow =
    QStringLiteral("notice: search result pages are filled in by the browser; without the window they show "
                   "no pictures. Save search results from the window (pictavo).");

// A terminal line is cut here so it never wraps (a wrapped line cannot be rewritten in place).
constexpr int kStatusWidth = 150;

} // namespace

// terminal_ decides whether a progress line is drawn at all; the cookie file's time taken here is
// what reloadCookiesIfChanged compares against.
ConsoleHost::ConsoleHost(Options options)
    : options_(std::move(options)), terminal_(isatty(STDERR_FILENO) == 1)
{
  statusClock_.start();
  runClock_.start();
  if (!options_.cookieFile.isEmpty())
    cookieFileTime_ = QFileInfo(options_.cookieFile).lastModified();
}

void ConsoleHost::setPicturesFolder(const QString &folder)
{
  std::lock_guard lock(mutex_);
  picturesFolder_ = folder;
}

void ConsoleHost::clearStatus()
{
  if (statusShown_ && terminal_) {
    QTextStream err(stderr);
    // \r goes back to the start of the line and ESC[K erases to its end, so the next output starts
    // on a clean line.
    err << "\r\x1b[K";
    err.flush();
  }
  statusShown_ = false;
}

void ConsoleHost::drawStatus()
{
  if (!terminal_ || options_.quiet || status_.isEmpty())
    return;
  QTextStream err(stderr);
  // Erasing past the cut text keeps a shorter line from showing the rest of a longer one drawn
  // before it.
  err << '\r' << status_.left(kStatusWidth) << "\x1b[K";
  err.flush();
  statusShown_ = true;
}

void ConsoleHost::ShowQueueStatus(const QString &)
{
  // The progress line is drawn from the run's own figures (refreshProgress).
}

void ConsoleHost::refreshProgress(bool force)
{
  if (!terminal_ || options_.quiet)
    return;
  // Read before the host's lock: a queue's lock is never taken under it.
  const int pagesLeft = pipeline_ ? pipeline_->queues().q2.Count() : 0;
  std::lock_guard lock(mutex_);
  // Redraws are held to one per 100 ms unless forced; a call that is held back leaves the shown
  // line as it was.
  if (!force && statusClock_.isValid() && statusClock_.elapsed() < 100)
    return;
  statusClock_.restart();
  ProgressFigures f;
  // Done counts saved, already existing and given-up lines; the total counts every picture caption
  // ever added, with page captions left out.
  f.done = totals_.saved + totals_.exists + int(givenUp_.size());
  f.total = int(pictureCaptions_.size());
  f.pagesLeft = pagesLeft;
  f.bytes = totals_.bytes;
  f.seconds = runClock_.elapsed() / 1000.0;
  if (!working_.isEmpty())
    f.currentFile = QUrl(working_).fileName();
  f.notice = notice_;
  status_ = ProgressLine(f);
  drawStatus();
}

void ConsoleHost::message(const QString &text)
{
  std::lock_guard lock(mutex_);
  lastMessage_ = text;
  // Newest first and at most 40 kept; lastErrorAbout searches only these, so an older error drops
  // out of reach.
  recentMessages_.prepend(text);
  if (recentMessages_.size() > 40)
    recentMessages_.removeLast();
  // Under quiet the message is still recorded for error lookups and the repeat checks, only not
  // printed.
  if (options_.quiet)
    return;
  // clearStatus resets statusShown_, so whether to redraw is read before it runs.
  const bool redraw = statusShown_;
  clearStatus();
  QTextStream err(stderr);
  err << text << '\n';
  err.flush();
  if (redraw)
    drawStatus();
}

void ConsoleHost::report(const LineReport &line)
{
  std::lock_guard lock(mutex_);
  switch (line.status) {
  case LineReport::Status::Saved:
    ++totals_.saved;
    break;
  case LineReport::Status::Exists:
    ++totals_.exists;
    break;
  case LineReport::Status::Failed:
    ++totals_.failed;
    break;
  case LineReport::Status::Skipped:
    ++totals_.skipped;
    break;
  }
  if (line.status == LineReport::Status::Saved && line.bytes > 0)
    totals_.bytes += line.bytes;
  const bool failure = line.status == LineReport::Status::Failed || line.status == LineReport::Status::Skipped;
  // Under quiet only failures and skips are printed, but with json every report is still written.
  if (options_.quiet && !failure && !options_.json)
    return;
  const bool redraw = statusShown_;
  clearStatus();
  QTextStream out(stdout);
  if (options_.json)
    out << QString::fromUtf8(LineReportJson(line)) << '\n';
  else
    out << LineReportText(line) << '\n';
  out.flush();
  if (redraw)
    drawStatus();
}

void ConsoleHost::finishStatusLine()
{
  std::lock_guard lock(mutex_);
  clearStatus();
}

std::optional<PictureLine> ConsoleHost::pictureLineOf(const QString &caption) const
{
  // FindQueueRow is not const, hence the cast; a caption no longer in the list gives no line.
  const int row = const_cast<QueueListModel &>(list_).FindQueueRow(caption);
  if (row < 0)
    return std::nullopt;
  return ParsePictureLine(list_.row(row).details).line;
}

QString ConsoleHost::lastErrorAbout(const QString &address) const
{
  for (const QString &m : recentMessages_) {
    if (!m.contains(address))
      continue;
    // "... error: TEXT" or "... error=TEXT": the reason is what follows.
    static const QRegularExpression error(u"error[:=]\\s*(.*)$"_qs);
    const QRegularExpressionMatch match = error.match(m);
    return match.hasMatch() ? match.captured(1).trimmed() : m;
  }
  return QString();
}

LineReport ConsoleHost::pictureReport(LineReport::Status status, const QString &caption, const QString &file,
                                      const std::optional<PictureLine> &line) const
{
  LineReport r;
  r.status = status;
  r.file = file;
  if (line) {
    r.pageUrl = line->pageUrl;
    // The key is the first blank-separated word of the description.
    r.key = line->description.section(u' ', 0, 0);
    // An existing picture has no saved file of its own, so its path is rebuilt with
    // PictureFilePath from the line and the pictures folder.
    if (r.file.isEmpty() && status == LineReport::Status::Exists)
      r.file = PictureFilePath(line->fileUrl, line->description, line->sizeLetter, line->folder, picturesFolder_,
                               QString());
  }
  if (r.pageUrl.isEmpty())
    r.pageUrl = caption;
  // The size is read from disk for every line that did not fail and has a file; QFileInfo gives 0
  // for a file that is not there.
  if (!r.file.isEmpty() && status != LineReport::Status::Failed)
    r.bytes = QFileInfo(r.file).size();
  if (status == LineReport::Status::Failed)
    r.error = lastErrorAbout(caption);
  return r;
}

void ConsoleHost::LogMessage(const QString &message)
{
  this->message(message);
}

void ConsoleHost::DebugLog(const QString &message)
{
  // The console has no log file of its own: a trace is one more line on it.
  this->message(message);
}

void ConsoleHost::AddToListViewQueue(const QString &url, const QString &queueLine)
{
  std::lock_guard lock(mutex_);
  list_.AddToListViewQueue(url, queueLine);
  // Every row starts as waiting; only picture rows count toward the progress total.
  lastStatus_.insert(url, kStatusWaiting);
  if (!url.startsWith(kQ2CaptionPrefix))
    pictureCaptions_.insert(url);
}

void ConsoleHost::SetListViewQueueStatus(const QString &caption, const QString &status)
{
  std::lock_guard lock(mutex_);
  const bool page = caption.startsWith(kQ2CaptionPrefix);
  // Read before the status goes in: a "done" sweeps the finished rows out of the list.
  std::optional<PictureLine> line;
  if (!page && (status == kStatusDone || status == kStatusAlreadyExists))
    line = pictureLineOf(caption);
  list_.SetListViewQueueStatus(caption, status);
  lastStatus_.insert(caption, status);
  notice_.clear();
  if (status == kStatusWorking && !page) {
    working_ = caption;
  } else if (status == kStatusFailed) {
    // Counted per caption across rounds; takeLinesToGiveUp compares this count with its rounds.
    ++failedRounds_[caption];
    // A page that failed is dropped from the queue: that is its end. A picture is tried again
    // until the command gives it up.
    if (page) {
      LineReport r;
      r.status = LineReport::Status::Failed;
      r.pageUrl = caption.mid(kQ2CaptionPrefix.size());
      r.error = lastErrorAbout(r.pageUrl);
      report(r);
    }
  } else if (status == kStatusAlreadyExists) {
    ++alreadyThere_;
    report(pictureReport(LineReport::Status::Exists, caption, QString(), line));
  } else if (status == kStatusDone && !page) {
    report(pictureReport(LineReport::Status::Saved, caption, lastSavedFile_, line));
    // Cleared so that a later done without a download of its own does not report this file again.
    lastSavedFile_.clear();
  }
  // Any status other than working ends the current file shown on the progress line.
  if (status != kStatusWorking && caption == working_)
    working_.clear();
}

void ConsoleHost::ImageDownloaded(const QString &fn, const QImage &preview)
{
  // The pictures database is told before the lock is taken; the saved file is reported only when
  // its done status arrives.
  if (pipeline_)
    pipeline_->picturesDb().ImageDownloaded(fn, preview);
  std::lock_guard lock(mutex_);
  ++saved_;
  lastSavedFile_ = fn;
}

void ConsoleHost::NotEnoughDiskSpace(const QString &picturesFolder)
{
  std::lock_guard lock(mutex_);
  // Said once until something else is said, as the window's message log does.
  const QString report = NotEnoughDiskSpaceReport(lastMessage_, picturesFolder);
  if (!report.isEmpty())
    message(report);
}

void ConsoleHost::ShowRowNotice(const QString &caption, const QString &text)
{
  const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
  {
    std::lock_guard lock(mutex_);
    // Also on the progress line, until the line's status changes.
    notice_ = text;
    // A notice equal to the last message only goes on the progress line and is not printed again.
    if (line == lastMessage_)
      return;
  }
  message(line);
}

void ConsoleHost::ShowPrivatePanel(const QString &url)
{
  {
    std::lock_guard lock(mutex_);
    waitingPrivate_ = url;
  }
  // Either skip option reports the picture as skipped and asks the page worker to skip it;
  // --skip-private wins over --skip-unapproved, and only --skip-unapproved alone keeps the line in
  // the session.
  const bool skip = options_.skipPrivate || options_.skipUnapproved;
  if (!skip) {
    message(kPrivateNeedsApproval);
    message(QStringLiteral("page: ") + url);
  }
  if (skip) {
    {
      std::lock_guard lock(mutex_);
      skipped_.append(url);
    }
    LineReport r;
    r.status = LineReport::Status::Skipped;
    r.pageUrl = url;
    r.error = options_.skipPrivate ? QStringLiteral("skipped with --skip-private")
                                   : QStringLiteral("needs approval in the browser");
    report(r);
    if (pipeline_ && pipeline_->pageWorker())
      pipeline_->pageWorker()->RequestSkip(/*keepInSession=*/!options_.skipPrivate);
    return;
  }
  message(kPrivateClickOpenPage);
  message(options_.cookieFile.isEmpty()
              ? QStringLiteral(
                    "Waiting. Approve the picture in a browser and give its cookies with --cookies FILE, or "
                    "press Ctrl-C (the work stays in the session) and run again with --skip-private.")
              : QStringLiteral("Waiting for the approval to reach ") + options_.cookieFile +
                    QStringLiteral(" (press Ctrl-C to stop; the work stays in the session)."));
}

void ConsoleHost::HidePrivatePanel()
{
  std::lock_guard lock(mutex_);
  waitingPrivate_.clear();
}

QString ConsoleHost::RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait)
{
  {
    std::lock_guard lock(mutex_);
    if (!searchNoticeShown_) {
      searchNoticeShown_ = true;
      message(kSearchNeedsWindow);
    }
  }
  // There is no browser here: the page as the site sends it is the best there is.
  TIEHttp http(options_.cookies);
  http.UnzipMethod = QStringLiteral("G");
  // The wait becomes whole seconds held between 1 and 90: 250 ms gives 1, and 120 s gives 90.
  http.Timeout = int(
      qBound(qint64(1), qint64(std::chrono::duration_cast<std::chrono::seconds>(wait).count()), qint64(90)));
  // The pipeline's closing flag lets a shutdown abort the request.
  if (pipeline_)
    http.SetAbortFlag(&pipeline_->flags().appClosingFlag());
  try {
    http.ExecuteUrl(url);
  } catch (const EIEHttpError &) {
    return QString();
  }
  return QString::fromUtf8(http.ResultMs);
}

QStringList ConsoleHost::takeLinesToGiveUp(int rounds)
{
  std::lock_guard lock(mutex_);
  QStringList lines;
  for (auto it = failedRounds_.cbegin(); it != failedRounds_.cend(); ++it) {
    // A picture is given up once it has failed at least rounds times and its last status is still
    // failed; each is reported once, and a page caption is never given up here.
    if (it.value() >= rounds && !givenUp_.contains(it.key()) && !it.key().startsWith(kQ2CaptionPrefix) &&
        lastStatus_.value(it.key()) == kStatusFailed) {
      givenUp_.insert(it.key());
      lines.append(it.key());
      report(pictureReport(LineReport::Status::Failed, it.key(), QString(), pictureLineOf(it.key())));
    }
  }
  return lines;
}

void ConsoleHost::reloadCookiesIfChanged()
{
  if (options_.cookieFile.isEmpty() || !options_.cookies)
    return;
  const QDateTime now = QFileInfo(options_.cookieFile).lastModified();
  // Only a valid, changed modification time reloads the cookies; nothing watches the file between
  // calls.
  if (!now.isValid() || now == cookieFileTime_)
    return;
  cookieFileTime_ = now;
  options_.cookies->load(options_.cookieFile);
}

ConsoleHost::Summary ConsoleHost::summary() const
{
  std::lock_guard lock(mutex_);
  Summary s;
  s.saved = saved_;
  s.alreadyThere = alreadyThere_;
  s.skipped = skipped_;
  s.totals = totals_;
  // Only lines whose last status counts as failed are listed, sorted by caption, so a line that
  // failed and was later done is left out.
  for (auto it = lastStatus_.cbegin(); it != lastStatus_.cend(); ++it)
    if (IsFailedStatus(it.value()))
      s.failed.append(it.key());
  s.failed.sort();
  return s;
}

} // namespace pictavo::cli
