/*
 * Wraps one libcurl easy handle for blocking HTTP transfers. prepare resets the handle and
 * installs static callbacks that get this object as user data, and the caller then adds its own
 * options. perform stores the per-transfer state (callbacks, limits, upload body, cancel flag) in
 * members, runs curl_easy_perform, and folds libcurl's result and any reason a callback recorded
 * into one End value. onWrite and onProgress check the stop flags on each call, so a stop lands
 * within one block or progress tick; the getters read the handle or fields perform filled.
 */
#include "net/curl_transfer.h"

#include "net/curl_global.h"

#include <algorithm>
#include <cstring>

namespace pictavo {

CurlTransfer::CurlTransfer()
{
  EnsureCurlGlobalInit();
  handle_ = curl_easy_init();
}

CurlTransfer::~CurlTransfer()
{
  curl_easy_cleanup(handle_);
}

void CurlTransfer::closeConnections()
{
  // A new handle has neither the share nor the cookie engine, so the flag is cleared and
  // useCookies has to be called again.
  curl_easy_cleanup(handle_);
  handle_ = curl_easy_init();
  cookieEngineOn_ = false;
}

void CurlTransfer::useCookies(CURLSH *share)
{
  curl_easy_setopt(handle_, CURLOPT_SHARE, share);
  // The engine stays on for the handle's life (a reset keeps it); switching it on again for every
  // request only queues more empty cookie-file names.
  if (share && !cookieEngineOn_) {
    curl_easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
    cookieEngineOn_ = true;
  }
}

CURL *CurlTransfer::prepare()
{
  // Clears every option of the last request; the error buffer is emptied so text from an earlier
  // failure is never reported for this one.
  curl_easy_reset(handle_);
  errorBuffer_[0] = 0;
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
  // libcurl must not use signals when handles run on several threads.
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  // Both the first request and any redirect it follows are limited to HTTP and HTTPS.
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
  // The progress callback runs only with NOPROGRESS off; it carries the cancel check and the stall
  // watch.
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  return handle_;
}

CurlTransfer::End CurlTransfer::perform(const Callbacks &callbacks, const Limits &limits,
                                        const QByteArray *uploadBody, const std::atomic<bool> *cancel)
{
  callbacks_ = &callbacks;
  limits_ = limits;
  upload_ = uploadBody;
  uploaded_ = 0;
  bodyBytes_ = 0;
  cancel_ = cancel;
  reason_ = End::Done;
  // -1 never equals a byte count, so the first progress call counts as movement and starts the
  // stall clock.
  lastMoved_ = -1;
  lastMoveTime_ = std::chrono::steady_clock::now();
  errorText_.clear();
  unreachable_ = false;
  tooSlow_ = false;

  if (upload_) {
    curl_easy_setopt(handle_, CURLOPT_POST, 1L);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(upload_->size()));
    // A chunk size below the body size streams the body through onRead, which reports progress per
    // chunk; otherwise libcurl reads it straight from upload_ without copying it, so the body must
    // live until perform returns.
    if (limits_.uploadChunk > 0 && upload_->size() > limits_.uploadChunk) {
      curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
      curl_easy_setopt(handle_, CURLOPT_READDATA, this);
      curl_easy_setopt(handle_, CURLOPT_SEEKFUNCTION, &CurlTransfer::onSeek);
      curl_easy_setopt(handle_, CURLOPT_SEEKDATA, this);
    } else {
      curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, upload_->constData());
    }
  }
  // libcurl can refuse a reply whose announced length passes the limit before a byte arrives;
  // onWrite still counts bytes for replies that announce none.
  if (limits_.bodyBytes > 0)
    curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.bodyBytes));

  const CURLcode rc = curl_easy_perform(handle_);
  if (rc == CURLE_OK) {
    reason_ = End::Done;
  } else {
    // A reason a callback recorded wins over libcurl's code: onWrite sets TooLarge and returns 0,
    // libcurl reports a write error, and TooLarge is kept.
    if (reason_ == End::Done) {
      if (rc == CURLE_FILESIZE_EXCEEDED)
        reason_ = End::TooLarge;
      else if (rc == CURLE_OPERATION_TIMEDOUT)
        reason_ = End::TimedOut;
      else
        reason_ = End::Failed;
    }
    errorText_ = QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc)).trimmed();
    unreachable_ = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                   rc == CURLE_COULDNT_RESOLVE_PROXY;
    // libcurl ends a transfer below CURLOPT_LOW_SPEED_LIMIT as a time-out; its own stall watch
    // (reason_ already TimedOut) is another matter.
    tooSlow_ = rc == CURLE_OPERATION_TIMEDOUT && reason_ == End::TimedOut &&
               errorText_.contains(u"too slow", Qt::CaseInsensitive);
    // A reply whose header lines pass libcurl's ceiling is reported as "Out of memory".
    if (rc == CURLE_OUT_OF_MEMORY)
      errorText_ = QStringLiteral("The reply's headers are larger than can be read");
  }
  // These point at the caller's objects, so they are dropped before returning.
  callbacks_ = nullptr;
  upload_ = nullptr;
  cancel_ = nullptr;
  return reason_;
}

long CurlTransfer::statusCode() const
{
  // Stays 0 when no reply status was received.
  long code = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

qint64 CurlTransfer::announcedLength() const
{
  curl_off_t length = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

size_t CurlTransfer::onWrite(char *data, size_t size, size_t count, void *self)
{
  auto *t = static_cast<CurlTransfer *>(self);
  const size_t bytes = size * count;
  if (t->stopAsked()) {
    t->reason_ = End::Canceled;
    return 0;
  }
  t->bodyBytes_ += qint64(bytes);
  // Bytes are counted before delivery: with a limit of 1000 and blocks of 600, the second block
  // makes 1200 and never reaches body.
  if (t->limits_.bodyBytes > 0 && t->bodyBytes_ > t->limits_.bodyBytes) {
    t->reason_ = End::TooLarge;
    return 0;
  }
  if (t->callbacks_->body && !t->callbacks_->body(data, bytes)) {
    // An earlier reason is kept; otherwise a stop flag set during the callback means Canceled, and
    // a plain refusal means Refused.
    if (t->reason_ == End::Done)
      t->reason_ = t->stopAsked() ? End::Canceled : End::Refused;
    return 0;
  }
  // The body callback may have asked to stop; the next block would be wasted.
  if (t->stopAsked()) {
    t->reason_ = End::Canceled;
    return 0;
  }
  return bytes;
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
  auto *t = static_cast<CurlTransfer *>(self);
  const size_t bytes = size * count;
  if (t->callbacks_->headerLine)
    t->callbacks_->headerLine(QByteArray(data, qsizetype(bytes)));
  // Always the full count, so header lines never end a transfer.
  return bytes;
}

size_t CurlTransfer::onRead(char *buffer, size_t size, size_t count, void *self)
{
  auto *t = static_cast<CurlTransfer *>(self);
  const qint64 left = t->upload_->size() - t->uploaded_;
  // The least of what is left, the chunk size and libcurl's buffer: 100000 bytes with chunks of
  // 65536 go as 65536, then 34464, then 0 ends the body.
  const qint64 chunk = std::min<qint64>({left, t->limits_.uploadChunk, qint64(size * count)});
  if (chunk <= 0)
    return 0;
  std::memcpy(buffer, t->upload_->constData() + t->uploaded_, size_t(chunk));
  t->uploaded_ += chunk;
  if (t->callbacks_->uploadChunk)
    t->callbacks_->uploadChunk(t->uploaded_, t->upload_->size());
  return size_t(chunk);
}

int CurlTransfer::onSeek(void *self, curl_off_t offset, int origin)
{
  auto *t = static_cast<CurlTransfer *>(self);
  // A redirect that keeps the method sends the body again from its start.
  if (origin != SEEK_SET || offset < 0 || offset > t->upload_->size())
    return CURL_SEEKFUNC_CANTSEEK;
  // The next onRead continues from this offset.
  t->uploaded_ = qint64(offset);
  return CURL_SEEKFUNC_OK;
}

bool CurlTransfer::uploadPhaseOpen(curl_off_t ulTotal, curl_off_t ulNow) const
{
  // ulTotal can still be 0 early on, and then the body's size is used: with a 500-byte body, ulNow
  // reaching 500 ends the sending phase.
  const qint64 total = ulTotal > 0 ? qint64(ulTotal) : upload_->size();
  return qint64(ulNow) < total;
}

int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
  auto *t = static_cast<CurlTransfer *>(self);
  if (t->stopAsked()) {
    t->reason_ = End::Canceled;
    // A nonzero return makes libcurl abort the transfer; reason_ records why.
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  // Bytes moved in either direction both restart the stall clock.
  const qint64 moved = qint64(dlNow) + qint64(ulNow);
  if (moved != t->lastMoved_) {
    t->lastMoved_ = moved;
    t->lastMoveTime_ = now;
  } else {
    // Sending until the body is out, receiving after; each phase has its own patience.
    const bool sending = t->upload_ && t->uploadPhaseOpen(ulTotal, ulNow);
    const qint64 patience = sending ? t->limits_.sendStallMs : t->limits_.stallMs;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastMoveTime_);
    // Zero or less turns the watch off; otherwise the idle time must pass the patience, so stallMs
    // 30000 ends a reply silent for 31 seconds.
    if (patience <= 0 || idle.count() <= patience)
      return 0;
    t->reason_ = End::TimedOut;
    return 1;
  }
  return 0;
}

} // namespace pictavo
