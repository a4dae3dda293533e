#include "services/service_transfer.h"

#include "support/sanitizer.h"

#include <QThread>

namespace pictavo {

ServiceTransfer::ServiceTransfer(QObject *parent) : QObject(parent)
{
  // Once stopped, every transfer of the work stops, also one that starts after the stop.
  http_.SetAbortFlag(&stop_);
}

ServiceTransfer::~ServiceTransfer()
{
  stop();
  if (thread_) {
    thread_->wait();
    MarkJoined(thread_);
    delete thread_;
  }
}

bool ServiceTransfer::start(std::function<void(ServiceTransfer &)> work)
{
  if (running_)
    return false;
  if (thread_) {
    thread_->wait();
    MarkJoined(thread_);
    delete thread_;
  }
  stop_ = false;
  running_ = true;
  sinceReport_.invalidate();
  thread_ = QThread::create([this, work = std::move(work)] {
    const RunEndMark end(QThread::currentThread());
    try {
      work(*this);
    } catch (const std::exception &) {
      // A work reports its own failures; anything else must not take the program down.
    }
  });
  connect(thread_, &QThread::finished, this, [this] {
    running_ = false;
    emit finished();
  });
  thread_->start();
  return true;
}

void ServiceTransfer::stop()
{
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

bool ServiceTransfer::pause(int ms)
{
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void ServiceTransfer::reportProgress(qint64 read, qint64 total)
{
  const bool last = total > 0 && read >= total;
  if (!last && sinceReport_.isValid() && sinceReport_.elapsed() < 100)
    return;
  sinceReport_.start();
  emit progress(read, total);
}

} // namespace pictavo
