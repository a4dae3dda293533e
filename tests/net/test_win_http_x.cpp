// TWinHttpX against a real server on 127.0.0.1: request line, headers and bodies as sent, reply
// headers and decoding, redirects, time-outs, proxies and progress.

#include "gzip_bytes.h"
#include "local_server.h"
#include "net/win_http_x.h"
#include "raw_capture_server.h"

#include <QtTest>

#include <mutex>

using namespace pictavo;
using pictavo::testing::Gzip;
using pictavo::testing::LocalServer;
using pictavo::testing::RawCaptureServer;

namespace {

// What the server saw of the last request.
struct Seen {
  std::mutex lock;
  int count = 0;
  std::string method, target, body, version;
  httplib::Headers headers;

  void record(const httplib::Request &req)
  {
    std::lock_guard guard(lock);
    ++count;
    method = req.method;
    target = req.target;
    body = req.body;
    version = req.version;
    headers = req.headers;
  }
  QByteArray header(const char *name)
  {
    std::lock_guard guard(lock);
    auto it = headers.find(name);
    // A missing header reads as an empty array, the same as an empty value, so has() is needed to
    // test for absence.
    return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
  }
  bool has(const char *name)
  {
    std::lock_guard guard(lock);
    return headers.find(name) != headers.end();
  }
};

// The é is two UTF-8 bytes, so reading the page as UTF-8 or as Latin-1 gives different first
// lines. The CRLF breaks feed the line splitting.
const QByteArray kPage("caf\xc3\xa9\r\nsecond line\r\n");

} // namespace

class TestWinHttpX : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void addressWithoutSchemeUsesHttp();
  void badAddressesFail_data();
  void badAddressesFail();
  void multipartWithoutVariablesSendsNothing();
  void multipartBodyByteForByte();
  void binaryVariableNeedsMultipartMode();
  void urlEncodedBody();
  void emptyPostCarriesOneBlank();
  void charsetDecoding_data();
  void charsetDecoding();
  void gzipBySignature_data();
  void gzipBySignature();
  void errorStatusIsNoFailure();
  void redirects_data();
  void redirects();
  void receiveTimeout();
  void proxySettings_data();
  void proxySettings();
  void requestHeadersAsSet();
  void sessionSettingsCloseTheConnection();
  void replyHeadersParsed();
  void uploadAndDownloadProgress();
  void softCancelKeepsWhatArrived();

private:
  LocalServer server_;
  LocalServer proxy_;
  RawCaptureServer raw_;
  Seen seen_;
  Seen proxySeen_;
};

void TestWinHttpX::initTestCase()
{
  auto &http = server_.http;
  auto echo = [this](const httplib::Request &req, httplib::Response &res) {
    seen_.record(req);
    res.set_content("ok", "text/plain");
  };
  // The GET echo records the request and answers "ok". Later tests read the headers, method and
  // version it saw.
  http.Get("/echo", echo);
  // Read raw, so a multipart body is seen as sent rather than parsed into parts.
  http.Post("/echo", [this](const httplib::Request &req, httplib::Response &res,
                            const httplib::ContentReader &reader) {
    std::string body;
    reader([&](const char *data, size_t length) {
      body.append(data, length);
      return true;
    });
    // The request arrives as const, so a copy takes the raw body before it is recorded.
    httplib::Request copy = req;
    copy.body = body;
    seen_.record(copy);
    res.set_content("ok", "text/plain");
  });
  // The helper returns a handler that always serves the same bytes with the given content type.
  // The body is captured by value, so the handler can outlive this call.
  auto text = [](const char *type, QByteArray body) {
    return [type, body](const httplib::Request &, httplib::Response &res) {
      res.set_content(body.constData(), size_t(body.size()), type);
    };
  };
  http.Get("/utf8", text("text/plain; charset=utf-8", kPage));
  // This path differs from /utf8 only in the case of the charset value, to show how charset
  // matching treats case.
  http.Get("/UTF8", text("text/plain; charset=UTF-8", kPage));
  http.Get("/latin", text("text/plain", kPage));
  QStringEncoder toUtf16(QStringEncoder::Utf16LE);
  // UTF-16LE bytes of the same text let the test check that the charset changes how bytes become
  // characters.
  http.Get("/utf16", text("text/plain; charset=utf-16", toUtf16(QString::fromUtf8(kPage))));
  http.Get("/gzip-bare", text("text/plain; charset=utf-8", Gzip(kPage)));
  // Two gzip bodies of the same page, one with a bare header and one whose header carries a time
  // stamp. The client tells them apart by their first bytes.
  http.Get("/gzip-stamped", text("text/plain; charset=utf-8", Gzip(kPage, 1262304000)));
  http.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
    res.status = 404;
    res.set_content("<html>not here</html>", "text/html");
  });
  // The redirect uses the relative Location "/utf8", which the client has to resolve against the
  // server address.
  http.Get("/redirect", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/utf8"); });
  http.Get("/hang", [this](const httplib::Request &, httplib::Response &res) {
    // The handler is held so the reply arrives only after the client's receive time-out has
    // expired.
    server_.hold();
    res.set_content("late", "text/plain");
  });
  http.Get("/headers", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("X-Thing", "1");
    res.set_header("Set-Cookie", "a=1; Path=/");
    // Both Set-Cookie lines are sent, because setting a header here adds it rather than replacing
    // it. replyHeadersParsed expects both.
    res.set_header("Set-Cookie", "b=2; Path=/");
    res.set_header("Server", "local");
    res.set_content("h", "text/plain; charset=utf-8");
  });
  http.Get("/big", [](const httplib::Request &, httplib::Response &res) {
    // 200000 bytes go out in blocks of at most 20000, every byte 'b', so the download arrives in
    // several pieces and progress fires more than once.
    res.set_content_provider(200000, "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink &sink) {
                               const std::string block(std::min<size_t>(length, 20000), 'b');
                               return sink.write(block.data(), block.size());
                             });
  });
  QVERIFY(server_.start());

  // A forward proxy: it sees the absolute address and answers itself.
  proxy_.http.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
    proxySeen_.record(req);
    res.set_content("via proxy", "text/plain");
  });
  QVERIFY(proxy_.start());
  // The raw capture server keeps each body exactly as sent, so the multipart tests compare bytes
  // rather than parsed parts.
  QVERIFY(raw_.start());
}

void TestWinHttpX::cleanupTestCase()
{
  server_.stop();
  proxy_.stop();
  raw_.stop();
}

void TestWinHttpX::addressWithoutSchemeUsesHttp()
{
  TWinHttpX client;
  client.Get(QStringLiteral("127.0.0.1:%1/utf8").arg(server_.port()));
  QCOMPARE(client.URL(), server_.url(QStringLiteral("/utf8")));
  QCOMPARE(client.ResultSl.value(0), QStringLiteral("caf\u00e9"));
}

void TestWinHttpX::badAddressesFail_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("message");
  QTest::newRow("empty") << ""
                         << "Empty URL";
  QTest::newRow("ftp") << "ftp://127.0.0.1/file.txt"
                       << "Invalid url 'ftp://127.0.0.1/file.txt' - only supports 'http' and 'https' schemes";
}

void TestWinHttpX::badAddressesFail()
{
  QFETCH(QString, url);
  QFETCH(QString, message);
  TWinHttpX client;
  try {
    client.Get(url);
    QFAIL("no exception");
  } catch (const EWinHttpClientException &e) {
    QCOMPARE(e.message(), message);
  }
  // A rejected address still leaves WorkingStatus at 0, so the client is not left marked as busy.
  QCOMPARE(client.WorkingStatus, 0);
}

void TestWinHttpX::multipartWithoutVariablesSendsNothing()
{
  const int before = seen_.count;
  TWinHttpX client;
  client.MultipartPost = true;
  try {
    client.ExecuteUrl(server_.url(QStringLiteral("/echo")));
    QFAIL("no exception");
  } catch (const EWinHttpClientException &e) {
    QCOMPARE(e.message(), QStringLiteral("multipart error: no variables to post"));
  }
  // An unchanged count shows the error is raised before any connection is made.
  QCOMPARE(seen_.count, before);
  QCOMPARE(client.WorkingStatus, 0);
}

void TestWinHttpX::multipartBodyByteForByte()
{
  TWinHttpX client;
  client.MultipartPost = true;
  client.AddMultipartVar(QStringLiteral("name"), QStringLiteral("first"));
  client.AddMultipartVarW(QStringLiteral("text"), QStringLiteral("gr\u00fc\u00dfe"));
  // Adding "name" a second time replaces its value in place, so it stays the first part, holding
  // "replaced in place".
  client.AddMultipartVar(QStringLiteral("name"), QStringLiteral("replaced in place"));
  // The file name is written as UTF-8 with a binary transfer encoding. The content bytes include a
  // NUL, 0xff and a CRLF, so only a byte-for-byte comparison proves nothing was altered or cut
  // short.
  client.AddMultipartVarBin(QStringLiteral("file"), QStringLiteral("b\u00e4r.jpg"),
                            QByteArray("\x00\x01\xff\r\n", 5));
  // A variable added this way goes out as a file part with an empty file name.
  client.AddMultipartVarA(QStringLiteral("raw"), QByteArray("xyz"));
  client.ExecuteUrl(raw_.url(QStringLiteral("/form")));

  // Each boundary line in the body has two more dashes than the boundary in the Content-Type
  // header, and the last one ends with "--", as multipart form data requires.
  const QByteArray expected =
      QByteArray("-------------------------------7cf87224d2020a\r\n"
                 "Content-Disposition: form-data; name=\"name\"\r\n"
                 "\r\n"
                 "replaced in place\r\n"
                 "-------------------------------7cf87224d2020a\r\n"
                 "Content-Disposition: form-data; name=\"text\"\r\n"
                 "\r\n"
                 "gr\xc3\xbc\xc3\x9f"
                 "e\r\n"
                 "-------------------------------7cf87224d2020a\r\n"
                 "Content-Disposition: form-data; name=\"file\"; filename=\"b\xc3\xa4r.jpg\"\r\n"
                 "Content-Transfer-Encoding: binary\r\n"
                 "\r\n") +
      QByteArray("\x00\x01\xff\r\n", 5) +
      QByteArray("\r\n"
                 "-------------------------------7cf87224d2020a\r\n"
                 "Content-Disposition: form-data; name=\"raw\"; filename=\"\"\r\n"
                 "Content-Transfer-Encoding: binary\r\n"
                 "\r\n"
                 "xyz\r\n"
                 "-------------------------------7cf87224d2020a--\r\n");
  QCOMPARE(raw_.lastBody(), expected);
  QVERIFY(raw_.lastHead().startsWith("POST /form HTTP/1.1\r\n"));
  QVERIFY(raw_.lastHead().contains(
      "\r\nContent-Type: multipart/form-data; boundary=-----------------------------7cf87224d2020a\r\n"));
  // Executing in multipart mode leaves the method set to POST, although it was never set by hand.
  QCOMPARE(client.RequestMethod, HTTPrm_Post);
  QCOMPARE(client.ResponseText(), QStringLiteral("ok"));

  // The variables stay and go out again with the next request.
  client.ExecuteUrl(raw_.url(QStringLiteral("/form")));
  QCOMPARE(raw_.lastBody(), expected);
}

void TestWinHttpX::binaryVariableNeedsMultipartMode()
{
  TWinHttpX client;
  try {
    client.AddMultipartVarBin(QStringLiteral("f"), QStringLiteral("a.bin"), QByteArray("1"));
    QFAIL("no exception");
  } catch (const EWinHttpClientException &e) {
    QCOMPARE(e.message(), QStringLiteral("TWinHttpX not in multipart mode"));
  }
  // A rejected binary variable is not kept.
  QVERIFY(client.BinaryVariables.isEmpty());
}

void TestWinHttpX::urlEncodedBody()
{
  TWinHttpX client;
  client.RequestMethod = HTTPrm_Post;
  client.AddVariable(QStringLiteral("q"), QStringLiteral("a b&c=d"));
  client.AddVariable(QStringLiteral("n"), QStringLiteral("\u00fc/"));
  client.RequestHeader.SetHeader(QStringLiteral("Content-Length"), QStringLiteral("999"));
  client.ExecuteUrl(server_.url(QStringLiteral("/echo")));
  // Spaces become %20, not '+'; reserved characters are escaped; and ü is sent as its two UTF-8
  // bytes.
  QCOMPARE(QByteArray::fromStdString(seen_.body), QByteArray("q=a%20b%26c%3Dd&n=%C3%BC%2F"));
  QCOMPARE(seen_.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
  QCOMPARE(seen_.header("Content-Length"), QByteArray("27")); // counted, never the stale value
  // Only the request on the wire carries the counted length. The header object keeps the value it
  // was given.
  QCOMPARE(client.RequestHeader.Header(QStringLiteral("Content-Length")), QStringLiteral("999"));
}

void TestWinHttpX::emptyPostCarriesOneBlank()
{
  TWinHttpX client;
  client.Post(server_.url(QStringLiteral("/echo")));
  // A POST with no variables sends a body of a single space, still typed as form data.
  QCOMPARE(QByteArray::fromStdString(seen_.body), QByteArray(" "));
  QCOMPARE(seen_.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestWinHttpX::charsetDecoding_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("first");
  QTest::newRow("charset=utf-8") << "/utf8" << QStringLiteral("caf\u00e9");
  // Only the lowercase "utf-8" form is recognised. Here the page falls back to Latin-1, so each
  // UTF-8 byte becomes its own character.
  QTest::newRow("charset=UTF-8 is not matched") << "/UTF8" << QString::fromLatin1("caf\xc3\xa9");
  QTest::newRow("no charset") << "/latin" << QString::fromLatin1("caf\xc3\xa9");
  QTest::newRow("charset=utf-16") << "/utf16" << QStringLiteral("caf\u00e9");
}

void TestWinHttpX::charsetDecoding()
{
  QFETCH(QString, path);
  QFETCH(QString, first);
  TWinHttpX client;
  client.Get(server_.url(path));
  // ResultSl holds the lines without the final empty one, and ResponseText joins them with CRLF
  // and no final break.
  QCOMPARE(client.ResultSl, QStringList({first, QStringLiteral("second line")}));
  QCOMPARE(client.ResponseText(), first + QStringLiteral("\r\nsecond line"));
}

void TestWinHttpX::gzipBySignature_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("unpacked");
  QTest::newRow("bare header") << "/gzip-bare" << true;
  QTest::newRow("header with a time stamp") << "/gzip-stamped" << false;
}

void TestWinHttpX::gzipBySignature()
{
  QFETCH(QString, path);
  QFETCH(bool, unpacked);
  TWinHttpX client;
  client.Get(server_.url(path));
  if (unpacked)
    QCOMPARE(client.ResultSl.value(0), QStringLiteral("caf\u00e9"));
  else
    QVERIFY(client.ResponseText().startsWith(QChar(0x1f)) && !client.ResponseText().contains(u"caf"));
  QVERIFY(client.ResultMs.startsWith("\x1f\x8b")); // the raw reply
}

void TestWinHttpX::errorStatusIsNoFailure()
{
  TWinHttpX client;
  client.Get(server_.url(QStringLiteral("/missing")));
  // A 404 raises no exception. The status and reason phrase go into errorCode and errorMessage,
  // and the body is still read.
  QCOMPARE(client.errorCode, 404);
  QCOMPARE(client.errorMessage, QStringLiteral("Not Found"));
  QCOMPARE(client.ResultSl, QStringList{"<html>not here</html>"});
  QCOMPARE(client.WorkingStatus, 0);

  // The next successful request clears both error fields again.
  client.Get(server_.url(QStringLiteral("/utf8")));
  QCOMPARE(client.errorCode, 0);
  QVERIFY(client.errorMessage.isEmpty());
}

void TestWinHttpX::redirects_data()
{
  QTest::addColumn<bool>("follow");
  QTest::newRow("followed") << true;
  QTest::newRow("no auto redirect") << false;
}

void TestWinHttpX::redirects()
{
  QFETCH(bool, follow);
  TWinHttpX client;
  if (!follow)
    client.InternetOptions << wHttpIo_No_auto_redirect;
  QStringList reported;
  client.OnRedirect = [&](TWinHttpX &, const QString &newUrl) { reported << newUrl; };
  QList<quint32> statuses;
  client.OnStatusChange = [&](TWinHttpX &, quint32 status, const QByteArray &, quint32) {
    statuses << status;
  };
  client.Get(server_.url(QStringLiteral("/redirect")));
  // HEADERS_AVAILABLE is reported once whether or not the redirect is followed, and
  // SENDING_REQUEST always comes first.
  QCOMPARE(statuses.count(wHttpSt_REDIRECT), follow ? 1 : 0);
  QCOMPARE(statuses.count(wHttpSt_HEADERS_AVAILABLE), 1);
  QCOMPARE(statuses.first(), quint32(wHttpSt_SENDING_REQUEST));
  if (follow) {
    // OnRedirect receives the absolute address resolved from the relative Location.
    QCOMPARE(reported, QStringList{server_.url(QStringLiteral("/utf8"))});
    QCOMPARE(client.errorCode, 0);
    QCOMPARE(client.ResultSl.value(0), QStringLiteral("caf\u00e9"));
  } else {
    QVERIFY(reported.isEmpty());
    // When the redirect is not followed, its 302 status and Location header are left on the
    // client.
    QCOMPARE(client.errorCode, 302);
    QCOMPARE(client.aResponseContentHeader.Header(QStringLiteral("Location")), QStringLiteral("/utf8"));
  }
}

void TestWinHttpX::receiveTimeout()
{
  TWinHttpX client;
  client.ReceiveTimeout = 300;
  // Timeout() reads back the ReceiveTimeout that was set.
  QCOMPARE(client.Timeout(), 300);
  const QString url = server_.url(QStringLiteral("/hang"));
  try {
    client.Get(url);
    QFAIL("no exception");
  } catch (const EWinHttpClientException &e) {
    // The time-out message ends with " - URL:" followed by the address that was requested.
    QVERIFY2(e.message().endsWith(QStringLiteral(" - URL:") + url), qPrintable(e.message()));
  }
  QCOMPARE(client.WorkingStatus, 0);
  // After a time-out the connection is dropped and the busy status is cleared.
  QVERIFY(!client.Connected());
}

void TestWinHttpX::proxySettings_data()
{
  QTest::addColumn<int>("accessType");
  QTest::addColumn<bool>("named");
  QTest::addColumn<bool>("environment");
  QTest::addColumn<bool>("viaProxy");
  QTest::newRow("named proxy") << int(wHttpAt_NAMED_PROXY) << true << false << true;
  QTest::newRow("named, bypassed") << int(wHttpAt_NAMED_PROXY) << true << false << false;
  QTest::newRow("default proxy from the environment") << int(wHttpAt_DEFAULT_PROXY) << false << true << true;
  QTest::newRow("no proxy ignores the environment") << int(wHttpAt_NO_PROXY) << false << true << false;
}

void TestWinHttpX::proxySettings()
{
  QFETCH(int, accessType);
  QFETCH(bool, named);
  QFETCH(bool, environment);
  QFETCH(bool, viaProxy);
  const QByteArray oldProxy = qgetenv("http_proxy");
  const QByteArray oldNoProxy = qgetenv("no_proxy");
  const QByteArray oldNoProxyUpper = qgetenv("NO_PROXY");
  qunsetenv("no_proxy");
  qunsetenv("NO_PROXY");
  if (environment)
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy_.port()).toLatin1());
  else
    qunsetenv("http_proxy");

  TWinHttpX client;
  client.SetAccessType(TWinHttpAccessType(accessType));
  if (named) {
    TWinHTTPClientProxyParams params;
    params.ProxyServer = QStringLiteral("127.0.0.1");
    params.ProxyPort = proxy_.port();
    // The first row still expects the proxy, so "<local>" does not bypass 127.0.0.1. The bypassed
    // row lists the address itself.
    params.ProxyBypass =
        viaProxy ? QStringLiteral("<local>;example.org") : QStringLiteral("example.org;127.0.0.1");
    params.ProxyUserName = QStringLiteral("user");
    params.ProxyPassword = QStringLiteral("secret");
    client.SetProxyParams(params);
  }
  const int before = proxySeen_.count;
  const QString url = server_.url(QStringLiteral("/utf8"));
  client.Get(url);

  // The environment is restored before any check, because a failing QCOMPARE returns from the
  // function at once.
  qputenv("http_proxy", oldProxy);
  qputenv("no_proxy", oldNoProxy);
  qputenv("NO_PROXY", oldNoProxyUpper);
  if (viaProxy) {
    QCOMPARE(client.ResponseText(), QStringLiteral("via proxy"));
    QCOMPARE(proxySeen_.count, before + 1);
    QCOMPARE(QString::fromStdString(proxySeen_.target), url);
    if (named)
      QCOMPARE(proxySeen_.header("Proxy-Authorization"),
               QByteArray("Basic ") + QByteArray("user:secret").toBase64());
  } else {
    QCOMPARE(client.ResultSl.value(0), QStringLiteral("caf\u00e9"));
    QCOMPARE(proxySeen_.count, before);
  }
}

void TestWinHttpX::requestHeadersAsSet()
{
  TWinHttpX client;
  client.RequestHeader.SetHeader(QStringLiteral("Referer"), QStringLiteral("http://example.org/from"));
  // A value made only of spaces counts as blank, and the header is left out.
  client.RequestHeader.SetHeader(QStringLiteral("Accept-Language"), QStringLiteral("  "));
  // Custom headers are written as "Name=value". The entry whose value holds a CRLF is sent neither
  // as itself nor as an injected second header.
  client.RequestHeader.CustomHeaders << QStringLiteral("X-Test=one")
                                     << QStringLiteral("X-Evil=a\r\nX-Injected: 1")
                                     << QStringLiteral("=nameless");
  client.RequestHeader.Cookies << QStringLiteral("a=1") << QStringLiteral("b=2");
  client.ProtocolVersion = HTTPpv_1_0;
  client.Get(server_.url(QStringLiteral("/echo")));

  // Without an explicit User-Agent, the default from DefaultUserAgent is sent.
  QCOMPARE(seen_.header("User-Agent"), TWinHTTPRequestHeader::DefaultUserAgent().toLatin1());
  QVERIFY(seen_.header("User-Agent")
              .startsWith("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0;"));
  QCOMPARE(seen_.header("Referer"), QByteArray("http://example.org/from"));
  QCOMPARE(seen_.header("X-Test"), QByteArray("one"));
  QCOMPARE(seen_.header("Cookie"), QByteArray("a=1; b=2"));
  QVERIFY(!seen_.has("X-Evil"));
  QVERIFY(!seen_.has("X-Injected"));
  QVERIFY(!seen_.has("Accept"));          // only what the header object holds
  QVERIFY(!seen_.has("Accept-Language")); // blank values are left out
  QCOMPARE(QByteArray::fromStdString(seen_.version), QByteArray("HTTP/1.0"));
  QCOMPARE(QByteArray::fromStdString(seen_.method), QByteArray("GET"));
  QVERIFY(seen_.body.empty());
}

void TestWinHttpX::sessionSettingsCloseTheConnection()
{
  TWinHttpX client;
  client.Get(server_.url(QStringLiteral("/utf8")));
  QVERIFY(client.Connected());
  client.Get(server_.url(QStringLiteral("/latin"))); // same host and port: kept
  QVERIFY(client.Connected());
  // Changing Referer keeps the connection open, but changing User-Agent closes it.
  client.RequestHeader.SetHeader(QStringLiteral("Referer"), QStringLiteral("http://example.org/"));
  QVERIFY(client.Connected());
  client.RequestHeader.SetHeader(QStringLiteral("User-Agent"), QStringLiteral("Other/1.0"));
  QVERIFY(!client.Connected());

  client.Get(server_.url(QStringLiteral("/echo")));
  QCOMPARE(seen_.header("User-Agent"), QByteArray("Other/1.0"));
  // Replacing the whole header object also closes the connection and restores the default
  // User-Agent.
  client.SetRequestHeader(TWinHTTPRequestHeader());
  QVERIFY(!client.Connected());
  client.Get(server_.url(QStringLiteral("/echo")));
  QCOMPARE(seen_.header("User-Agent"), TWinHTTPRequestHeader::DefaultUserAgent().toLatin1());
  client.RequestHeader.SetHeader(TWinHTTPRequestHeader::kUserAgent, QStringLiteral("Again/2"));
  QVERIFY(!client.Connected()); // the hook survived the replacement

  client.Get(server_.url(QStringLiteral("/utf8")));
  // A different port replaces the connection. The proxy server also answers plain requests, which
  // is why the reply reads "via proxy".
  client.Get(proxy_.url(QStringLiteral("/elsewhere"))); // another port
  QCOMPARE(client.ResponseText(), QStringLiteral("via proxy"));
  // Setting the user name closes the connection as well.
  client.SetUserName(QStringLiteral("someone"));
  QVERIFY(!client.Connected());
}

void TestWinHttpX::replyHeadersParsed()
{
  TWinHttpX client;
  client.Get(server_.url(QStringLiteral("/headers")));
  const TWinHTTPResponseHeader &h = client.aResponseContentHeader;
  QCOMPARE(h.StatusCode, 200);
  QCOMPARE(h.HttpProtocolVersion, QStringLiteral("HTTP/1.1"));
  QCOMPARE(h.ReasonPhrase, QStringLiteral("OK"));
  // Set-Cookie values are collected into Cookies in the order they arrived.
  QCOMPARE(h.Cookies, QStringList({"a=1; Path=/", "b=2; Path=/"}));
  // Header lookup ignores case, so "content-type" finds Content-Type.
  QCOMPARE(h.Header(QStringLiteral("content-type")), QStringLiteral("text/plain; charset=utf-8"));
  QCOMPARE(h.Header(QStringLiteral("Server")), QStringLiteral("local"));
  // Headers without a field of their own are kept in CustomHeaders as "Name=value".
  QVERIFY(h.CustomHeaders.contains(QStringLiteral("X-Thing=1")));
  QVERIFY(h.RawHeaderText.startsWith(u"HTTP/1.1 200 OK\r\n"));
}

void TestWinHttpX::uploadAndDownloadProgress()
{
  TWinHttpX client;
  client.SetUploadBufferSize(1000);
  client.SetUploadBufferSize(-5); // ignored
  // The negative size is ignored and the earlier 1000 stays.
  QCOMPARE(client.UploadBufferSize(), 1000);
  client.MultipartPost = true;
  client.AddMultipartVar(QStringLiteral("big"), QString(4500, u'x'));
  QList<QPair<qint64, qint64>> sent;
  client.OnUploadProgress = [&](TWinHttpX &, qint64 done, qint64 total) { sent << qMakePair(done, total); };
  client.ExecuteUrl(raw_.url(QStringLiteral("/upload")));
  const qint64 total = qint64(raw_.lastBody().size());
  QVERIFY(total > 4500);
  // One callback fires per buffer of 1000 bytes. For example, a body of 4650 bytes gives
  // (4650+999)/1000 = 5 calls, reporting 1000, 2000, 3000, 4000 and then 4650, each with the
  // total.
  QCOMPARE(sent.size(), int((total + 999) / 1000));
  for (int i = 0; i < sent.size(); ++i)
    QCOMPARE(sent[i], qMakePair(qMin(qint64(i + 1) * 1000, total), total));

  QList<QPair<qint64, qint64>> read;
  client.MultipartPost = false; // it would force a POST
  client.OnDownloadProgress = [&](TWinHttpX &, qint64 done, qint64 total) { read << qMakePair(done, total); };
  client.Get(server_.url(QStringLiteral("/big")));
  QVERIFY(read.size() >= 2);
  // The last download callback reports the full 200000 bytes against a known total of 200000.
  QCOMPARE(read.last(), qMakePair(qint64(200000), qint64(200000)));
  QCOMPARE(client.ContentSize, qint64(200000));
  QCOMPARE(client.ResultMs.size(), 200000);
}

void TestWinHttpX::softCancelKeepsWhatArrived()
{
  TWinHttpX client;
  // Setting SoftCanceled in the first progress callback stops the download with no exception. The
  // bytes already received stay in ResponseStream, and the status returns to 0.
  client.OnDownloadProgress = [](TWinHttpX &self, qint64, qint64) { self.SoftCanceled = true; };
  client.Get(server_.url(QStringLiteral("/big")));
  QVERIFY(client.ResponseStream.size() > 0);
  QVERIFY(client.ResponseStream.size() < 200000);
  QCOMPARE(client.WorkingStatus, 0);
}

QTEST_GUILESS_MAIN(TestWinHttpX)
#include "test_win_http_x.moc"
