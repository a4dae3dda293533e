#pragma once
// TThreadVote: sends queued votes to the maker's rating service in the background, one request per
// vote, tried once, then a pause. It never touches a window: the "THANK YOU!" label and the status
// lamp are hooks the owner runs on its own thread. Failures are silent by design: the local rating
// stays, the vote is dropped.
//
// With no services address nothing is sent at all: each vote is dropped as failed.

#include "library/ratings_vote_line.h"
#include "net/cookie_jar.h"
#include "support/thread_string_list.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pictavo {

class TIEHttp;

// The rating service's path under the services address.
inline constexpr char16_t kVoteServicePath[] = u"/FlickrImageVote.aspx";
// The key the account name is scrambled with; a setting, this is its default. It must agree with
// the service that receives the votes.
inline constexpr int kDefaultVoteServiceKey = 77;

struct VoteSettings {
  // "http://host[:port]"; empty: nothing is sent.
  QString servicesAddress;
  int serviceKey = kDefaultVoteServiceKey;
  // The pause after each turn of the loop.
  int pollMs = 1000;
  // Seconds for the request.
  int timeoutSeconds = 10;
  CookieJarPtr cookies;
};

struct VoteHooks {
  // The service took the vote: show "THANK YOU!". Worker thread; forward to the GUI thread.
  std::function<void()> thankYou;
  // Once per turn of the loop (the diagnostic lamp). Worker thread.
  std::function<void()> heartbeat;
  // Every vote taken off the queue, sent or not (logs, tests, the command line). Worker thread.
  std::function<void(const QString &line, bool sent)> voteDone;
};

class TThreadVote {
public:
  // votesQueue must outlive the thread.
  TThreadVote(TThreadStringList &votesQueue, VoteSettings settings, VoteHooks hooks = {});
  // Closes and joins.
  ~TThreadVote();
  TThreadVote(const TThreadVote &) = delete;
  TThreadVote &operator=(const TThreadVote &) = delete;

  // Starts the loop on the first call (the thread is created suspended); later calls do nothing.
  void Resume();
  // Ends the loop: a pause ends at once, a request under way is stopped. Waits for the thread.
  // Votes still queued stay in the queue.
  void Close();
  bool Running() const { return thread_.joinable() && !closing_; }

  // The address votes go to; empty when there is no services address.
  static QString ServiceUrl(const QString &servicesAddress);

private:
  void Execute();
  // One vote: true when the service accepted it.
  bool send(TIEHttp &http, const QStringList &pieces);

  TThreadStringList &votesQueue_;
  const VoteSettings settings_;
  const VoteHooks hooks_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> closing_{false};
  TIEHttp *current_ = nullptr; // under mutex_: the transfer Close stops
  std::thread thread_;
  std::mutex startMutex_;
};

} // namespace pictavo
