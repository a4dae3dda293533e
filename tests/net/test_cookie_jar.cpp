// The cookie jar both HTTP components share: cookies a reply sets go out with the next request of
// either component, cookies another thread puts in go out too, and the jar keeps on disk.

#include "local_server.h"
#include "net/cookie_jar.h"
#include "net/ie_http.h"
#include "net/win_http_x.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace pictavo;
using pictavo::testing::LocalServer;

namespace {

JarCookie cookie(const QString &name, const QString &value, qint64 expires = 0)
{
  JarCookie c;
  c.domain = QStringLiteral("127.0.0.1");
  c.name = name;
  c.value = value;
  c.expires = expires;
  return c;
}

// An expiry one year ahead in seconds since the epoch, for example now + 31,536,000, so the cookie
// is neither expired nor dropped when the jar is saved or loaded.
qint64 nextYear()
{
  return QDateTime::currentSecsSinceEpoch() + 365 * 24 * 3600;
}

} // namespace

class TestCookieJar : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void replyCookieGoesOutNext_data();
  void replyCookieGoesOutNext();
  void cookiesFromAnotherThread();
  void noCookiesOption();
  void keptOnDiskForTheOwnerOnly();
  void removeAndReject();
  void fileLinesLoadAsSetCookieStoresThem_data();
  void fileLinesLoadAsSetCookieStoresThem();

private:
  // Requests /whoami, which echoes the request's Cookie header back as the body, through the
  // component that viaWinHttp chooses, sharing the given jar. The result is exactly the cookie
  // string that was sent, and it is empty when none went out. TIEHttp's raw body is read as
  // Latin-1.
  QString sentCookie(bool viaWinHttp, const CookieJarPtr &jar);
  LocalServer server_;
};

void TestCookieJar::initTestCase()
{
  // The reply sets a session cookie that carries Path and HttpOnly attributes. The tests expect
  // only name=value to be sent back, and the HttpOnly flag to be kept in the jar.
  server_.http.Get("/signin", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("Set-Cookie", "session=s3cr3t; Path=/; HttpOnly");
    res.set_content("signed in", "text/plain");
  });
  server_.http.Get("/whoami", [](const httplib::Request &req, httplib::Response &res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });
  QVERIFY(server_.start());
}

void TestCookieJar::cleanupTestCase()
{
  server_.stop();
}

QString TestCookieJar::sentCookie(bool viaWinHttp, const CookieJarPtr &jar)
{
  const QString url = server_.url(QStringLiteral("/whoami"));
  if (viaWinHttp) {
    TWinHttpX client(jar);
    client.Get(url);
    return client.ResponseText();
  }
  TIEHttp ie(jar);
  ie.ExecuteUrl(url);
  return QString::fromLatin1(ie.ResultMs);
}

// Each row names which component receives the Set-Cookie reply and which one sends the next
// request, so a cookie has to cross from one component to the other through the shared jar.
void TestCookieJar::replyCookieGoesOutNext_data()
{
  QTest::addColumn<bool>("setByWinHttp");
  QTest::addColumn<bool>("sentByWinHttp");
  QTest::newRow("TIEHttp to TIEHttp") << false << false;
  QTest::newRow("TIEHttp to TWinHttpX") << false << true;
  QTest::newRow("TWinHttpX to TIEHttp") << true << false;
}

void TestCookieJar::replyCookieGoesOutNext()
{
  QFETCH(bool, setByWinHttp);
  QFETCH(bool, sentByWinHttp);
  auto jar = std::make_shared<CookieJar>();
  // A fresh jar sends nothing, so the later comparison can pass only through the cookie that
  // /signin set.
  QVERIFY(sentCookie(sentByWinHttp, jar).isEmpty());
  if (setByWinHttp) {
    TWinHttpX client(jar);
    client.Get(server_.url(QStringLiteral("/signin")));
  } else {
    TIEHttp ie(jar);
    ie.ExecuteUrl(server_.url(QStringLiteral("/signin")));
  }
  // Only name=value goes out. The Path and HttpOnly attributes stay in the jar.
  QCOMPARE(sentCookie(sentByWinHttp, jar), QStringLiteral("session=s3cr3t"));
  const QList<JarCookie> all = jar->cookies();
  QCOMPARE(all.size(), 1);
  QVERIFY(all[0].httpOnly);
  // The reply gave no Domain attribute, so the jar records the host the request went to.
  QCOMPARE(all[0].domain, QStringLiteral("127.0.0.1"));

  // A jar of its own sees nothing of it.
  QVERIFY(sentCookie(sentByWinHttp, std::make_shared<CookieJar>()).isEmpty());
}

void TestCookieJar::cookiesFromAnotherThread()
{
  auto jar = std::make_shared<CookieJar>();
  TIEHttp ie(jar);
  // The browser's store feeds the jar from its own thread while transfers run on this one.
  std::atomic<bool> done{false};
  // The 300 cookies use only seven names, n0 to n6, so each name is overwritten about 43 times
  // while requests read the jar concurrently.
  std::thread browser([&] {
    for (int i = 0; i < 300; ++i)
      jar->setCookie(cookie(QStringLiteral("n%1").arg(i % 7), QString::number(i)));
    jar->setCookie(cookie(QStringLiteral("token"), QStringLiteral("fed")));
    done = true;
  });
  // Requests keep running on this thread for as long as the writer thread is still setting
  // cookies.
  while (!done)
    ie.ExecuteUrl(server_.url(QStringLiteral("/whoami")));
  browser.join();
  ie.ExecuteUrl(server_.url(QStringLiteral("/whoami")));
  const QStringList sent = QString::fromLatin1(ie.ResultMs).split(QStringLiteral("; "));
  QVERIFY2(sent.contains(QStringLiteral("token=fed")), qPrintable(sent.join(u',')));
  // 8 = the seven names n0..n6 plus token. A second setCookie with the same name replaces the
  // first cookie and adds nothing.
  QCOMPARE(sent.size(), 8);
}

void TestCookieJar::noCookiesOption()
{
  auto jar = std::make_shared<CookieJar>();
  jar->setCookie(cookie(QStringLiteral("token"), QStringLiteral("fed")));
  TWinHttpX client(jar);
  // With this option the client neither sends the jar's cookies nor stores the ones a reply sets.
  client.InternetOptions << wHttpIo_No_cookies;
  client.Get(server_.url(QStringLiteral("/whoami")));
  QCOMPARE(client.ResponseText(), QString());
  client.Get(server_.url(QStringLiteral("/signin")));
  // Only token is left, because the session cookie from /signin was not stored.
  QCOMPARE(jar->cookies().size(), 1); // the reply's cookie was not stored

  // Removing the option brings sending back for the same client object.
  client.InternetOptions.remove(wHttpIo_No_cookies);
  client.Get(server_.url(QStringLiteral("/whoami")));
  QCOMPARE(client.ResponseText(), QStringLiteral("token=fed"));
}

void TestCookieJar::keptOnDiskForTheOwnerOnly()
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cookies.txt"));
  {
    CookieJar jar;
    JarCookie kept = cookie(QStringLiteral("kept"), QStringLiteral("v1"), nextYear());
    kept.domain = QStringLiteral(".example.org");
    kept.httpOnly = true;
    kept.secure = true;
    kept.path = QStringLiteral("/photos");
    jar.setCookie(kept);
    jar.setCookie(cookie(QStringLiteral("session"), QStringLiteral("gone at exit")));
    QVERIFY(jar.save(path));
  }
  // The file is readable and writable by its owner only, with no group or other bits set.
  QCOMPARE(QFile::permissions(path),
           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // This is the Netscape cookie file format. An HttpOnly cookie's line starts with "#HttpOnly_",
  // and the tab-separated fields are: domain, tail match (TRUE for a leading dot), path and
  // secure.
  QVERIFY(text.startsWith("# Netscape HTTP Cookie File\n"));
  QVERIFY(text.contains("#HttpOnly_.example.org\tTRUE\t/photos\tTRUE\t"));
  // The cookie with expiry 0 is not written.
  QVERIFY(!text.contains("gone at exit"));

  CookieJar again;
  QVERIFY(again.load(path));
  const QList<JarCookie> all = again.cookies();
  QCOMPARE(all.size(), 1);
  QCOMPARE(all[0].name, QStringLiteral("kept"));
  QCOMPARE(all[0].value, QStringLiteral("v1"));
  QCOMPARE(all[0].domain, QStringLiteral(".example.org"));
  QCOMPARE(all[0].path, QStringLiteral("/photos"));
  QVERIFY(all[0].httpOnly);
  QVERIFY(all[0].secure);
  // load reports failure when the file does not exist.
  QVERIFY(!again.load(dir.filePath(QStringLiteral("missing.txt"))));
}

void TestCookieJar::removeAndReject()
{
  auto jar = std::make_shared<CookieJar>();
  jar->setCookie(cookie(QStringLiteral("a"), QStringLiteral("1")));
  jar->setCookie(cookie(QStringLiteral("b"), QStringLiteral("2")));
  // Removal is keyed by domain, path and name. After it, only b is left to send.
  jar->removeCookie(QStringLiteral("127.0.0.1"), QStringLiteral("/"), QStringLiteral("a"));
  // A value that would break the file format into another line or field is refused.
  jar->setCookie(
      cookie(QStringLiteral("evil"), QStringLiteral("x\n127.0.0.1\tFALSE\t/\tFALSE\t0\tinjected\t1")));
  // The result is b=2 alone: a was removed and the cookie named evil was refused.
  QCOMPARE(sentCookie(false, jar), QStringLiteral("b=2"));
  jar->clear();
  QVERIFY(jar->cookies().isEmpty());
  // After clear, nothing is sent, here through the other component.
  QVERIFY(sentCookie(true, jar).isEmpty());
}

void TestCookieJar::fileLinesLoadAsSetCookieStoresThem_data()
{
  QTest::addColumn<QByteArray>("fields"); // domain, tail match, path, secure; then expiry, name, value
  QTest::addColumn<QByteArray>("nameValue");
  QTest::addColumn<bool>("loaded");
  // Rows with a path or value that is not UTF-8, or with a value ending in a blank, still load.
  // Rows with a control character, a domain starting with "..", a domain that libcurl would read
  // as a header, or a NUL in the domain are dropped.
  QTest::newRow("plain") << QByteArray("127.0.0.1\tFALSE\t/p\tFALSE") << QByteArray("id\tabc") << true;
  QTest::newRow("path not UTF-8") << QByteArray("127.0.0.1\tFALSE\t/p\xff\xfe\tFALSE")
                                  << QByteArray("id\tabc") << true;
  QTest::newRow("value ends in a blank")
      << QByteArray("127.0.0.1\tFALSE\t/\tFALSE") << QByteArray("id\tabc ") << true;
  QTest::newRow("value not UTF-8") << QByteArray("127.0.0.1\tFALSE\t/\tTRUE") << QByteArray("id\ta\xc3")
                                   << true;
  QTest::newRow("control character in the value")
      << QByteArray("127.0.0.1\tFALSE\t/\tFALSE") << QByteArray("id\ta\x01b") << false;
  QTest::newRow("domain begins with two dots")
      << QByteArray("..example.org\tTRUE\t/\tFALSE") << QByteArray("id\tabc") << false;
  QTest::newRow("domain libcurl takes for a header")
      << QByteArray("#HttpOnly_Set-Cookie:127.0.0.1\tFALSE\t/\tFALSE") << QByteArray("id\tabc") << false;
  QTest::newRow("NUL in the domain") << QByteArray("127.0") + '\0' + QByteArray(".0.1\tFALSE\t/\tFALSE")
                                     << QByteArray("id\tabc") << false;
}

void TestCookieJar::fileLinesLoadAsSetCookieStoresThem()
{
  QFETCH(QByteArray, fields);
  QFETCH(QByteArray, nameValue);
  QFETCH(bool, loaded);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cookies.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(fields + '\t' + QByteArray::number(nextYear()) + '\t' + nameValue + '\n');
  file.close();

  CookieJar jar;
  // load succeeds whenever the file can be read, even when its only line is rejected.
  QVERIFY(jar.load(path));
  const QList<JarCookie> all = jar.cookies();
  QCOMPARE(all.size(), loaded ? 1 : 0);
  if (!loaded)
    return;
  // The stored value equals the file's value decoded as UTF-8, so "abc " keeps its trailing blank.
  QCOMPARE(all[0].value, QString::fromUtf8(nameValue.mid(nameValue.indexOf('\t') + 1)));
  // Removed by the names it is listed under, as the browser's cookie store removes a cookie.
  jar.removeCookie(all[0].domain, all[0].path, all[0].name);
  // The jar empties only when the domain, path and name that cookies() reports match the stored
  // ones, including the path that is not UTF-8.
  QVERIFY(jar.cookies().isEmpty());
}

QTEST_GUILESS_MAIN(TestCookieJar)
#include "test_cookie_jar.moc"
