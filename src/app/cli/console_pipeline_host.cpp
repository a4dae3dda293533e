#include "console_pipeline_host.h"

#include "net/ie_http.h"
#include "pipeline/page_expansion_worker.h"
#include "pipeline/queue_status_text.h"
#include "recognition/page_recognition.h"

#include <QFileInfo>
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

ConsoleHost::ConsoleHost(Options options)
    : options_(std::move(options)), terminal_(isatty(STDERR_FILENO) == 1)
{
  statusClock_.start();
  if (!options_.cookieFile.isEmpty())
    cookieFileTime_ = QFileInfo(options_.cookieFile).lastModified();
}

void ConsoleHost::clearStatus()
{
  if (statusShown_ && terminal_) {
    QTextStream err(stderr);
    err << "\r\x1b[K";
    err.flush();
  }
  statusShown_ = false;
}

void ConsoleHost::printStatus(const QString &text, bool force)
{
  if (text.isEmpty())
    return;
  QTextStream err(stderr);
  if (terminal_) {
    err << '\r' << text.left(kStatusWidth) << "\x1b[K";
    statusShown_ = true;
  } else {
    // A log file or a pipe: one line now and then, not one per block read.
    if (!force && (text == status_ || statusClock_.elapsed() < 1000))
      return;
    err << text << '\n';
    statusClock_.restart();
  }
  status_ = text;
  err.flush();
}

void ConsoleHost::ShowQueueStatus(const QString &text)
{
  std::lock_guard lock(mutex_);
  printStatus(text, false);
}

void ConsoleHost::message(const QString &text)
{
  std::lock_guard lock(mutex_);
  const bool redraw = statusShown_;
  clearStatus();
  QTextStream err(stderr);
  err << text << '\n';
  err.flush();
  lastMessage_ = text;
  if (redraw)
    printStatus(status_, true);
}

void ConsoleHost::finishStatusLine()
{
  std::lock_guard lock(mutex_);
  clearStatus();
}

void ConsoleHost::LogMessage(const QString &message)
{
  this->message(message);
}

void ConsoleHost::AddToListViewQueue(const QString &url, const QString &queueLine)
{
  std::lock_guard lock(mutex_);
  list_.AddToListViewQueue(url, queueLine);
  lastStatus_.insert(url, kStatusWaiting);
}

void ConsoleHost::SetListViewQueueStatus(const QString &caption, const QString &status)
{
  std::lock_guard lock(mutex_);
  list_.SetListViewQueueStatus(caption, status);
  lastStatus_.insert(caption, status);
  if (status == kStatusFailed)
    ++failedRounds_[caption];
  else if (status == kStatusAlreadyExists)
    ++alreadyThere_;
}

void ConsoleHost::ImageDownloaded(const QString &fn, const QImage &preview)
{
  if (pipeline_)
    pipeline_->picturesDb().ImageDownloaded(fn, preview);
  std::lock_guard lock(mutex_);
  ++saved_;
  const bool redraw = statusShown_;
  clearStatus();
  QTextStream out(stdout);
  out << "saved " << fn << '\n';
  out.flush();
  if (redraw)
    printStatus(status_, true);
}

void ConsoleHost::NotEnoughDiskSpace(const QString &picturesFolder)
{
  std::lock_guard lock(mutex_);
  // Said once until something else is said, as the window's message log does.
  const QString report = NotEnoughDiskSpaceReport(lastMessage_, picturesFolder);
  if (!report.isEmpty())
    message(report);
}

void ConsoleHost::ShowSiteUnreachable(const QString &, const QString &error)
{
  const QString text = SiteUnreachableText(error);
  {
    std::lock_guard lock(mutex_);
    if (text == lastMessage_)
      return;
  }
  message(text);
}

void ConsoleHost::ShowPrivatePanel(const QString &url)
{
  {
    std::lock_guard lock(mutex_);
    waitingPrivate_ = url;
  }
  message(kPrivateNeedsApproval);
  message(QStringLiteral("page: ") + url);
  if (options_.skipPrivate) {
    {
      std::lock_guard lock(mutex_);
      skipped_.append(url);
    }
    message(QStringLiteral("skipping it (--skip-private)"));
    if (pipeline_ && pipeline_->pageWorker())
      pipeline_->pageWorker()->RequestSkip();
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
  http.Timeout = int(
      qBound(qint64(1), qint64(std::chrono::duration_cast<std::chrono::seconds>(wait).count()), qint64(90)));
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
    if (it.value() >= rounds && !givenUp_.contains(it.key()) && !it.key().startsWith(kQ2CaptionPrefix)) {
      givenUp_.insert(it.key());
      lines.append(it.key());
    }
  }
  return lines;
}

void ConsoleHost::reloadCookiesIfChanged()
{
  if (options_.cookieFile.isEmpty() || !options_.cookies)
    return;
  const QDateTime now = QFileInfo(options_.cookieFile).lastModified();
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
  for (auto it = lastStatus_.cbegin(); it != lastStatus_.cend(); ++it)
    if (IsFailedStatus(it.value()))
      s.failed.append(it.key());
  s.failed.sort();
  return s;
}

} // namespace pictavo::cli
