#pragma once
// A cpp-httplib server on 127.0.0.1 and a port the system picks, running on its own thread for the
// life of the object. Handlers are added before start().

#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pictavo::testing {

class LocalServer {
public:
  httplib::Server http;

  LocalServer() = default;
  ~LocalServer() { stop(); }

  // False when no port could be bound or the server did not come up.
  bool start()
  {
    port_ = http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
      return false;
    thread_ = std::thread([this] { http.listen_after_bind(); });
    // The listening loop marks itself running once it accepts; wait for that, within a bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return http.is_running();
  }

  void stop()
  {
    release();
    if (thread_.joinable()) {
      http.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString url(const QString &path) const { return base() + path; }

  // For handlers that must hang (time-out tests): waits until release() or the bound passes.
  void hold(std::chrono::milliseconds bound = std::chrono::seconds(4))
  {
    std::unique_lock lock(holdMutex_);
    holdCv_.wait_for(lock, bound, [this] { return released_; });
  }
  void release()
  {
    {
      std::lock_guard lock(holdMutex_);
      released_ = true;
    }
    holdCv_.notify_all();
  }

private:
  int port_ = 0;
  std::thread thread_;
  std::mutex holdMutex_;
  std::condition_variable holdCv_;
  bool released_ = false;
};

} // namespace pictavo::testing
