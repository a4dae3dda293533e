// What the navigation bar opens for a typed address, a search term and a favorite's caption.

#include "recognition/navigation_addresses.h"

#include <QtTest>

using namespace pictavo;

namespace {

// A site prefix with a port. Typed site paths and search addresses are built on it, and the
// domain-name row "port" shows that the port is dropped.
const QString kSite = QStringLiteral("http://www.photos.localhost:8080");

} // namespace

// For each pair Qt Test runs the _data slot first to fill its rows, then runs the test slot once
// per row.
class TestNavigationAddresses : public QObject {
  Q_OBJECT
private slots:
  void typedAddress_data();
  void typedAddress();
  void siteSearchAddress_data();
  void siteSearchAddress();
  void siteDomainName_data();
  void siteDomainName();
  void favoriteAddress_data();
  void favoriteAddress();
  void indexOfIgnoresCaseAndBlanks();
};

void TestNavigationAddresses::typedAddress_data()
{
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("address");
  QTest::newRow("host") << u"www.example.com"_qs << u"http://www.example.com"_qs;
  QTest::newRow("host and path") << u"www.example.com/a/b.html"_qs << u"http://www.example.com/a/b.html"_qs;
  QTest::newRow("host and port") << u"127.0.0.1:8080/photos/x/"_qs << u"http://127.0.0.1:8080/photos/x/"_qs;
  // Blanks at both ends are trimmed before the text is classified.
  QTest::newRow("blanks around") << u"  example.org  "_qs << u"http://example.org"_qs;
  QTest::newRow("site path") << u"/photos/x"_qs << kSite + u"/photos/x"_qs;
  QTest::newRow("site path without slash") << u"photos/x"_qs << kSite + u"/photos/x"_qs;
  // The only dot comes after the first slash, so this is not read as a host.
  QTest::newRow("dot after the first slash") << u"photos/a.b/c"_qs << kSite + u"/photos/a.b/c"_qs;
  QTest::newRow("dot in a rooted path") << u"/photos/x.jpg"_qs << kSite + u"/photos/x.jpg"_qs;
  QTest::newRow("https") << u"https://secure.example.com/x?a=1"_qs << u"https://secure.example.com/x?a=1"_qs;
  QTest::newRow("http any case") << u"HTTP://www.example.com/"_qs << u"HTTP://www.example.com/"_qs;
  QTest::newRow("other scheme") << u"ftp://files.example.com/"_qs << u"ftp://files.example.com/"_qs;
  QTest::newRow("about") << u"about:blank"_qs << u"about:blank"_qs;
  QTest::newRow("file") << u"file:///tmp/page.html"_qs << u"file:///tmp/page.html"_qs;
  // "http" at the start is no scheme without "://": this is a host.
  QTest::newRow("host starting with http") << u"httpbin.org/get"_qs << u"http://httpbin.org/get"_qs;
  // Without "://" and without a dot this is a site path, even though it starts with "http".
  QTest::newRow("word starting with http") << u"httpwords"_qs << kSite + u"/httpwords"_qs;
  // Text of blanks only opens nothing and gives an empty address.
  QTest::newRow("empty") << u"   "_qs << QString();
}

void TestNavigationAddresses::typedAddress()
{
  QFETCH(QString, typed);
  QFETCH(QString, address);
  QCOMPARE(TypedAddress(typed, kSite), address);
}

// The term is trimmed and percent-encoded as UTF-8, with a blank as "%20" and "&", "=" and "#"
// escaped, then put after "/search/?q=" with "&w=all" added. For example, "ß" becomes "%C3%9F".
void TestNavigationAddresses::siteSearchAddress_data()
{
  QTest::addColumn<QString>("term");
  QTest::addColumn<QString>("address");
  QTest::newRow("word") << u"boats"_qs << kSite + u"/search/?q=boats&w=all"_qs;
  QTest::newRow("trimmed, blank encoded")
      << u"  fishing boats "_qs << kSite + u"/search/?q=fishing%20boats&w=all"_qs;
  QTest::newRow("query characters encoded") << u"a&w=b#c"_qs << kSite + u"/search/?q=a%26w%3Db%23c&w=all"_qs;
  QTest::newRow("utf-8") << u"Straße"_qs << kSite + u"/search/?q=Stra%C3%9Fe&w=all"_qs;
  QTest::newRow("blanks only") << u" \t "_qs << QString();
}

void TestNavigationAddresses::siteSearchAddress()
{
  QFETCH(QString, term);
  QFETCH(QString, address);
  QCOMPARE(SiteSearchAddress(kSite, term), address);
  // The sign-in address depends only on the site, so it is checked again in every row.
  QCOMPARE(SignInAddress(kSite), kSite + u"/signin/"_qs);
}

void TestNavigationAddresses::siteDomainName_data()
{
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<QString>("domain");
  QTest::newRow("www") << u"http://www.flickr.com"_qs << u"flickr.com"_qs;
  QTest::newRow("port") << kSite << u"photos.localhost"_qs;
  QTest::newRow("no www") << u"http://127.0.0.1:4711"_qs << u"127.0.0.1"_qs;
}

void TestNavigationAddresses::siteDomainName()
{
  QFETCH(QString, prefix);
  QFETCH(QString, domain);
  QCOMPARE(SiteDomainName(prefix), domain);
}

// A caption may have notes after the address, separated by " - ". Only the text before the first
// such separator is used, trimmed, so a dash with no blanks around it stays part of the address.
void TestNavigationAddresses::favoriteAddress_data()
{
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("address");
  QTest::newRow("address") << u"http://a.example/x"_qs << u"http://a.example/x"_qs;
  QTest::newRow("note after it") << u"http://a.example/x - boats - at night"_qs << u"http://a.example/x"_qs;
  QTest::newRow("blanks") << u"  http://a.example/x  "_qs << u"http://a.example/x"_qs;
  QTest::newRow("dash without blanks stays") << u"http://a.example/x-y"_qs << u"http://a.example/x-y"_qs;
}

void TestNavigationAddresses::favoriteAddress()
{
  QFETCH(QString, caption);
  QFETCH(QString, address);
  QCOMPARE(FavoriteAddress(caption), address);
}

// Case and surrounding blanks are ignored on both the list entries and the searched text, but the
// whole entry must match: "on" does not find "one". An empty list gives -1.
void TestNavigationAddresses::indexOfIgnoresCaseAndBlanks()
{
  const QStringList list{u"http://a.example/one"_qs, u" http://a.example/Two "_qs};
  QCOMPARE(IndexOf_CI(list, u"HTTP://A.EXAMPLE/TWO"_qs), 1);
  QCOMPARE(IndexOf_CI(list, u"  http://a.example/one\t"_qs), 0);
  QCOMPARE(IndexOf_CI(list, u"http://a.example/on"_qs), -1);
  QCOMPARE(IndexOf_CI({}, u"x"_qs), -1);
}

// The tests run without a GUI application object. The class is declared in this file, so its moc
// output is included below it.
QTEST_GUILESS_MAIN(TestNavigationAddresses)
#include "test_navigation_addresses.moc"
