#include "demo_site.h"

#include "demo_site_state.h"

#include <httplib.h>
#include <zlib.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <mutex>
#include <thread>

namespace pictavo {
namespace {

// Window bits 15+16 ask zlib for a gzip wrapper instead of a zlib one. The buffer is sized from
// deflateBound plus room for the gzip header and trailer, so one Z_FINISH call can hold all
// output. A failed init returns an empty array.
QByteArray gzip(const QByteArray &data)
{
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer down to the bytes deflate actually wrote.
  out.truncate(int(z.total_out));
  deflateEnd(&z);
  return out;
}

// A gzip stream (bare header: no name, no time) of `size` zero bytes, packed a block at a time so
// the zeros never sit in memory.
QByteArray gzipOfZeros(qint64 size)
{
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  static const QByteArray zeros(1 << 20, '\0');
  QByteArray out;
  char buffer[1 << 16];
  qint64 left = size;
  int flush = Z_NO_FLUSH;
  // Each round feeds at most 1 MiB of the shared zeros. For example, 2.5 MiB is fed as 1 MiB, 1
  // MiB, then 0.5 MiB with Z_FINISH. A size of 0 feeds nothing and finishes in the first round,
  // giving a stream of empty content.
  do {
    const qint64 take = qMin<qint64>(left, zeros.size());
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    z.avail_in = uInt(take);
    // A full 64 KiB output buffer means deflate may hold more output, so draining goes on until a
    // call leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef *>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

// QString::replace works on non-overlapping matches, so one pass turns "///" into "//". The loop
// repeats until no pair is left, for example "/photos//a///" becomes "/photos/a/".
QString foldSlashes(QString path)
{
  while (path.contains(QStringLiteral("//")))
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
  return path;
}

// Each piece is trimmed and split at its first '='. eq <= 0 skips pieces with no '=' or an empty
// name. The last demo_session wins. Only demo_approved_<id>=1 adds an id, and mid(14) drops the
// 14-character prefix.
QSet<QString> approvedIds(const QByteArray &cookieHeader, QString *userName)
{
  QSet<QString> ids;
  for (const QByteArray &raw : cookieHeader.split(';')) {
    const QByteArray pair = raw.trimmed();
    const int eq = pair.indexOf('=');
    if (eq <= 0)
      continue;
    const QByteArray name = pair.left(eq), value = pair.mid(eq + 1);
    if (name == "demo_session")
      *userName = QString::fromUtf8(value);
    else if (name.startsWith("demo_approved_") && value == "1")
      ids.insert(QString::fromUtf8(name.mid(14)));
  }
  return ids;
}

DemoRequest readRequest(const httplib::Request &req, const httplib::ContentReader *reader)
{
  DemoRequest r;
  r.method = QString::fromStdString(req.method);
  QString host = QString::fromStdString(req.get_header_value("Host")).toLower();
  const int colon = int(host.lastIndexOf(u':'));
  r.host = colon >= 0 ? host.left(colon) : host;
  const QByteArray target = QByteArray::fromStdString(req.target);
  const int q = target.indexOf('?');
  r.path = foldSlashes(QUrl::fromPercentEncoding(q >= 0 ? target.left(q) : target));
  r.query = q >= 0 ? QString::fromUtf8(target.mid(q + 1)) : QString();
  r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
  r.cookieHeader = QByteArray::fromStdString(req.get_header_value("Cookie"));
  if (!reader)
    return r;
  if (req.is_multipart_form_data()) {
    // Bytes are collected per part and decoded once, so a character split between two
    // pieces of the body arrives whole.
    QList<QPair<QString, QByteArray>> parts;
    (*reader)(
        [&](const httplib::MultipartFormData &part) {
          // Each part header opens a new entry, and the data that follows goes to the latest one.
          // Data before any header is dropped.
          parts.append({QString::fromStdString(part.name), QByteArray()});
          return true;
        },
        [&](const char *data, size_t n) {
          if (!parts.isEmpty())
            parts.last().second.append(data, qsizetype(n));
          return true;
        });
    for (const auto &part : parts)
      r.fields.append({part.first, QString::fromUtf8(part.second)});
  } else {
    (*reader)([&](const char *data, size_t n) {
      r.body.append(data, qsizetype(n));
      return true;
    });
    // '+' becomes %20 here for the same reason as in DemoRequest::param, so form fields decode
    // spaces the same way.
    if (r.contentType.startsWith("application/x-www-form-urlencoded")) {
      QByteArray form = r.body;
      form.replace('+', "%20");
      for (const auto &item : QUrlQuery(QString::fromUtf8(form)).queryItems(QUrl::FullyDecoded))
        r.fields.append(item);
    }
  }
  return r;
}

} // namespace

// The request handler decrements times on each matching request. Once it reaches 0, the path is
// served normally again.
DemoFault DemoFault::failTimes(int times, int status)
{
  DemoFault f;
  f.kind = Kind::FailTimes;
  f.times = times;
  f.status = status;
  return f;
}

// The Retry-After header is only added for a non-negative value.
DemoFault DemoFault::rateLimited(int times, int retryAfterSeconds, int status)
{
  DemoFault f = failTimes(times, status);
  f.retryAfter = retryAfterSeconds;
  return f;
}

// At least one byte per piece, so each step moves the body forward, and the delay is never
// negative.
DemoFault DemoFault::slow(int chunkBytes, int delayMs, bool chunked)
{
  DemoFault f;
  f.kind = Kind::Slow;
  f.chunkBytes = qMax(1, chunkBytes);
  f.delayMs = qMax(0, delayMs);
  f.chunked = chunked;
  return f;
}

// extraBytes is added to the real body length in Content-Length. A negative value claims less, and
// the total is clamped at 0 in writeFaultyReply.
DemoFault DemoFault::wrongLength(qint64 extraBytes)
{
  DemoFault f;
  f.kind = Kind::WrongLength;
  f.extraBytes = extraBytes;
  return f;
}

DemoFault DemoFault::noLength() { DemoFault f; f.kind = Kind::NoLength; return f; }
DemoFault DemoFault::notFound() { DemoFault f; f.kind = Kind::NotFound; return f; }
DemoFault DemoFault::gzipUnlabelled() { DemoFault f; f.kind = Kind::GzipUnlabelled; return f; }
DemoFault DemoFault::corrupt() { DemoFault f; f.kind = Kind::Corrupt; return f; }

// The packed bytes are shared, const, by every copy of the fault and every reply that streams
// them. The cache keyed by unpacked size is never emptied. Packing runs under the lock, so two
// callers asking for the same size wait for a single packing.
DemoFault DemoFault::gzipBomb(qint64 unpackedBytes, bool labelled)
{
  DemoFault f;
  f.kind = Kind::GzipBomb;
  f.labelled = labelled;
  // Packing a gigabyte takes a while: each size is packed once.
  static std::mutex mutex;
  static QHash<qint64, std::shared_ptr<const QByteArray>> packed;
  std::lock_guard lock(mutex);
  auto &bomb = packed[unpackedBytes];
  if (!bomb)
    bomb = std::make_shared<const QByteArray>(gzipOfZeros(unpackedBytes));
  f.packed = bomb;
  return f;
}

DemoFault DemoFault::endless() { DemoFault f; f.kind = Kind::Endless; return f; }

// The reply is sent as routed, plus one X-Padding header of that many 'p' characters, at least
// one.
DemoFault DemoFault::hugeHeaders(qint64 headerBytes)
{
  DemoFault f;
  f.kind = Kind::HugeHeaders;
  f.headerBytes = headerBytes;
  return f;
}

DemoFault DemoFault::webPage(const QByteArray &contentType)
{
  DemoFault f;
  f.kind = Kind::WebPage;
  f.contentType = contentType;
  return f;
}

DemoFault DemoFault::redirect(const QString &location)
{
  DemoFault f;
  f.kind = Kind::Redirect;
  f.location = location;
  return f;
}

// Waits up to ms, returning early once stop() sets stopping and notifies. It returns true when the
// site is stopping, so a body provider can end its reply.
bool DemoSite::State::pauseOrStop(int ms)
{
  std::unique_lock lock(mutex);
  changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  return stopping;
}

// The server and its listen thread are created in start() and destroyed together in stop().
struct DemoSiteServer {
  httplib::Server server;
  std::thread thread;
};

namespace {

// set_content gives the whole body to the library, which adds Content-Length itself.
void writeReply(const DemoReply &reply, httplib::Response &res)
{
  res.status = reply.status;
  for (const auto &h : reply.headers)
    res.set_header(h.first.toStdString(), h.second.toStdString());
  res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

// Sends the reply as the fault says. Bodies go through content providers where the
// library must not add its own Content-Length or compression.
void writeFaultyReply(DemoSite::State &s, const DemoFault &fault, DemoReply reply, httplib::Response &res)
{
  using Kind = DemoFault::Kind;
  // The providers can run after this function returns, so they hold the body through a shared
  // pointer.
  auto body = std::make_shared<std::string>(reply.body.toStdString());
  const std::string type = reply.contentType.toStdString();
  switch (fault.kind) {
  // NotFound, Redirect and FailTimes ignore the routed reply. handle() calls them with an empty
  // one before any routing.
  case Kind::NotFound:
    writeReply(DemoReply::notFound(QStringLiteral("Gone (demo fault).")), res);
    return;
  case Kind::Redirect:
    writeReply(DemoReply::redirect(fault.location), res);
    return;
  case Kind::FailTimes: {
    DemoReply failed = DemoReply::html(QStringLiteral("<html><body>Try again later</body></html>\n"));
    failed.status = fault.status;
    writeReply(failed, res);
    if (fault.retryAfter >= 0)
      res.set_header("Retry-After", std::to_string(fault.retryAfter));
    return;
  }
  // Sends the gzip form of the routed body with its true packed length and the routed status, but
  // with no Content-Encoding header.
  case Kind::GzipUnlabelled: {
    auto packed = std::make_shared<std::string>(gzip(reply.body).toStdString());
    res.status = reply.status;
    res.set_content_provider(packed->size(), type, [packed](size_t offset, size_t length, httplib::DataSink &sink) {
      sink.write(packed->data() + offset, length);
      return true;
    });
    return;
  }
  // The status is always 200, whatever the route said. Each write is clamped to the bytes left in
  // the packed stream.
  case Kind::GzipBomb: {
    std::shared_ptr<const QByteArray> packed = fault.packed;
    res.status = 200;
    if (fault.labelled)
      res.set_header("Content-Encoding", "gzip");
    res.set_content_provider(size_t(packed->size()), type,
                             [packed](size_t offset, size_t length, httplib::DataSink &sink) {
      sink.write(packed->constData() + offset, std::min(length, size_t(packed->size()) - offset));
      return true;
    });
    return;
  }
  case Kind::Endless: {
    res.status = reply.status;
    DemoSite::State *state = &s;
    // The first call sends the whole routed body. Every later call sends 64 KiB of zeros until the
    // site is stopping, and returning false then ends the reply.
    res.set_chunked_content_provider(type, [body, state](size_t offset, httplib::DataSink &sink) {
      static const std::string zeros(1 << 16, '\0');
      if (offset < body->size())
        return sink.write(body->data() + offset, body->size() - offset);
      {
        std::lock_guard lock(state->mutex);
        if (state->stopping)
          return false;
      }
      return sink.write(zeros.data(), zeros.size());
    });
    return;
  }
  case Kind::HugeHeaders:
    writeReply(reply, res);
    res.set_header("X-Padding", std::string(size_t(qMax<qint64>(1, fault.headerBytes)), 'p'));
    return;
  case Kind::WebPage: {
    DemoReply page = DemoReply::html(QStringLiteral(
        "<!DOCTYPE html>\n<html><head><title>Service unavailable</title></head>\n"
        "<body><h1>We are sorry</h1><p>This page is not available right now.</p></body></html>\n"));
    page.contentType = fault.contentType;
    writeReply(page, res);
    return;
  }
  // Flips bits of the byte at index size/2, for example byte 5 of a 10-byte body, and keeps the
  // length unchanged. An empty body is sent as it is.
  case Kind::Corrupt: {
    DemoReply changed = reply;
    if (!changed.body.isEmpty())
      changed.body[changed.body.size() / 2] = char(changed.body.at(changed.body.size() / 2) ^ 0x5a);
    writeReply(changed, res);
    return;
  }
  case Kind::WrongLength: {
    res.status = reply.status;
    // For example, a 100-byte body with extraBytes 50 claims 150 and stops after 100. With -40 it
    // claims 60, and only 60 bytes are asked for.
    const size_t claimed = size_t(qMax<qint64>(0, qint64(body->size()) + fault.extraBytes));
    res.set_content_provider(claimed, type, [body](size_t offset, size_t length, httplib::DataSink &sink) {
      if (offset >= body->size())
        return false;  // the promised rest never comes: the connection is dropped
      sink.write(body->data() + offset, std::min(length, body->size() - offset));
      return true;
    });
    return;
  }
  case Kind::NoLength:
    res.status = reply.status;
    // No length is given, so the body ends when sink.done() is called after all bytes are out.
    res.set_content_provider(type, [body](size_t offset, httplib::DataSink &sink) {
      if (offset < body->size())
        sink.write(body->data() + offset, body->size() - offset);
      else
        sink.done();
      return true;
    });
    return;
  // Each step first waits delayMs through pauseOrStop, then sends at most chunkBytes. For example,
  // 10000 bytes at 1000 per piece with 50 ms give ten pieces over about half a second. A stop
  // makes the provider return false.
  case Kind::Slow: {
    res.status = reply.status;
    const size_t piece = size_t(fault.chunkBytes);
    const int delay = fault.delayMs;
    DemoSite::State *state = &s;
    if (fault.chunked) {
      res.set_chunked_content_provider(type, [body, piece, delay, state](size_t offset, httplib::DataSink &sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        if (state->pauseOrStop(delay))
          return false;
        sink.write(body->data() + offset, std::min(piece, body->size() - offset));
        return true;
      });
    } else {
      res.set_content_provider(body->size(), type,
                               [body, piece, delay, state](size_t offset, size_t length, httplib::DataSink &sink) {
        if (state->pauseOrStop(delay))
          return false;
        sink.write(body->data() + offset, std::min({piece, length, body->size() - offset}));
        return true;
      });
    }
    return;
  }
  }
}

} // namespace

class DemoSiteImpl {
public:
  static void handle(DemoSite::State &s, const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader *reader)
  {
    const DemoRequest r = readRequest(req, reader);
    DemoPageContext ctx;
    ctx.port = s.port;
    ctx.sitePrefix = QStringLiteral("http://www.photos.localhost:%1").arg(s.port);
    ctx.servicesPrefix = QStringLiteral("http://services.photos.localhost:%1").arg(s.port);
    // The session name and the approved ids both come from the same Cookie header.
    ctx.approved = approvedIds(r.cookieHeader, &ctx.userName);

    std::optional<DemoFault> fault;
    {
      std::lock_guard lock(s.mutex);
      // Every request is counted before routing, including faulted ones, under its decoded and
      // folded path.
      s.hits[r.path] += 1;
      auto it = s.faults.find(r.path);
      if (it != s.faults.end()) {
        // Other kinds apply on every request until cleared; FailTimes applies only while times is
        // above 0. For example, failTimes(2, 503) answers 503 twice, and the third request is
        // routed normally.
        if (it->kind != DemoFault::Kind::FailTimes || it->times > 0)
          fault = *it;
        if (it->kind == DemoFault::Kind::FailTimes && it->times > 0)
          it->times -= 1;
      }
    }
    // These three kinds answer before routing, so no page is built and a services request is not
    // logged in received().
    if (fault && (fault->kind == DemoFault::Kind::NotFound || fault->kind == DemoFault::Kind::Redirect
                  || fault->kind == DemoFault::Kind::FailTimes)) {
      writeFaultyReply(s, *fault, {}, res);
      return;
    }

    // Hosts of the form farm<digits>.static.photos.localhost get picture files,
    // services.photos.localhost gets the services, and any other host gets the pages.
    static const QRegularExpression farmRe(QStringLiteral("^farm[0-9]+\\.static\\.photos\\.localhost$"));
    DemoReply reply;
    if (r.host == u"services.photos.localhost")
      reply = demoRouteServices(r, s, ctx);
    else if (farmRe.match(r.host).hasMatch())
      reply = demoRoutePictures(r);
    else
      reply = demoRoutePages(r, ctx);
    if (fault)
      writeFaultyReply(s, *fault, reply, res);
    else
      writeReply(reply, res);
  }
};

DemoSite::DemoSite() : d(std::make_unique<State>()) {}

DemoSite::~DemoSite() { stop(); }

// Returns false when the site is already started or the port cannot be bound. Port 0 lets the
// system choose a free port, which port() reports afterwards.
bool DemoSite::start(quint16 port)
{
  if (d->server)
    return false;
  auto server = std::make_unique<DemoSiteServer>();
  httplib::Server &svr = server->server;
  // Enough workers that slow bodies and kept-alive connections never starve other requests.
  svr.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Idle kept-alive connections are closed after two seconds, which frees their workers.
  svr.set_keep_alive_timeout(2);
  // The library writes a reply's head and body in two sends; with Nagle's rule the body then waits
  // for the client's delayed ACK, 40 ms a request on a kept-alive connection.
  svr.set_tcp_nodelay(true);
  // The handlers keep a raw pointer to the state. The state lives as long as the DemoSite, and the
  // destructor stops and joins the server first.
  State *s = d.get();
  // Only GET and POST have handlers, and only POST hands its body reader on.
  svr.Get(".*", [s](const httplib::Request &req, httplib::Response &res) {
    DemoSiteImpl::handle(*s, req, res, nullptr);
  });
  svr.Post(".*", [s](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
    DemoSiteImpl::handle(*s, req, res, &reader);
  });
  // The library's default (SO_REUSEPORT) would let a second site bind a port the first one serves,
  // and share its requests; a taken port must fail so the caller can take another.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void *>(&yes), sizeof(yes));
  });
  int bound = -1;
  if (port == 0)
    bound = svr.bind_to_any_port("127.0.0.1");
  else if (svr.bind_to_port("127.0.0.1", port))
    bound = port;
  // bind_to_any_port gives -1 on failure, so bound <= 0 covers both ways of binding.
  if (bound <= 0)
    return false;
  {
    std::lock_guard lock(d->mutex);
    // stopping is reset so that a site started again after stop() serves normally.
    d->stopping = false;
    d->port = quint16(bound);
  }
  // The thread keeps a reference to svr. The server object lives on the heap inside
  // DemoSiteServer, and moving the unique_ptr into d->server does not move it.
  server->thread = std::thread([&svr] { svr.listen_after_bind(); });
  // stop() before the listening loop has started would be lost; wait for it to run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!svr.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  d->server = std::move(server);
  // After a ten-second timeout this returns false. d->server is still set, so stop() can still
  // stop the server and join its thread.
  return d->server->server.is_running();
}

// Does nothing when the site was never started. stopping is set and notified before server.stop(),
// so slow and endless providers waiting in pauseOrStop end their replies and the listen thread can
// be joined.
void DemoSite::stop()
{
  if (!d->server)
    return;
  {
    std::lock_guard lock(d->mutex);
    d->stopping = true;
  }
  d->changed.notify_all();
  d->server->server.stop();
  if (d->server->thread.joinable())
    d->server->thread.join();
  d->server.reset();
}

bool DemoSite::isRunning() const { return d->server && d->server->server.is_running(); }
quint16 DemoSite::port() const { return d->port; }

QString DemoSite::sitePrefix() const { return QStringLiteral("http://www.photos.localhost:%1").arg(d->port); }
QString DemoSite::servicesPrefix() const { return QStringLiteral("http://services.photos.localhost:%1").arg(d->port); }

// %1 is left in the result as a placeholder for the farm number, and the port follows the colon.
QString DemoSite::pictureHostPattern() const
{
  return QStringLiteral("farm%1.static.photos.localhost:") + QString::number(d->port);
}

// Builds the address through a context that holds only the port.
QString DemoSite::pictureUrl(const DemoPicture &picture, const QString &size) const
{
  DemoPageContext ctx;
  ctx.port = d->port;
  return ctx.pictureUrl(picture, size);
}

// The suffix follows the picture page's trailing slash, for example "sizes/l/".
QString DemoSite::picturePageUrl(const DemoPicture &picture, const QString &suffix) const
{
  return sitePrefix() + QStringLiteral("/photos/%1/%2/").arg(picture.account, picture.id) + suffix;
}

// Returns a copy taken under the lock, so later requests do not change it.
QList<DemoReceivedRequest> DemoSite::received() const
{
  std::lock_guard lock(d->mutex);
  return d->received;
}

void DemoSite::clearReceived()
{
  std::lock_guard lock(d->mutex);
  d->received.clear();
}

// Returns true once at least count requests are recorded, or false when the timeout passes first.
// It is woken by the notify in demoRouteServices and counts from the last clearReceived().
bool DemoSite::waitForReceived(int count, int timeoutMs) const
{
  std::unique_lock lock(d->mutex);
  return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this, count] { return d->received.size() >= count; });
}

// A path never requested gives 0. The path must be given in decoded form with its slashes folded.
int DemoSite::hits(const QString &path) const
{
  std::lock_guard lock(d->mutex);
  return d->hits.value(path);
}

// Changes both the package address and the key of the generated package, so the next update check
// builds and describes a new package.
void DemoSite::setLatestBuild(int build, const QString &version)
{
  std::lock_guard lock(d->mutex);
  d->latestBuild = build;
  d->latestVersion = version;
}

// A non-empty package replaces the generated one; an empty one returns to generating.
void DemoSite::setUpdatePackage(const QByteArray &package)
{
  std::lock_guard lock(d->mutex);
  d->updatePackage = package;
}

void DemoSite::setUpdateReply(const QByteArray &reply)
{
  std::lock_guard lock(d->mutex);
  d->updateReply = reply;
}

void DemoSite::setFeedbackReply(const QByteArray &reply)
{
  std::lock_guard lock(d->mutex);
  d->feedbackReply = reply;
}

// A path holds at most one fault, and a new one replaces the old. The path is matched exactly
// against the decoded, folded request path, without the query.
void DemoSite::setFault(const QString &path, const DemoFault &fault)
{
  std::lock_guard lock(d->mutex);
  d->faults.insert(path, fault);
}

void DemoSite::clearFault(const QString &path)
{
  std::lock_guard lock(d->mutex);
  d->faults.remove(path);
}

void DemoSite::clearFaults()
{
  std::lock_guard lock(d->mutex);
  d->faults.clear();
}

} // namespace pictavo
