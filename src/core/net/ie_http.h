#pragma once
// TIEHttp: one HTTP transfer at a time, with the browser's cookies, for the workers and the
// services. The transfer blocks the caller; OnPacketRead reports every block and may stop it.

#include "net/cookie_jar.h"
#include "net/curl_transfer.h"
#include "net/form_body.h"
#include "support/gunzip_stream.h"
#include "support/replacing_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace pictavo {

// A failed transfer. The message says what went wrong for the user's eyes; it never holds a header
// or cookie value.
class EIEHttpError : public std::runtime_error {
public:
  explicit EIEHttpError(const QString &message, bool unreachable = false)
      : std::runtime_error(message.toStdString()), message_(message), unreachable_(unreachable)
  {
  }
  // A reply with an error status; retryAfterSeconds is what its Retry-After asked for (-1: nothing).
  EIEHttpError(const QString &message, int httpStatus, int retryAfterSeconds)
      : std::runtime_error(message.toStdString()), message_(message), httpStatus_(httpStatus),
        retryAfterSeconds_(retryAfterSeconds)
  {
  }
  // The body arrived but could not be stored: the disk is full, or a limit on file sizes was passed.
  // error is the errno. Trying the transfer again at once would only fail the same way.
  static EIEHttpError WriteFailed(const QString &message, int error)
  {
    EIEHttpError e(message);
    e.writeFailed_ = true;
    e.writeError_ = error;
    return e;
  }
  QString message() const { return message_; }
  bool writeFailed() const { return writeFailed_; }
  int writeError() const { return writeError_; }
  // No connection could be made at all: the host is unknown or nothing answers there. The user
  // then needs to hear about the site, not about one picture.
  bool unreachable() const { return unreachable_; }
  // The reply's status when the server answered with an error (400 or more), else 0.
  int httpStatus() const { return httpStatus_; }
  int retryAfterSeconds() const { return retryAfterSeconds_; }
  // The server asked to slow down (429 Too Many Requests, 503 Service Unavailable).
  bool rateLimited() const { return httpStatus_ == 429 || httpStatus_ == 503; }

private:
  QString message_;
  bool unreachable_ = false;
  int httpStatus_ = 0;
  int retryAfterSeconds_ = -1;
  bool writeFailed_ = false;
  int writeError_ = 0;
};

// The seconds a Retry-After value asks for: a number of seconds, or an HTTP date (from now). -1 when
// it is neither; a date in the past gives 0.
int RetryAfterSeconds(const QByteArray &value, const QDateTime &now);

class TIEHttp {
public:
  // Body ceilings: a page in memory, a picture streamed to disk.
  static constexpr qint64 kPageLimit = 64LL * 1024 * 1024;
  static constexpr qint64 kFileLimit = 1024LL * 1024 * 1024;

  // Without a jar the transfers carry no cookies.
  explicit TIEHttp(CookieJarPtr jar = {});
  ~TIEHttp();
  TIEHttp(const TIEHttp &) = delete;
  TIEHttp &operator=(const TIEHttp &) = delete;

  // Settings.
  QString URL;
  // False: the transfer runs on a helper thread while the calling thread keeps handling its events,
  // and OnPacketRead runs on the calling thread. Needs a Qt event loop in that thread.
  bool BlockingMode = true;
  QString RequestMethod = QStringLiteral("GET");
  bool MultipartPOST = false;
  // Seconds: to connect, and without a byte moving once connected.
  int Timeout = 90;
  // A transfer slower than LowSpeedBytes per second for LowSpeedSeconds fails (a slow drip would
  // otherwise hold a worker for hours). 0 seconds: no such limit.
  int LowSpeedBytes = 1024;
  int LowSpeedSeconds = 60;
  bool AllowCompression = true;
  // "G": a body that arrives gzip-packed without saying so is unpacked.
  QString UnzipMethod;
  // 0: kPageLimit in memory, kFileLimit to a file. Passing it fails the transfer.
  qint64 MaxBodySize = 0;
  // Ceiling for what a packed body may unpack to.
  qint64 MaxUnpackedSize = kGunzipLimit;
  std::function<void(TIEHttp &)> OnPacketRead;

  // Results of the last transfer. A failed transfer leaves both empty.
  QByteArray ResultMs;
  // The body with each byte as one character of the 8-bit code page, split into lines: the
  // parsers decode UTF-8 titles from it themselves.
  QStringList ResultSl;
  qint64 BytesReadTotal = 0;
  // The announced length, 0 when none was sent (or it measured a compressed form).
  qint64 ContentSize = 0;
  int StatusCode = 0;
  bool Canceled = false;
  int WorkingStatus = 0;

  void AddMultipartVar(const QString &name, const QString &value);
  void ClearMultipartVars() { vars_.clear(); }

  // Run the transfer to URL. Throws EIEHttpError when it fails: no connection, a time-out, a
  // reply status of 400 or more, a body past its limit. A stop asked for by StopRequest is no
  // failure: it returns with Canceled set and whatever arrived so far.
  void Execute();
  void ExecuteUrl(const QString &url);
  // Streaming mode for large files: the body goes to a temporary file beside `targetPath`, which
  // takes the target's name only when the whole body arrived (and its size matches ContentSize when
  // one was announced). ResultMs and ResultSl stay empty. On failure or stop the target is untouched
  // and no temporary file is left; a body the disk could not take throws EIEHttpError::WriteFailed.
  // sync: whether the file must be on the disk, not only in the system's cache, before it counts.
  void ExecuteToFile(const QString &url, const QString &targetPath, FileSync sync = FileSync::ToDisk);

  // Safe from any thread and from OnPacketRead.
  void StopRequest() { stop_ = true; }
  // A flag the owner keeps for its whole life (a worker's appClosing): once it is set, every transfer
  // of this object stops as StopRequest would, including one that starts after it was set.
  // StopRequest's own flag is reset by each new transfer; this one never is.
  void SetAbortFlag(const std::atomic<bool> *abort);
  double GetProgress() const;
  int GetProgressPercentage() const;
  // Whether any network interface other than loopback is up with an address.
  static bool CheckIEOnline();

  static QString UserAgent();

private:
  class Sink;
  void run(Sink &sink);
  bool stopAsked() const { return stop_.load() || (abort_ && abort_->load()); }

  CookieJarPtr jar_;
  CurlTransfer transfer_;
  QList<FormTextVar> vars_;
  std::atomic<bool> stop_{false};
  const std::atomic<bool> *abort_ = nullptr;
  QByteArray uploadBody_;
  bool contentEncoded_ = false;
};

} // namespace pictavo
