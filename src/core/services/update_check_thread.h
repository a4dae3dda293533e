#pragma once
// TThreadCheckUpdates: the one silent update check of a run. A few seconds after start it asks the
// update service once (twice when the reply makes no sense) and, only when the service names a
// newer build than the program's, hands the reply on; failures are swallowed. It never touches a
// window: newerBuild runs on the worker thread and the owner forwards it to its own.
//
//   TThreadCheckUpdates check(UpgradeUrlFor(services), FileVersionText(ExeFilePath()), {},
//                             [](const QString &reply) { /* queue Execute(true, reply) */ });
//   check.Start();

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pictavo {

struct UpdateCheckTiming {
  // Start-up is busy enough without the check.
  std::chrono::milliseconds startDelay{5000};
  // Before the second try of a reply without "latest version".
  std::chrono::milliseconds retryPause{2000};
  // Connect and receive limits of each request.
  std::chrono::milliseconds requestTimeout{30000};
};

class TThreadCheckUpdates {
public:
  // upgradeUrl: UpgradeUrlFor(services); empty: the thread asks nothing and ends.
  TThreadCheckUpdates(QString upgradeUrl, QString programVersion, UpdateCheckTiming timing,
                      std::function<void(const QString &reply)> newerBuild);
  // Close.
  ~TThreadCheckUpdates();
  TThreadCheckUpdates(const TThreadCheckUpdates &) = delete;
  TThreadCheckUpdates &operator=(const TThreadCheckUpdates &) = delete;

  void Start();
  // Ends the check (the program closes): a pause ends at once, a request under way stops. Waits for it.
  void Close();
  // The check ran to its end (or was closed).
  bool Finished() const { return finished_; }

private:
  void Execute();
  // Sleeps up to d; false when closed meanwhile.
  bool pause(std::chrono::milliseconds d);
  QString get(const QString &address);

  const QString url_;
  const QString programVersion_;
  const UpdateCheckTiming timing_;
  const std::function<void(const QString &)> newerBuild_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> closing_{false};
  std::atomic<bool> finished_{false};
  class TWinHttpX *current_ = nullptr; // under mutex_: the request Close stops
  std::thread thread_;
};

} // namespace pictavo
