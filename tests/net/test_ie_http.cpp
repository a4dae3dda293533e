// TIEHttp against a real server on 127.0.0.1: progress, lengths, cancel, unpacking, failures,
// redirects, time-outs, limits, the streaming mode and the non-blocking mode.

#include "gzip_bytes.h"
#include "local_server.h"
#include "net/ie_http.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace pictavo;
using pictavo::testing::Gzip;
using pictavo::testing::LocalServer;

namespace {

// kSmall is ten blocks of kBlock. kBig is 8 MiB, large enough that a cancel or a limit stops the
// transfer long before its end.
constexpr size_t kSmall = 100000;
constexpr size_t kBig = 8 * 1024 * 1024;
constexpr size_t kBlock = 10000;

// Bytes 0..250 repeating, so a lost or doubled block shows up as a wrong byte.
std::string pattern(size_t size)
{
  // 251 does not divide the block size: 10000 mod 251 = 211, so each block starts at a different
  // byte value, and a repeated or missing block changes the bytes.
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = char(i % 251);
  return s;
}

// Serves `size` pattern bytes in blocks of kBlock, with or without announcing the length.
void serveBlocks(httplib::Response &res, size_t size, bool withLength)
{
  // Called with the offset the server has reached so far. It rebuilds the pattern and writes the
  // next slice: for example, offset 90000 writes bytes 90000..99999, and offset 100000 calls done.
  // A false return from write ends the reply.
  auto provide = [size](size_t offset, httplib::DataSink &sink) {
    if (offset >= size) {
      sink.done();
      return true;
    }
    const std::string block = pattern(size).substr(offset, std::min(kBlock, size - offset));
    return sink.write(block.data(), block.size());
  };
  // The sized provider makes the reply carry a Content-Length. The chunked provider sends no
  // length, so the client cannot know the total in advance.
  if (withLength)
    res.set_content_provider(
        size, "application/octet-stream",
        [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
  else
    res.set_chunked_content_provider("application/octet-stream", provide);
}

QStringList filesIn(const QString &dir)
{
  // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
  // still show up.
  return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestIEHttp : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void progressAndLength_data();
  void progressAndLength();
  void cancelFromProgressCallback();
  void unpacking_data();
  void unpacking();
  void failures_data();
  void failures();
  void redirectsAreFollowed();
  void stalledReplyTimesOut();
  void bodyPastLimitFails_data();
  void bodyPastLimitFails();
  void hostileReplies_data();
  void hostileReplies();
  void honestUserAgent();
  void multipartPost();
  void streamToFile_data();
  void streamToFile();
  void nonBlockingKeepsCallerResponsive();
  void stopWhileWaitingForAReply();
  void systemProxyFromEnvironment();

private:
  LocalServer server_;
  QByteArray bomb_;
};

void TestIEHttp::initTestCase()
{
  auto &http = server_.http;
  http.Get("/len", [](const httplib::Request &, httplib::Response &res) { serveBlocks(res, kSmall, true); });
  http.Get("/chunked",
           [](const httplib::Request &, httplib::Response &res) { serveBlocks(res, kSmall, false); });
  http.Get("/big", [](const httplib::Request &, httplib::Response &res) { serveBlocks(res, kBig, true); });
  // Five bytes, one every 40 ms, make a transfer of about 200 ms, long enough for the caller's 5
  // ms timer to tick.
  http.Get("/slow", [](const httplib::Request &, httplib::Response &res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink &sink) {
      if (offset >= 5) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40)); // a server that trickles
      return sink.write("x", 1);
    });
  });
  const std::string page = "<html>\r\n<title>caf\xc3\xa9</title>\r\n</html>\r\n";
  // gzip bytes with no Content-Encoding header, so only UnzipMethod "G" unpacks them.
  http.Get("/gzip-bare", [page](const httplib::Request &, httplib::Response &res) {
    const QByteArray packed = Gzip(QByteArray::fromStdString(page));
    res.set_content(packed.constData(), size_t(packed.size()), "text/html");
  });
  http.Get("/gzip-encoded", [page](const httplib::Request &req, httplib::Response &res) {
    const QByteArray packed = Gzip(QByteArray::fromStdString(page));
    res.set_header("Content-Encoding", "gzip");
    res.set_content(packed.constData(), size_t(packed.size()), "text/html");
  });
  // 100001 bytes of 'z' pack into a small body, yet unpack to one byte more than the
  // MaxUnpackedSize of 100000 used in bodyPastLimitFails.
  bomb_ = Gzip(QByteArray(int(kSmall + 1), 'z'));
  http.Get("/gzip-bomb", [this](const httplib::Request &, httplib::Response &res) {
    res.set_content(bomb_.constData(), size_t(bomb_.size()), "text/html");
  });
  http.Get("/gzip-bomb-encoded", [this](const httplib::Request &, httplib::Response &res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb_.constData(), size_t(bomb_.size()), "text/html");
  });
  http.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
    res.status = 404;
    res.set_content("<html>not here</html>", "text/html");
  });
  // Two hops, /redirect to /hop to /len, end at the 100000-byte body.
  http.Get("/redirect", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/hop"); });
  http.Get("/hop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/len", 301); });
  // Servers that misbehave on purpose.
  http.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
  http.Get("/huge-headers", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("X-Padding", std::string(100 * 1024, 'p'));
    res.set_content("small body", "text/plain");
  });
  http.Get("/busy", [](const httplib::Request &, httplib::Response &res) {
    res.status = 429;
    res.set_header("Retry-After", "7");
    res.set_content("<html>slow down</html>", "text/html");
  });
  // Twenty bytes, one every 700 ms, stay below 1024 bytes a second, so a LowSpeedSeconds of 1 ends
  // the transfer.
  http.Get("/drip", [](const httplib::Request &, httplib::Response &res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink &sink) {
      if (offset >= 20) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      return sink.write("x", 1);
    });
  });
  // The handler blocks in hold(), so the client waits on a reply that has not come.
  http.Get("/hang", [this](const httplib::Request &, httplib::Response &res) {
    server_.hold();
    res.set_content("late", "text/plain");
  });
  http.Get("/ua", [](const httplib::Request &req, httplib::Response &res) {
    res.set_content(req.get_header_value("User-Agent"), "text/plain");
  });
  // Echoes the two multipart fields joined by "|".
  http.Post("/form", [](const httplib::Request &req, httplib::Response &res) {
    std::string out = req.get_file_value("first").content + "|" + req.get_file_value("second").content;
    res.set_content(out, "text/plain");
  });
  QVERIFY(server_.start());
}

void TestIEHttp::cleanupTestCase()
{
  server_.stop();
}

void TestIEHttp::progressAndLength_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<qint64>("announced");
  QTest::newRow("length sent") << "/len" << qint64(kSmall);
  QTest::newRow("chunked, no length") << "/chunked" << qint64(0);
}

void TestIEHttp::progressAndLength()
{
  QFETCH(QString, path);
  QFETCH(qint64, announced);
  TIEHttp ie;
  QList<qint64> steps;
  QList<qint64> sizes;
  // Runs once per block read and records the running total along with the size the reply
  // announced.
  ie.OnPacketRead = [&](TIEHttp &self) {
    steps << self.BytesReadTotal;
    sizes << self.ContentSize;
  };
  ie.ExecuteUrl(server_.url(path));

  QVERIFY2(steps.size() >= 2, "one progress call per block read");
  for (int i = 1; i < steps.size(); ++i)
    QVERIFY(steps[i] > steps[i - 1]);
  // The last total equals the full body. ContentSize stays at the announced length, or at 0 for
  // the chunked reply.
  QCOMPARE(steps.last(), qint64(kSmall));
  for (qint64 size : sizes)
    QCOMPARE(size, announced);
  QCOMPARE(ie.ContentSize, announced);
  QCOMPARE(ie.ResultMs, QByteArray::fromStdString(pattern(kSmall)));
  QVERIFY(!ie.ResultSl.isEmpty());
  // Without an announced length, there is no total to measure against, so the percentage stays at
  // 0.
  QCOMPARE(ie.GetProgressPercentage(), announced ? 100 : 0);
  QVERIFY(!ie.Canceled);
  QCOMPARE(ie.WorkingStatus, 0);
  QCOMPARE(ie.StatusCode, 200);
}

void TestIEHttp::cancelFromProgressCallback()
{
  TIEHttp ie;
  int calls = 0;
  int workingDuring = 0;
  // The first callback asks to stop. WorkingStatus is 1 while the transfer runs and returns to 0
  // once it ends.
  ie.OnPacketRead = [&](TIEHttp &self) {
    ++calls;
    workingDuring = self.WorkingStatus;
    self.StopRequest();
  };
  ie.ExecuteUrl(server_.url(QStringLiteral("/big")));
  QVERIFY(ie.Canceled);
  QCOMPARE(calls, 1); // the next block read stops it
  QCOMPARE(workingDuring, 1);
  QCOMPARE(ie.WorkingStatus, 0);
  QVERIFY(ie.BytesReadTotal < qint64(kBig));

  // The same object serves the next transfer normally.
  ie.OnPacketRead = nullptr;
  ie.ExecuteUrl(server_.url(QStringLiteral("/len")));
  QVERIFY(!ie.Canceled);
  QCOMPARE(ie.ResultMs.size(), qsizetype(kSmall));

  // An owner's closing flag set before a transfer starts stops that transfer too: a new transfer
  // resets StopRequest's flag, never this one.
  std::atomic<bool> closing{true};
  ie.SetAbortFlag(&closing);
  ie.ExecuteUrl(server_.url(QStringLiteral("/big")));
  QVERIFY(ie.Canceled);
  QVERIFY(ie.BytesReadTotal < qint64(kBig));
}

void TestIEHttp::unpacking_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("unzip");
  QTest::addColumn<bool>("allowCompression");
  QTest::addColumn<bool>("unpacked");
  // Bare gzip is unpacked only under "G". Announced gzip is unpacked even with no method. With
  // compression off, "G" still unpacks announced gzip.
  QTest::newRow("bare gzip under G") << "/gzip-bare"
                                     << "G" << true << true;
  QTest::newRow("bare gzip without a method") << "/gzip-bare"
                                              << "" << true << false;
  QTest::newRow("announced gzip") << "/gzip-encoded"
                                  << "" << true << true;
  QTest::newRow("announced gzip, compression off, G") << "/gzip-encoded"
                                                      << "G" << false << true;
}

void TestIEHttp::unpacking()
{
  QFETCH(QString, path);
  QFETCH(QString, unzip);
  QFETCH(bool, allowCompression);
  QFETCH(bool, unpacked);
  TIEHttp ie;
  ie.UnzipMethod = unzip;
  ie.AllowCompression = allowCompression;
  ie.ExecuteUrl(server_.url(path));
  const QByteArray page("<html>\r\n<title>caf\xc3\xa9</title>\r\n</html>\r\n");
  if (unpacked) {
    QCOMPARE(ie.ResultMs, page);
    // Each byte one character: the parsers decode the UTF-8 title themselves.
    QCOMPARE(ie.ResultSl,
             QStringList({"<html>", QString::fromLatin1("<title>caf\xc3\xa9</title>"), "</html>"}));
  } else {
    // The body still begins with the gzip magic bytes 1f 8b, so it was left packed.
    QVERIFY(ie.ResultMs.startsWith("\x1f\x8b"));
  }
}

void TestIEHttp::failures_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("message");
  // For the refused row, the message depends on the system, so only a non-empty message is
  // checked.
  QTest::newRow("empty") << ""
                         << "Empty URL";
  QTest::newRow("ftp") << "ftp://127.0.0.1/file"
                       << "Invalid url 'ftp://127.0.0.1/file' - only supports 'http' and 'https' schemes";
  QTest::newRow("404") << "/missing"
                       << "HTTP 404 Not Found";
  QTest::newRow("refused") << "refused"
                           << "";
}

void TestIEHttp::failures()
{
  QFETCH(QString, url);
  QFETCH(QString, message);
  if (url.startsWith(u'/'))
    url = server_.url(url);
  if (url == u"refused") {
    LocalServer gone; // a port that was just free and is closed again
    QVERIFY(gone.start());
    url = gone.url(QStringLiteral("/x"));
    gone.stop();
  }
  TIEHttp ie;
  // A line left over from an earlier transfer has to be cleared even though this transfer fails.
  ie.ResultSl << QStringLiteral("left over from an earlier try");
  try {
    ie.ExecuteUrl(url);
    QFAIL("no exception");
  } catch (const EIEHttpError &e) {
    if (!message.isEmpty())
      QCOMPARE(e.message(), message);
    else
      QVERIFY(!e.message().isEmpty());
  }
  QVERIFY(ie.ResultSl.isEmpty());
  QVERIFY(ie.ResultMs.isEmpty());
  QCOMPARE(ie.WorkingStatus, 0);
}

void TestIEHttp::redirectsAreFollowed()
{
  TIEHttp ie;
  ie.ExecuteUrl(server_.url(QStringLiteral("/redirect")));
  // ContentSize is taken from the final reply after the hops, not from the redirect replies.
  QCOMPARE(ie.ResultMs.size(), qsizetype(kSmall));
  QCOMPARE(ie.ContentSize, qint64(kSmall));
}

void TestIEHttp::stalledReplyTimesOut()
{
  TIEHttp ie;
  // A one-unit Timeout makes the wait on /hang fail with an error. Canceled stays false, because a
  // time-out is not a stop request.
  ie.Timeout = 1;
  QVERIFY_THROWS_EXCEPTION(EIEHttpError, ie.ExecuteUrl(server_.url(QStringLiteral("/hang"))));
  QCOMPARE(ie.WorkingStatus, 0);
  QVERIFY(!ie.Canceled);
}

void TestIEHttp::hostileReplies_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("message"); // the error names the real cause
  QTest::addColumn<int>("status");      // the reply's status when the server answered with one
  QTest::addColumn<int>("retryAfter");
  // status is 0 where the failure came before a usable status. retryAfter is -1 where the reply
  // gave no Retry-After.
  QTest::newRow("redirect loop") << "/loop" << "Maximum (20) redirects followed" << 0 << -1;
  QTest::newRow("100 KB of headers") << "/huge-headers" << "The reply's headers are larger than can be read"
                                     << 0 << -1;
  QTest::newRow("too many requests") << "/busy" << "HTTP 429 Too Many Requests" << 429 << 7;
  QTest::newRow("a byte now and then") << "/drip" << "Slower than 1024 bytes a second for 1 s" << 0 << -1;
}

void TestIEHttp::hostileReplies()
{
  QFETCH(QString, path);
  QFETCH(QString, message);
  QFETCH(int, status);
  QFETCH(int, retryAfter);
  TIEHttp ie;
  // A one-second low-speed window is what lets /drip fail quickly.
  ie.LowSpeedSeconds = 1;
  try {
    ie.ExecuteUrl(server_.url(path));
    QFAIL("no exception");
  } catch (const EIEHttpError &e) {
    QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    QCOMPARE(e.httpStatus(), status);
    QCOMPARE(e.retryAfterSeconds(), retryAfter);
    // Only a 429 counts as rate limited. In every row the server answered, so none of them counts
    // as unreachable.
    QCOMPARE(e.rateLimited(), status == 429);
    QVERIFY(!e.unreachable());
  }
  QVERIFY(ie.ResultMs.isEmpty());
}

void TestIEHttp::bodyPastLimitFails_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<qint64>("limit");
  QTest::addColumn<QString>("unzip");
  QTest::newRow("announced length") << "/len" << qint64(kSmall - 1) << "";
  QTest::newRow("no length") << "/chunked" << qint64(kSmall - 1) << "";
  // These rows fail on unpacking: 100001 unpacked bytes are past the MaxUnpackedSize of 100000.
  QTest::newRow("gzip unpacking past its limit") << "/gzip-bomb" << qint64(0) << "G";
  QTest::newRow("announced gzip unpacking past its limit") << "/gzip-bomb-encoded" << qint64(0) << "";
}

void TestIEHttp::bodyPastLimitFails()
{
  QFETCH(QString, path);
  QFETCH(qint64, limit);
  QFETCH(QString, unzip);
  TIEHttp ie;
  ie.MaxBodySize = limit;
  ie.MaxUnpackedSize = qint64(kSmall);
  ie.UnzipMethod = unzip;
  QVERIFY_THROWS_EXCEPTION(EIEHttpError, ie.ExecuteUrl(server_.url(path)));
  // A failed transfer leaves both results empty.
  QVERIFY(ie.ResultMs.isEmpty());
  QVERIFY(ie.ResultSl.isEmpty());

  ie.MaxBodySize = qint64(kSmall);
  // The bomb rows would still pass their unpacked limit at any body limit, so they are not
  // retried.
  if (!path.contains(u"bomb")) {
    ie.ExecuteUrl(server_.url(path)); // exactly at the limit is fine
    QCOMPARE(ie.ResultMs.size(), qsizetype(kSmall));
  }
}

void TestIEHttp::honestUserAgent()
{
  TIEHttp ie;
  ie.ExecuteUrl(server_.url(QStringLiteral("/ua")));
  // /ua echoes the User-Agent header, so the body is one line that must equal UserAgent().
  QCOMPARE(ie.ResultSl, QStringList{TIEHttp::UserAgent()});
  QVERIFY(TIEHttp::UserAgent().startsWith(u"Pictavo/"));
  QVERIFY(TIEHttp::UserAgent().size() > 8);
}

void TestIEHttp::multipartPost()
{
  TIEHttp ie;
  // The second value's ü has to arrive as the UTF-8 bytes c3 bc.
  ie.MultipartPOST = true;
  ie.AddMultipartVar(QStringLiteral("first"), QStringLiteral("1"));
  ie.AddMultipartVar(QStringLiteral("second"), QStringLiteral("zwei \u00fc"));
  ie.ExecuteUrl(server_.url(QStringLiteral("/form")));
  QCOMPARE(ie.ResultMs, QByteArray("1|zwei \xc3\xbc"));
}

void TestIEHttp::streamToFile_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<bool>("saved");
  QTest::newRow("with length") << "/len"
                               << "" << true;
  QTest::newRow("chunked") << "/chunked"
                           << "" << true;
  QTest::newRow("bare gzip under G") << "/gzip-bare"
                                     << "G" << true;
  // "cancel" and "limit" both stop the 8 MiB body partway, one through StopRequest and the other
  // through MaxBodySize.
  QTest::newRow("canceled") << "/big"
                            << "cancel" << false;
  QTest::newRow("past the limit") << "/big"
                                  << "limit" << false;
  QTest::newRow("404") << "/missing"
                       << "" << false;
  QTest::newRow("stalled") << "/hang"
                           << "" << false;
}

void TestIEHttp::streamToFile()
{
  QFETCH(QString, path);
  QFETCH(QString, mode);
  QFETCH(bool, saved);
  QTemporaryDir dir;
  // The target already holds "old", so a failed or canceled download can be seen to leave the
  // earlier file untouched.
  const QString target = dir.filePath(QStringLiteral("picture.jpg"));
  {
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  TIEHttp ie;
  // The short Timeout ends the /hang row. "G" is set for every row, but only /gzip-bare carries
  // gzip.
  ie.Timeout = 1;
  ie.UnzipMethod = QStringLiteral("G");
  if (mode == u"limit")
    ie.MaxBodySize = 1024 * 1024;
  int calls = 0;
  ie.OnPacketRead = [&](TIEHttp &self) {
    ++calls;
    // Stops once more than 100000 bytes have arrived, which is partway into the 8 MiB body.
    if (mode == u"cancel" && self.BytesReadTotal > 100000)
      self.StopRequest();
  };
  bool threw = false;
  try {
    ie.ExecuteToFile(server_.url(path), target);
  } catch (const EIEHttpError &) {
    threw = true;
  }
  QCOMPARE(filesIn(dir.path()), QStringList{"picture.jpg"}); // no temporary file left behind
  QFile result(target);
  QVERIFY(result.open(QIODevice::ReadOnly));
  const QByteArray bytes = result.readAll();
  // In file mode, the body goes to the file, and ResultMs stays empty.
  QVERIFY(ie.ResultMs.isEmpty());
  if (!saved) {
    QCOMPARE(bytes, QByteArray("old"));
    // A cancel ends the transfer without an exception, and every other failure throws. Either way,
    // the old file is kept.
    QCOMPARE(threw, mode != u"cancel");
    QCOMPARE(ie.Canceled, mode == u"cancel");
    return;
  }
  QVERIFY(!threw);
  QVERIFY(calls >= 1);
  if (path == u"/gzip-bare")
    QCOMPARE(bytes, QByteArray("<html>\r\n<title>caf\xc3\xa9</title>\r\n</html>\r\n"));
  else
    QCOMPARE(bytes, QByteArray::fromStdString(pattern(kSmall)));
}

void TestIEHttp::nonBlockingKeepsCallerResponsive()
{
  TIEHttp ie;
  // In non-blocking mode, the caller's event loop keeps running during the transfer, and progress
  // callbacks arrive on the caller's thread.
  ie.BlockingMode = false;
  QThread *caller = QThread::currentThread();
  bool allOnCaller = true;
  int calls = 0;
  ie.OnPacketRead = [&](TIEHttp &) {
    ++calls;
    allOnCaller = allOnCaller && QThread::currentThread() == caller;
  };
  int ticks = 0;
  QTimer timer;
  connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  ie.ExecuteUrl(server_.url(QStringLiteral("/slow")));
  QCOMPARE(ie.ResultMs, QByteArray("xxxxx"));
  QVERIFY(calls >= 1);
  QVERIFY(allOnCaller);
  // The 5 ms timer can tick only if the caller's event loop ran while the 200 ms transfer was in
  // progress.
  QVERIFY2(ticks > 0, "the caller's timers ran during the transfer");
}

void TestIEHttp::stopWhileWaitingForAReply()
{
  // A window closing while its transfer waits on a silent server: no block is read, yet the stop
  // ends the transfer.
  TIEHttp ie;
  ie.BlockingMode = false;
  int workingWhenStopped = -1;
  // The event loop runs this after 100 ms, while the transfer is still waiting on /hang with no
  // block read yet.
  QTimer::singleShot(100, [&] {
    workingWhenStopped = ie.WorkingStatus;
    ie.StopRequest();
  });
  ie.ExecuteUrl(server_.url(QStringLiteral("/hang")));
  QCOMPARE(workingWhenStopped, 1);
  QVERIFY(ie.Canceled);
  QCOMPARE(ie.WorkingStatus, 0);
}

void TestIEHttp::systemProxyFromEnvironment()
{
  LocalServer proxy;
  std::string target;
  // The ".*" route catches every path. req.target records the request line's target, which through
  // a proxy holds the full URL.
  proxy.http.Get(".*", [&](const httplib::Request &req, httplib::Response &res) {
    target = req.target;
    res.set_content("via proxy", "text/plain");
  });
  QVERIFY(proxy.start());
  const QByteArray oldProxy = qgetenv("http_proxy");
  const QByteArray oldNoProxy = qgetenv("no_proxy");
  const QByteArray oldNoProxyUpper = qgetenv("NO_PROXY");
  qunsetenv("no_proxy");
  qunsetenv("NO_PROXY");
  // base() gives the proxy's own address, so every plain http request is routed through it.
  qputenv("http_proxy", proxy.base().toLatin1());
  const QString url = server_.url(QStringLiteral("/ua"));
  QByteArray body;
  {
    TIEHttp ie; // gone before the proxy stops, so no kept-alive connection holds it up
    ie.ExecuteUrl(url);
    body = ie.ResultMs;
  }
  qputenv("http_proxy", oldProxy);
  qputenv("no_proxy", oldNoProxy);
  qputenv("NO_PROXY", oldNoProxyUpper);
  proxy.stop();
  QCOMPARE(body, QByteArray("via proxy"));
  // The proxy received the full URL as the target, which shows the request went through it rather
  // than straight to server_.
  QCOMPARE(QString::fromStdString(target), url);
}

QTEST_GUILESS_MAIN(TestIEHttp)
#include "test_ie_http.moc"
