#pragma once
// A bare HTTP/1.1 listener on 127.0.0.1 that keeps the last request exactly as it came off the
// wire (cpp-httplib parses multipart bodies into parts, losing the bytes a layout test compares).

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace pictavo::testing {

class RawCaptureServer {
public:
  ~RawCaptureServer() { stop(); }

  bool start()
  {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, listener = listener_] { serve(listener); });
    return true;
  }

  // The shutdown wakes the accept; the socket closes only once the serving thread is gone, so its
  // number cannot be taken by another socket while that thread still accepts on it.
  void stop()
  {
    if (listener_ >= 0)
      ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
    if (listener_ >= 0) {
      ::close(listener_);
      listener_ = -1;
    }
  }

  QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path; }
  QByteArray lastHead()
  {
    std::lock_guard guard(lock_);
    return head_;
  }
  QByteArray lastBody()
  {
    std::lock_guard guard(lock_);
    return body_;
  }

private:
  void serve(int listener)
  {
    for (;;) {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0)
        return;
      QByteArray data;
      char buffer[65536];
      qsizetype headEnd = -1;
      qint64 length = 0;
      for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        data.append(buffer, n);
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
          for (const QByteArray &line : data.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
              length = line.mid(15).trimmed().toLongLong();
        }
        if (headEnd >= 0 && data.size() >= headEnd + 4 + length)
          break;
      }
      {
        std::lock_guard guard(lock_);
        head_ = data.left(headEnd);
        body_ = data.mid(headEnd + 4);
      }
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  QByteArray head_;
  QByteArray body_;
};

} // namespace pictavo::testing
