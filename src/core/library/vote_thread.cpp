/*
 * Runs a worker that takes the head of the shared votes queue, splits it and posts it as a
 * multipart request. It then removes the line, runs the hooks, and waits pollMs or until Close.
 * Resume starts the thread once under startMutex_. Close sets closing_, stops the current transfer
 * under mutex_, wakes the wait and joins. closing_ is also the HTTP object's abort flag, so it
 * reaches a transfer that starts after Close.
 */
#include "library/vote_thread.h"

#include "net/ie_http.h"
#include "support/text_encodings.h"

namespace pictavo {

TThreadVote::TThreadVote(TThreadStringList &votesQueue, VoteSettings settings, VoteHooks hooks)
    : votesQueue_(votesQueue), settings_(std::move(settings)), hooks_(std::move(hooks))
{
}

TThreadVote::~TThreadVote()
{
  Close();
}

QString TThreadVote::ServiceUrl(const QString &servicesAddress)
{
  QString base = servicesAddress.trimmed();
  if (base.isEmpty())
    return QString();
  while (base.endsWith(u'/'))
    base.chop(1);
  return base + QString::fromUtf16(kVoteServicePath);
}

void TThreadVote::Resume()
{
  std::lock_guard<std::mutex> guard(startMutex_);
  // A second call, or a call after Close, does nothing, so the thread never restarts.
  if (thread_.joinable() || closing_)
    return;
  thread_ = std::thread([this] { Execute(); });
}

void TThreadVote::Close()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    // current_ is non-null only while Execute's loop runs.
    if (current_)
      current_->StopRequest();
  }
  wake_.notify_all();
  std::lock_guard<std::mutex> guard(startMutex_);
  // Skips joining when Close runs on the worker itself, e.g. from a hook, since a thread cannot
  // join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

bool TThreadVote::send(TIEHttp &http, const QStringList &pieces)
{
  const QString url = ServiceUrl(settings_.servicesAddress);
  if (url.isEmpty())
    return false;
  http.URL = url;
  http.RequestMethod = QStringLiteral("POST");
  http.MultipartPOST = true;
  http.Timeout = settings_.timeoutSeconds;
  http.ClearMultipartVars();
  http.AddMultipartVar(QStringLiteral("image_idX"), pieces[0]);
  http.AddMultipartVar(QStringLiteral("rating"), pieces[1]);
  http.AddMultipartVar(QStringLiteral("page_url"), pieces[2]);
  // The account name is scrambled with the service key; the piece order follows BuildVoteLine.
  http.AddMultipartVar(QStringLiteral("session_id"), ScrambleHex(pieces[3], settings_.serviceKey));
  http.AddMultipartVar(QStringLiteral("image_url"), pieces[4]);
  http.AddMultipartVar(QStringLiteral("image_name"), pieces[5]);
  // A Close that arrives while the request is being set up skips the transfer.
  if (closing_)
    return false;
  try {
    http.Execute();
  } catch (const EIEHttpError &) {
    return false; // the vote is lost; the local rating stays
  }
  // A cancelled transfer counts as not sent.
  return !http.Canceled;
}

void TThreadVote::Execute()
{
  TIEHttp http(settings_.cookies);
  // A Close that lands between two votes must still stop the next transfer.
  http.SetAbortFlag(&closing_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = &http;
  }
  while (!closing_) {
    // The line stays at the head while it is tried; it is removed by value afterwards, so a line the
    // main thread inserted meanwhile is not the one removed.
    QString line;
    bool have = false;
    {
      ThreadStringListLock lock(votesQueue_);
      if (!lock->isEmpty()) {
        line = lock->first();
        have = true;
      }
    }
    if (have) {
      bool sent = false;
      if (const std::optional<QStringList> pieces = SplitVoteLine(line))
        sent = send(http, *pieces);
      {
        ThreadStringListLock lock(votesQueue_);
        // Removes the first line equal to the one tried, wherever it now is.
        const int i = lock->indexOf(line);
        if (i >= 0)
          lock->removeAt(i);
      }
      // Hooks run after the queue lock is released.
      if (sent && hooks_.thankYou)
        hooks_.thankYou();
      if (hooks_.voteDone)
        hooks_.voteDone(line, sent);
    }
    if (hooks_.heartbeat)
      hooks_.heartbeat();
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns early as soon as closing_ is true.
    wake_.wait_for(lock, std::chrono::milliseconds(settings_.pollMs), [this] { return closing_.load(); });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared under mutex_ before http leaves scope, so Close never stops a destroyed transfer.
  current_ = nullptr;
}

} // namespace pictavo
