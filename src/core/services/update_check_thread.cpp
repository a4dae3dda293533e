/*
 * Runs the silent update check on its own std::thread. Start launches Execute once, and Execute
 * waits, asks through get, may retry once and compares build numbers. Close raises closing_, wakes
 * any pause through wake_, flags the request in current_ and then joins. current_ is set and
 * cleared under mutex_, so Close only reaches a live request.
 */
#include "services/update_check_thread.h"

#include "net/win_http_x.h"
#include "services/update_reply.h"

namespace pictavo {

TThreadCheckUpdates::TThreadCheckUpdates(QString upgradeUrl, QString programVersion, UpdateCheckTiming timing,
                                         std::function<void(const QString &)> newerBuild)
    : url_(std::move(upgradeUrl)), programVersion_(std::move(programVersion)), timing_(timing),
      newerBuild_(std::move(newerBuild))
{
}

TThreadCheckUpdates::~TThreadCheckUpdates()
{
  Close();
}

void TThreadCheckUpdates::Start()
{
  std::lock_guard lock(mutex_);
  // A second Start, or a Start after Close, does nothing.
  if (thread_.joinable() || closing_)
    return;
  thread_ = std::thread([this] { Execute(); });
}

void TThreadCheckUpdates::Close()
{
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    if (current_)
      current_->SoftCanceled = true;
  }
  wake_.notify_all();
  // A thread cannot join itself, so a Close reached on the worker, for example from newerBuild_,
  // does not wait.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

bool TThreadCheckUpdates::pause(std::chrono::milliseconds d)
{
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns true once closing_ is true, so a pause cut short by Close
  // yields false.
  return !wake_.wait_for(lock, d, [this] { return closing_.load(); });
}

QString TThreadCheckUpdates::get(const QString &address)
{
  TWinHttpX http;
  http.ConnectTimeout = int(timing_.requestTimeout.count());
  http.ReceiveTimeout = int(timing_.requestTimeout.count());
  {
    std::lock_guard lock(mutex_);
    // No request starts once closing. Otherwise http is registered here so Close can flag it.
    if (closing_)
      return QString();
    current_ = &http;
  }
  QString reply;
  try {
    http.Get(address);
    reply = http.ResponseText();
  } catch (const std::exception &) {
    // the silent check stays silent
  }
  std::lock_guard lock(mutex_);
  // current_ is cleared before http goes out of scope.
  current_ = nullptr;
  return reply;
}

void TThreadCheckUpdates::Execute()
{
  struct Done {
    std::atomic<bool> &flag;
    ~Done() { flag = true; }
  } done{finished_};
  if (url_.isEmpty() || !pause(timing_.startDelay))
    return;
  // Blanks written as %20, as the old HTTP layer did by itself; libcurl sends an address as given.
  const QString address = UpdateCheckAddress(url_, programVersion_);
  QString reply = get(address);
  if (!IsUpdateReply(reply) && !closing_) {
    if (!pause(timing_.retryPause))
      return;
    reply = get(address);
  }
  if (closing_ || !IsUpdateReply(reply))
    return;
  // Only a strictly higher remote build number is handed on. An equal or lower one stays silent.
  const int local = BuildNumber(programVersion_);
  const int remote = BuildNumber(ReadUpdateReply(reply).latestVersion);
  if (local < remote && newerBuild_)
    newerBuild_(reply);
}

} // namespace pictavo
