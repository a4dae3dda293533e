#pragma once
// One piece of a service window's network or file work on a helper thread, so the window keeps
// painting and the user can stop it: the update check's attempts, the package download and its
// check, the install, the feedback post. The work gets this object's transfer component (with the
// stop flag wired in) and pauses that end when stopped; progress and the end come back as signals on
// the window's thread.
//
//   transfer_->start([](ServiceTransfer &t) { t.http().ExecuteUrl(url); ... });
//   connect(transfer_, &ServiceTransfer::finished, this, &Window::transferEnded);

#include "net/ie_http.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QThread;

namespace pictavo {

class ServiceTransfer : public QObject {
  Q_OBJECT
public:
  explicit ServiceTransfer(QObject *parent = nullptr);
  // Stops the work and waits for it.
  ~ServiceTransfer() override;

  // Runs work on a helper thread; false when a work is still running.
  bool start(std::function<void(ServiceTransfer &)> work);
  // Stops the transfer under way and any pause; the work then ends early. Any thread.
  void stop();
  bool running() const { return running_; }
  bool stopped() const { return stop_; }

  // For the work, on the helper thread.
  TIEHttp &http() { return http_; }
  // Sleeps ms; false when stopped meanwhile.
  bool pause(int ms);
  // Emits progress, at most every 100 ms (and always for the last block).
  void reportProgress(qint64 read, qint64 total);

signals:
  void progress(qint64 read, qint64 total);
  // The work has ended (stopped or not). The window's thread.
  void finished();

private:
  TIEHttp http_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  QElapsedTimer sinceReport_;
  QThread *thread_ = nullptr;
};

} // namespace pictavo
