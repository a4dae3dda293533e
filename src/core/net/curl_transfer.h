#pragma once
// One libcurl easy handle and the blocking transfer loop both HTTP components are built on: body
// bytes, header lines and upload chunks go through callbacks; cancel, stall time-outs and body
// limits end a transfer early and say why.

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace pictavo {

class CurlTransfer {
public:
  enum class End { Done, Failed, Canceled, TimedOut, TooLarge, Refused };

  struct Callbacks {
    // Each block of the body as it arrives; false stops the transfer (End::Refused).
    std::function<bool(const char *data, size_t size)> body;
    // Each raw header line, CR LF included, of every reply (redirects and 1xx replies too).
    std::function<void(const QByteArray &line)> headerLine;
    // After each chunk handed to the upload: bytes so far, total.
    std::function<void(qint64 sent, qint64 total)> uploadChunk;
  };

  struct Limits {
    // No bytes moving in either direction for this long ends the transfer; 0: never. The first
    // applies once the request body is out, the second while it is being sent.
    qint64 stallMs = 0;
    qint64 sendStallMs = 0;
    // More body bytes than this (as delivered to `body`) end the transfer; 0: no limit.
    qint64 bodyBytes = 0;
    // Upload chunk size; 0: the whole body is handed over at once.
    qint64 uploadChunk = 0;
  };

  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer &) = delete;
  CurlTransfer &operator=(const CurlTransfer &) = delete;

  // Forgets every option of the last request (connections stay open) and sets the ones every
  // request here needs. Callers then set their own options on handle().
  CURL *prepare();
  CURL *handle() const { return handle_; }
  // Closes the handle's connections by starting over with a new handle.
  void closeConnections();
  // Sends and stores cookies through the share's cookie store; null: no cookies at all.
  void useCookies(CURLSH *share);

  // Runs the prepared request to its end; `uploadBody` (may be empty) is sent as the request body
  // of a POST. Blocks the calling thread; `cancel` may be set from any thread.
  End perform(const Callbacks &callbacks, const Limits &limits, const QByteArray *uploadBody,
              const std::atomic<bool> *cancel);

  // A second stop flag that outlives single transfers (a worker's closing flag): perform() never
  // clears it, so a close that lands just before a transfer starts still stops that transfer.
  void setAbortFlag(const std::atomic<bool> *abort) { abort_ = abort; }

  // libcurl's text for the last failure (no header or cookie ever appears in it).
  QString errorText() const { return errorText_; }
  // The last failure was that no connection could be made at all (the host name did not resolve,
  // or nothing answered at its address), as opposed to a connection that went wrong.
  bool unreachable() const { return unreachable_; }
  // The last transfer ended below the low-speed limit the caller set on the handle.
  bool tooSlow() const { return tooSlow_; }
  long statusCode() const;
  // The announced body length of the final reply, -1 when none was announced.
  qint64 announcedLength() const;

private:
  static size_t onWrite(char *data, size_t size, size_t count, void *self);
  static size_t onHeader(char *data, size_t size, size_t count, void *self);
  static size_t onRead(char *buffer, size_t size, size_t count, void *self);
  static int onSeek(void *self, curl_off_t offset, int origin);
  bool uploadPhaseOpen(curl_off_t ulTotal, curl_off_t ulNow) const;
  static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);

  CURL *handle_ = nullptr;
  bool cookieEngineOn_ = false;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  QString errorText_;
  bool unreachable_ = false;
  bool tooSlow_ = false;

  // State of the running transfer.
  const Callbacks *callbacks_ = nullptr;
  Limits limits_;
  const QByteArray *upload_ = nullptr;
  qint64 uploaded_ = 0;
  qint64 bodyBytes_ = 0;
  const std::atomic<bool> *cancel_ = nullptr;
  const std::atomic<bool> *abort_ = nullptr;
  bool stopAsked() const { return (cancel_ && cancel_->load()) || (abort_ && abort_->load()); }
  End reason_ = End::Done;
  qint64 lastMoved_ = -1;
  std::chrono::steady_clock::time_point lastMoveTime_;
};

} // namespace pictavo
