// Faults on demand: each misbehaviour reaches the client as promised and ends when cleared.

#include "demo_http.h"
#include "demo_site.h"

#include <QtTest>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace pictavo;
using namespace pictavo::test;

namespace {

// Window bits 15 + 16 make zlib accept only a gzip wrapper. The result is empty unless the stream
// reaches its end, so cut-off or non-gzip input gives an empty array.
QByteArray gunzip(const QByteArray &data)
{
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK)
    return {};
  QByteArray out;
  char buffer[16384];
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  int rc = Z_OK;
  // inflate keeps returning Z_OK while it makes progress and stops at Z_STREAM_END or an error,
  // such as Z_BUF_ERROR when input runs out.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef *>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // Appends only the bytes produced by this round.
    out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : QByteArray();
}

// Every fault test uses this one picture and its large size.
const DemoPicture &picture() { return demoCatalogue().pictures[1]; }
QString farm() { return QStringLiteral("farm%1.static.photos.localhost").arg(picture().farm); }
QString largePath() { return demoPicturePath(picture(), QStringLiteral("b")); }

// The whole reply to a GET, head and body, as it came off the wire (the connection is closed after).
QByteArray rawGet(quint16 port, const QString &host, const QString &path)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray reply;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
    // Connection: close makes the server end the connection after the reply, which is what ends
    // the recv loop below.
    const QByteArray request = QStringLiteral("GET %1 HTTP/1.1\r\nHost: %2:%3\r\nConnection: close\r\n\r\n")
                                   .arg(path, host)
                                   .arg(port)
                                   .toLatin1();
    // A short send is not retried; the reply then stays empty and the test's checks fail.
    if (::send(fd, request.constData(), size_t(request.size()), 0) == request.size()) {
      char buffer[65536];
      // Reads until the peer closes (0) or an error (-1).
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, n);
    }
  }
  if (fd >= 0)
    ::close(fd);
  return reply;
}

} // namespace

class TestDemoSiteFaults : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void failsTimesThenSucceeds();
  void slowBody_data();
  void slowBody();
  void slowBodyCancelledByClient();
  void stopEndsSlowBody();
  void wrongContentLength();
  void noContentLength();
  void notFoundAndCleared();
  void redirect();
  void gzipWithoutEncoding();
  void gzipBomb_data();
  void gzipBomb();
  void endlessBody();
  void hugeHeaders();
  void webPageInsteadOfPicture();

private:
  DemoSite site;
  QByteArray normal;  // the large picture as it is served without faults
};

void TestDemoSiteFaults::initTestCase()
{
  QVERIFY(site.start());
  // The clean body serves as the reference; its size ensures the slow faults split it into several
  // pieces.
  normal = demoGet(site.port(), farm(), largePath()).body;
  QVERIFY(normal.size() > 20000);
}

void TestDemoSiteFaults::cleanupTestCase() { site.stop(); }
// Clearing after every test keeps one test's fault from reaching the next.
void TestDemoSiteFaults::cleanup() { site.clearFaults(); }

void TestDemoSiteFaults::failsTimesThenSucceeds()
{
  const int before = site.hits(largePath());
  // The first two requests answer 500, and later ones are served normally.
  site.setFault(largePath(), DemoFault::failTimes(2));
  QCOMPARE(demoGet(site.port(), farm(), largePath()).status, 500);
  QCOMPARE(demoGet(site.port(), farm(), largePath()).status, 500);
  const Fetched third = demoGet(site.port(), farm(), largePath());
  QCOMPARE(third.status, 200);
  QCOMPARE(third.body, normal);
  QCOMPARE(demoGet(site.port(), farm(), largePath()).status, 200);
  // Hits count failed and successful requests alike: two failures plus two successes make 4.
  QCOMPARE(site.hits(largePath()), before + 4);
  // Other sizes of the same picture are other paths and never failed.
  site.setFault(largePath(), DemoFault::failTimes(1, 500));
  QCOMPARE(demoGet(site.port(), farm(), demoPicturePath(picture(), QString())).status, 200);
  QCOMPARE(demoGet(site.port(), farm(), largePath()).status, 500);
}

void TestDemoSiteFaults::slowBody_data()
{
  QTest::addColumn<bool>("chunked");
  QTest::newRow("with Content-Length") << false;
  QTest::newRow("chunked") << true;
}

void TestDemoSiteFaults::slowBody()
{
  QFETCH(bool, chunked);
  site.setFault(largePath(), DemoFault::slow(8192, 5, chunked));
  const Fetched f = demoGet(site.port(), farm(), largePath());
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  QCOMPARE(f.body, normal);
  // At least three callback calls show the body did not come in one read.
  QVERIFY2(f.pieces >= 3, qPrintable(QString::number(f.pieces)));
  if (chunked) {
    QCOMPARE(f.header("Transfer-Encoding"), QByteArray("chunked"));
    QVERIFY(!f.hasHeader("Content-Length"));
  } else {
    // Without chunking the declared length equals the real body size.
    QCOMPARE(f.header("Content-Length").toLongLong(), normal.size());
  }
}

void TestDemoSiteFaults::slowBodyCancelledByClient()
{
  site.setFault(largePath(), DemoFault::slow(1024, 10));
  httplib::Client cli("127.0.0.1", site.port());
  QByteArray got;
  auto res = cli.Get(largePath().toStdString(), hostHeaders(farm(), site.port(), {}),
                     [&](const char *data, size_t n) {
                       got.append(data, qsizetype(n));
                       // Returning false once 3000 bytes have arrived cancels the transfer, which
                       // httplib reports as Error::Canceled.
                       return got.size() < 3000;
                     });
  QVERIFY(!res);
  QCOMPARE(res.error(), httplib::Error::Canceled);
  QVERIFY(got.size() < normal.size());
  // After the cancel, the site still serves the whole picture once the fault is gone.
  site.clearFaults();
  QCOMPARE(demoGet(site.port(), farm(), largePath()).body, normal);
}

void TestDemoSiteFaults::stopEndsSlowBody()
{
  // A separate site is used so that stopping it leaves the shared site running.
  DemoSite other;
  QVERIFY(other.start());
  other.setFault(largePath(), DemoFault::slow(100, 60000));
  std::atomic<bool> done{false};
  Fetched f;
  std::thread client([&] {
    f = demoGet(other.port(), farm(), largePath());
    done = true;
  });
  // The server must have the request in hand before stop() is called; otherwise stop would not be
  // tested against a body in progress.
  QTRY_COMPARE_WITH_TIMEOUT(other.hits(largePath()), 1, 10000);
  other.stop();  // must not wait out the minute-long pauses
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
  client.join();
  QVERIFY(!f.ok);
  QVERIFY(f.body.size() < normal.size());
}

void TestDemoSiteFaults::wrongContentLength()
{
  site.setFault(largePath(), DemoFault::wrongLength(1000));
  const Fetched f = demoGet(site.port(), farm(), largePath());
  QVERIFY(!f.ok);  // the connection closes before the promised length
  QCOMPARE(f.header("Content-Length").toLongLong(), normal.size() + 1000);
  // The body that did arrive is complete, and the inflated Content-Length was still seen through
  // the response callback.
  QCOMPARE(f.body, normal);
}

void TestDemoSiteFaults::noContentLength()
{
  site.setFault(largePath(), DemoFault::noLength());
  const Fetched f = demoGet(site.port(), farm(), largePath());
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  // With neither header, the body ends only when the connection closes.
  QVERIFY(!f.hasHeader("Content-Length"));
  QVERIFY(!f.hasHeader("Transfer-Encoding"));
  QCOMPARE(f.body, normal);
}

void TestDemoSiteFaults::notFoundAndCleared()
{
  const QString page = QStringLiteral("/photos/%1/").arg(picture().account);
  site.setFault(page, DemoFault::notFound());
  QCOMPARE(demoPage(site.port(), page).status, 404);
  // The fault matches its exact path only; deeper paths are unaffected.
  QCOMPARE(demoPage(site.port(), page + QStringLiteral("page2/")).status, 200);
  site.clearFault(page);
  QCOMPARE(demoPage(site.port(), page).status, 200);
}

void TestDemoSiteFaults::redirect()
{
  const QString target = site.pictureUrl(picture(), QStringLiteral("b"));
  site.setFault(QStringLiteral("/moved.jpg"), DemoFault::redirect(target));
  // demoGet does not follow redirects, so the 302 itself is seen.
  const Fetched f = demoGet(site.port(), farm(), QStringLiteral("/moved.jpg"));
  QCOMPARE(f.status, 302);
  QCOMPARE(f.header("Location"), target.toUtf8());
}

void TestDemoSiteFaults::gzipWithoutEncoding()
{
  const QString page = QStringLiteral("/photos/%1/page2/").arg(picture().account);
  const QByteArray plain = demoPage(site.port(), page).body;
  site.setFault(page, DemoFault::gzipUnlabelled());
  const Fetched f = demoPage(site.port(), page);
  QCOMPARE(f.status, 200);
  // The body starts with the gzip header bytes even though no encoding is declared.
  QVERIFY(f.body.startsWith("\x1f\x8b"));
  QVERIFY(!f.hasHeader("Content-Encoding"));
  QCOMPARE(f.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
  QCOMPARE(gunzip(f.body), plain);
}

void TestDemoSiteFaults::gzipBomb_data()
{
  QTest::addColumn<bool>("labelled");
  QTest::newRow("announced as gzip") << true;
  QTest::newRow("bare bytes") << false;
}

void TestDemoSiteFaults::gzipBomb()
{
  QFETCH(bool, labelled);
  // 4 MiB of zero bytes once unpacked.
  constexpr qint64 unpacked = 4 * 1024 * 1024;
  site.setFault(largePath(), DemoFault::gzipBomb(unpacked, labelled));
  // The client unpacks what is announced; bare bytes arrive as sent.
  const Fetched f = demoGet(site.port(), farm(), largePath());
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  QCOMPARE(f.hasHeader("Content-Encoding"), labelled);
  const QByteArray zeros(unpacked, '\0');
  if (labelled) {
    QCOMPARE(f.body, zeros);
  } else {
    QVERIFY(f.body.startsWith(QByteArray("\x1f\x8b\x08\0\0\0\0\0", 8)));
    // The packed size must be under 1% of the unpacked size: under 41943 bytes for 4 MiB.
    QVERIFY2(f.body.size() < unpacked / 100, qPrintable(QString::number(f.body.size())));
    QCOMPARE(gunzip(f.body), zeros);
  }
}

void TestDemoSiteFaults::endlessBody()
{
  site.setFault(largePath(), DemoFault::endless());
  httplib::Client cli("127.0.0.1", site.port());
  // The picture plus 3 MiB, well past anything a correct reply would send.
  const qint64 enough = normal.size() + 3 * 1024 * 1024;
  QByteArray got;
  auto res = cli.Get(largePath().toStdString(), hostHeaders(farm(), site.port(), {}),
                     [&](const char *data, size_t n) {
                       got.append(data, qsizetype(n));
                       return got.size() < enough;
                     });
  // The server never ends the body itself.
  QVERIFY(!res); // only the client ends it
  QVERIFY(got.size() >= enough);
  QCOMPARE(got.left(normal.size()), normal);
  // Everything after the picture's bytes is zero bytes.
  QVERIFY(got.mid(normal.size()).count('\0') == got.size() - normal.size());
}

void TestDemoSiteFaults::hugeHeaders()
{
  site.setFault(largePath(), DemoFault::hugeHeaders(100 * 1024));
  // Clients refuse a head this large; the raw bytes tell what was sent.
  const QByteArray reply = rawGet(site.port(), farm(), largePath());
  const qsizetype headEnd = reply.indexOf("\r\n\r\n");
  QVERIFY(reply.startsWith("HTTP/1.1 200"));
  // A head larger than 100 KiB before the blank line.
  QVERIFY2(headEnd > 100 * 1024, qPrintable(QString::number(headEnd)));
  // The body after the blank line is still the full picture.
  QCOMPARE(reply.mid(headEnd + 4), normal);
}

void TestDemoSiteFaults::webPageInsteadOfPicture()
{
  // An HTML page is sent with the content type given here.
  site.setFault(largePath(), DemoFault::webPage("image/jpeg"));
  const Fetched f = demoGet(site.port(), farm(), largePath());
  QCOMPARE(f.status, 200);
  QCOMPARE(f.header("Content-Type"), QByteArray("image/jpeg"));
  QVERIFY(f.body.startsWith("<!DOCTYPE html>"));
}

QTEST_GUILESS_MAIN(TestDemoSiteFaults)
#include "test_demo_site_faults.moc"
