/*
 * Runs one HTTP transfer at a time through CurlTransfer, with the settings taken from public
 * fields and the outcome written back to public result fields. run() resets the results, checks
 * the URL and sets up the handle and any multipart body. It installs header and body callbacks and
 * performs the transfer, either on the calling thread or on a worker thread while the caller's
 * event loop spins. It then turns the outcome into a return or an EIEHttpError, checking the
 * causes in a fixed order. A Sink sends the body into ResultMs or into a ReplacingFile, and
 * ExecuteToFile commits or cancels that file around run().
 */
#include "net/ie_http.h"

#include "support/replacing_file.h"

#include "net/reply_text.h"
#include "support/gunzip_stream.h"
#include "support/sanitizer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimeZone>
#include <QThread>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <limits>
#include <thread>

#ifndef PICTAVO_VERSION
#define PICTAVO_VERSION "0"
#endif

namespace pictavo {

// Plain numbers are seconds: "120" gives 120, "-5" gives -1, and a number past the int range is
// clamped to INT_MAX. Any other text is read as a date.
int RetryAfterSeconds(const QByteArray &value, const QDateTime &now)
{
  const QByteArray text = value.trimmed();
  bool number = false;
  const qlonglong seconds = text.toLongLong(&number);
  if (number)
    return seconds < 0 ? -1 : int(qMin<qlonglong>(seconds, std::numeric_limits<int>::max()));
  // HTTP dates are always GMT, in the one fixed English form; Qt's RFC 2822 reading is the fallback
  // for the older forms.
  QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_qs);
  // toDateTime gives local time, so the zone is set to UTC without moving the fields: "...
  // 12:00:00 GMT" means 12:00 UTC.
  if (when.isValid())
    when.setTimeZone(QTimeZone::utc());
  else
    when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
  if (!when.isValid())
    return -1;
  // A date 10 s after now gives 10. A date in the past gives a negative difference, which is
  // clamped to 0.
  return int(qBound(qint64(0), now.secsTo(when), qint64(std::numeric_limits<int>::max())));
}


namespace {

// Where the body of a transfer goes.
class BodySink {
public:
  virtual ~BodySink() = default;
  virtual bool write(const char *data, size_t size) = 0;
};

// The announced length of a reply, read at its first body block (after any redirects).
qint64 lengthOrZero(qint64 announced)
{
  // A length that is unknown or not positive becomes 0, which later means "no length to check
  // against".
  return announced > 0 ? announced : 0;
}

QString checkedUrl(const QString &url)
{
  // An empty or all-blank URL throws before any state is touched.
  if (url.trimmed().isEmpty())
    throw EIEHttpError(QStringLiteral("Empty URL"));
  QString full = url.trimmed();
  if (!full.contains(u"://"))
    full.prepend(u"http://");
  const QString scheme = full.left(full.indexOf(u"://")).toLower();
  if (scheme != u"http" && scheme != u"https")
    throw EIEHttpError(
        QStringLiteral("Invalid url '%1' - only supports 'http' and 'https' schemes").arg(url));
  return full;
}

} // namespace

// The caller sets only one of memory and file. With memory, every block is appended; with file,
// the first bytes decide whether the file gets the body as it is or unpacked from gzip.
class TIEHttp::Sink : public BodySink {
public:
  QByteArray *memory = nullptr;  // in memory
  ReplacingFile *file = nullptr; // or streamed to a file
  bool unpackGzip = false;       // the file body may be a bare gzip stream, unpacked on its way in
  qint64 unpackLimit = kGunzipLimit;
  bool writeFailed = false;      // the file took no more; its errorString and errorNumber say why
  bool unpackFailed = false;

  bool write(const char *data, size_t size) override
  {
    if (memory) {
      memory->append(data, qsizetype(size));
      return true;
    }
    // Blocks are held back until at least 8 bytes have come in, because the gzip header check
    // needs that many; small first blocks pile up in head_.
    if (mode_ == Mode::Undecided) {
      head_.append(data, qsizetype(size));
      if (head_.size() < 8)
        return true;
      // The unpacked output goes to store() through the callback, so a write failure sets
      // writeFailed even in unpack mode.
      if (unpackGzip && HasBareGzipHeader(head_)) {
        // Straight into the file: a packed body that unpacks to a lot never sits in memory.
        inflater_ = std::make_unique<StreamInflater>(StreamInflater::kGzip, unpackLimit,
                                                     [this](const char *p, qint64 n) { return store(p, n); });
        mode_ = Mode::Unpack;
      } else {
        mode_ = Mode::Direct;
      }
      // head_ is emptied after the move, so finish() and later writes never see bytes that were
      // already sent on.
      QByteArray first = std::move(head_);
      head_.clear();
      return put(first.constData(), size_t(first.size()));
    }
    return put(data, size);
  }

  // The end of a complete body: writes what is still held back. False when the file cannot take it
  // (writeFailed) or a packed body does not unpack whole within the limit (unpackFailed).
  bool finish()
  {
    if (!file)
      return true;
    // A body shorter than 8 bytes was never classified. It is written unchanged, and an empty body
    // counts as finished.
    if (mode_ == Mode::Undecided)
      return head_.isEmpty() || put(head_.constData(), size_t(head_.size()));
    // A gzip stream that ends badly or produces nothing at all counts as a failed unpack.
    if (mode_ == Mode::Unpack && (!inflater_->finish() || inflater_->produced() == 0)) {
      unpackFailed = true;
      return false;
    }
    return true;
  }

private:
  enum class Mode { Undecided, Direct, Unpack };

  bool put(const char *data, size_t size)
  {
    if (mode_ == Mode::Unpack) {
      if (inflater_->feed(data, qint64(size)))
        return true;
      // When the inflater stopped because store() refused its output, writeFailed already gives
      // the cause, so unpackFailed stays false.
      unpackFailed = !inflater_->outputRefused();
      return false;
    }
    return store(data, qint64(size));
  }

  bool store(const char *data, qint64 size)
  {
    if (file->write(data, size))
      return true;
    writeFailed = true;
    return false;
  }

  Mode mode_ = Mode::Undecided;
  QByteArray head_;
  std::unique_ptr<StreamInflater> inflater_;
};

TIEHttp::TIEHttp(CookieJarPtr jar) : jar_(std::move(jar)) {}

TIEHttp::~TIEHttp() = default;

QString TIEHttp::UserAgent()
{
  return QStringLiteral("Pictavo/" PICTAVO_VERSION);
}

// Variables pile up across transfers until ClearMultipartVars, and the body keeps the order they
// were added in.
void TIEHttp::AddMultipartVar(const QString &name, const QString &value)
{
  vars_ << FormTextVar{name, value};
}

void TIEHttp::Execute()
{
  Sink sink;
  sink.memory = &ResultMs;
  run(sink);
}

void TIEHttp::ExecuteUrl(const QString &url)
{
  URL = url;
  Execute();
}

// The temporary file is opened before any network traffic, so a directory that cannot be written
// to fails at once.
void TIEHttp::ExecuteToFile(const QString &url, const QString &targetPath, FileSync sync)
{
  URL = url;
  // A temporary name beside the target; it becomes the target only at commit.
  ReplacingFile file(targetPath);
  Sink sink;
  sink.file = &file;
  // Only the exact text "G" turns on unpacking of bare gzip.
  sink.unpackGzip = UnzipMethod == u"G";
  sink.unpackLimit = MaxUnpackedSize;
  if (!file.open())
    throw EIEHttpError(
        QStringLiteral("Could not create a file beside %1: %2").arg(targetPath, file.errorString()));
  try {
    // Any exception from run() removes the temporary file before it is passed on.
    run(sink);
  } catch (...) {
    file.cancel();
    throw;
  }
  if (Canceled) {
    file.cancel();
    return;
  }
  // The size check comes before finish(). An announced 1000 bytes with 800 received throws
  // "Received 800 of 1000 bytes". With ContentSize 0 (none announced, or an encoded reply) the
  // check is skipped.
  if (ContentSize > 0 && BytesReadTotal != ContentSize) {
    file.cancel();
    throw EIEHttpError(QStringLiteral("Received %1 of %2 bytes").arg(BytesReadTotal).arg(ContentSize));
  }
  if (!sink.finish()) {
    file.cancel();
    if (sink.writeFailed)
      throw EIEHttpError::WriteFailed(file.errorString(), file.errorNumber());
    throw EIEHttpError(QStringLiteral("The packed reply could not be unpacked within %1 bytes").arg(MaxUnpackedSize));
  }
  if (!file.commit(sync))
    throw EIEHttpError::WriteFailed(file.errorString(), file.errorNumber());
}

void TIEHttp::SetAbortFlag(const std::atomic<bool> *abort)
{
  abort_ = abort;
  // The same flag goes to the transfer as well, so it can stop there too, and not only at
  // stopAsked() after each block.
  transfer_.setAbortFlag(abort);
}

void TIEHttp::run(Sink &sink)
{
  // WorkingStatus is 1 only while run() is active, so a call from OnPacketRead or another caller
  // is refused. Idle sets it back to 0 on every exit, throws included.
  if (WorkingStatus == 1)
    throw EIEHttpError(QStringLiteral("A transfer is already running"));
  ResultMs.clear();
  ResultSl.clear();
  BytesReadTotal = 0;
  ContentSize = 0;
  StatusCode = 0;
  Canceled = false;
  const QString url = checkedUrl(URL);
  // stop_ is reset for each transfer; the abort flag is not, so a set flag stops the next transfer
  // as well.
  stop_ = false;
  contentEncoded_ = false;
  WorkingStatus = 1;
  struct Idle {
    int &status;
    ~Idle() { status = 0; }
  } idle{WorkingStatus};

  CURL *h = transfer_.prepare();
  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  const QByteArray agent = UserAgent().toUtf8();
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
  // A Timeout below 1 becomes 1 second.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(qMax(1, Timeout)));
  if (AllowCompression)
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  if (jar_) {
    transfer_.useCookies(jar_->share());
  } else {
    transfer_.useCookies(nullptr);
  }
  if (sink.file)
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  if (LowSpeedSeconds > 0 && LowSpeedBytes > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(LowSpeedBytes));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(LowSpeedSeconds));
  }

  // An empty "Expect:" keeps libcurl from sending Expect: 100-continue with uploads.
  curl_slist *headers = curl_slist_append(nullptr, "Expect:");
  const QByteArray *upload = nullptr;
  const QString method = RequestMethod.trimmed().toUpper();
  // MultipartPOST wins over RequestMethod. The body has text parts only and a new boundary each
  // time. A plain POST sends an empty body.
  if (MultipartPOST) {
    const QByteArray boundary = RandomBoundary();
    uploadBody_ = MultipartBody(vars_, {}, boundary);
    headers = curl_slist_append(headers, "Content-Type: multipart/form-data; boundary=" + boundary);
    upload = &uploadBody_;
  } else if (method == u"POST") {
    uploadBody_.clear();
    upload = &uploadBody_;
  } else if (method == u"HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (!method.isEmpty() && method != u"GET") {
    const QByteArray verb = method.toLatin1();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.constData());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  // With MaxBodySize 0, a file transfer may take up to 1 GiB and a memory transfer up to 64 MiB.
  const qint64 limit = MaxBodySize > 0 ? MaxBodySize : (sink.file ? kFileLimit : kPageLimit);
  QByteArray reason;
  int retryAfter = -1;
  bool tooLarge = false;
  bool httpError = false;
  bool firstBlock = true;

  CurlTransfer::Callbacks callbacks;
  callbacks.headerLine = [&](const QByteArray &line) {
    // Each status line, for every redirect or interim reply, resets the encoding and Retry-After,
    // so only the final reply's headers count. "HTTP/1.1 404 Not Found" gives the reason "Not
    // Found".
    if (line.startsWith("HTTP/")) {
      contentEncoded_ = false;
      retryAfter = -1;
      const QList<QByteArray> parts = line.trimmed().split(' ');
      reason = parts.mid(2).join(' ');
    } else if (line.toLower().startsWith("retry-after:")) {
      // 12 and 17 are the lengths of "retry-after:" and "content-encoding:", so only the value is
      // passed on.
      retryAfter = RetryAfterSeconds(line.mid(12), QDateTime::currentDateTimeUtc());
    } else if (line.toLower().startsWith("content-encoding:")) {
      const QByteArray coding = line.mid(17).trimmed().toLower();
      contentEncoded_ = !coding.isEmpty() && coding != "identity";
    }
  };
  callbacks.body = [&](const char *data, size_t size) {
    // The status is read at the first body block. An error status ends the transfer there, before
    // any of its body is stored.
    if (firstBlock) {
      firstBlock = false;
      StatusCode = int(transfer_.statusCode());
      if (StatusCode >= 400) {
        httpError = true;
        return false;
      }
      // libcurl unpacks an announced encoding; the announced length then measures the packed form.
      ContentSize = (contentEncoded_ && AllowCompression) ? 0 : lengthOrZero(transfer_.announcedLength());
      if (sink.memory && ContentSize > 0 && ContentSize <= limit)
        sink.memory->reserve(ContentSize);
    }
    BytesReadTotal += qint64(size);
    // BytesReadTotal counts the unpacked bytes, so this caps what an announced encoding may grow
    // to.
    if (contentEncoded_ && AllowCompression && BytesReadTotal > MaxUnpackedSize) {
      tooLarge = true;
      return false;
    }
    // A refused write ends the transfer, and the outcome checks below read the sink's flags to
    // find out why.
    if (!sink.write(data, size))
      return false;
    if (OnPacketRead)
      OnPacketRead(*this);
    // The stop flags are read after OnPacketRead, so a StopRequest made inside it stops the
    // transfer at this block.
    return !stopAsked();
  };

  CurlTransfer::Limits limits;
  // Timeout 90 allows 90000 ms without progress, in either direction.
  limits.stallMs = qint64(qMax(1, Timeout)) * 1000;
  limits.sendStallMs = limits.stallMs;
  limits.bodyBytes = limit;

  CurlTransfer::End end = CurlTransfer::End::Done;
  // The worker thread is used only when BlockingMode is false, an application object exists and
  // this thread has an event dispatcher. Otherwise the transfer runs here even with BlockingMode
  // false.
  const bool elsewhere =
      !BlockingMode && QCoreApplication::instance() && QThread::currentThread()->eventDispatcher();
  if (elsewhere) {
    // The calling thread keeps serving its events; OnPacketRead is handed to it and the transfer
    // waits for each call, so the fields it reads stay still.
    QEventLoop loop;
    // The original body callback is copied, because callbacks.body is replaced by a wrapper that
    // calls it.
    auto body = callbacks.body;
    callbacks.body = [&](const char *data, size_t size) {
      bool go = true;
      // The worker waits here while the body callback and OnPacketRead run on the calling thread.
      // Header lines are still handled on the worker.
      InvokeAndWait(&loop, [&] { go = body(data, size); });
      return go;
    };
    std::thread worker([&] {
      end = transfer_.perform(callbacks, limits, upload, &stop_);
      // The quit is queued, so it reaches the loop even when the transfer ends before exec() has
      // started.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
  } else {
    end = transfer_.perform(callbacks, limits, upload, &stop_);
  }
  curl_slist_free_all(headers);
  // No body block arrived (HEAD, an empty body or a failure), so the status is read now.
  if (StatusCode == 0)
    StatusCode = int(transfer_.statusCode());

  auto fail = [&](const QString &message, bool unreachable = false) {
    ResultMs.clear();
    ResultSl.clear();
    throw EIEHttpError(message, unreachable);
  };
  // An error status is checked first, so it wins over size, stop and time-out outcomes. This
  // includes an error reply that had no body.
  if (httpError || (end == CurlTransfer::End::Done && StatusCode >= 400)) {
    ResultMs.clear();
    ResultSl.clear();
    throw EIEHttpError(QStringLiteral("HTTP %1 %2").arg(StatusCode).arg(QString::fromLatin1(reason)).trimmed(),
                       StatusCode, retryAfter);
  }
  // For an encoded reply the message names the smaller of the two ceilings.
  if (tooLarge || end == CurlTransfer::End::TooLarge)
    fail(QStringLiteral("The reply is larger than %1 bytes")
             .arg(contentEncoded_ ? qMin(limit, MaxUnpackedSize) : limit));
  // A refusal while a stop was asked counts as a stop: ResultMs is cleared and run() returns
  // without throwing.
  if (end == CurlTransfer::End::Canceled || (end == CurlTransfer::End::Refused && stopAsked())) {
    Canceled = true;
    ResultMs.clear();
    return;
  }
  if (end == CurlTransfer::End::TimedOut)
    fail(transfer_.tooSlow() ? QStringLiteral("Slower than %1 bytes a second for %2 s: given up")
                                   .arg(LowSpeedBytes)
                                   .arg(LowSpeedSeconds)
                             : QStringLiteral("No data for %1 s: timed out").arg(Timeout));
  // The cause of a refusal comes from the sink: a write failure first, then a failed unpack, else
  // a generic message.
  if (end == CurlTransfer::End::Refused) {
    ResultMs.clear();
    ResultSl.clear();
    if (sink.writeFailed)
      throw EIEHttpError::WriteFailed(sink.file->errorString(), sink.file->errorNumber());
    if (sink.unpackFailed)
      throw EIEHttpError(QStringLiteral("The packed reply could not be unpacked within %1 bytes").arg(MaxUnpackedSize));
    fail(QStringLiteral("The reply could not be stored"));
  }
  if (end != CurlTransfer::End::Done)
    fail(transfer_.errorText(), transfer_.unreachable());

  if (sink.memory) {
    // A memory body is unpacked only after a complete transfer, with the same size ceiling as in
    // file mode.
    if (!UnzipMethod.isEmpty()) {
      bool ok = true;
      ResultMs = GunzipStream(ResultMs, UnzipMethod, MaxUnpackedSize, &ok);
      if (!ok)
        fail(QStringLiteral("The packed reply could not be unpacked within %1 bytes").arg(MaxUnpackedSize));
    }
    // Each byte becomes one Latin-1 character before the text is split into lines.
    ResultSl = TextLines(QString::fromLatin1(ResultMs));
  }
}

double TIEHttp::GetProgress() const
{
  // With no known length the progress stays 0. With 250 of 1000 bytes it is 0.25, clamped to at
  // most 1.
  if (ContentSize <= 0)
    return 0.0;
  return qBound(0.0, double(BytesReadTotal) / double(ContentSize), 1.0);
}

int TIEHttp::GetProgressPercentage() const
{
  // The value is truncated, so 0.999 gives 99.
  return int(GetProgress() * 100.0);
}

// An interface counts when it is up, running, not loopback and has an IPv4 or IPv6 address. The
// loop stops at the first one, and a getifaddrs failure gives false.
bool TIEHttp::CheckIEOnline()
{
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  bool online = false;
  for (ifaddrs *a = list; a && !online; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
        !(a->ifa_flags & IFF_RUNNING))
      continue;
    online = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return online;
}

} // namespace pictavo
