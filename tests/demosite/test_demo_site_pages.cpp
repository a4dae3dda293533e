// The demo site's pages: every page kind answers with the markup its recogniser looks for,
// host routing, and the sign-in and approval cookies.

#include "demo_http.h"
#include "demo_site.h"

#include <QtTest>

using namespace pictavo;
using namespace pictavo::test;

namespace {

// Starts one DemoSite and fetches its pages over HTTP through demoPage and demoGet, checking that
// each listing, picture, search, sign-in and approval page carries exactly the markup, counts and
// cookies expected. Expected values come from demoCatalogue(): firstWhere returns the first
// catalogue picture that the predicate accepts and stops the run with qFatal if none does, count
// counts a marker's occurrences, and pagePath builds a picture page address. initTestCase has to
// succeed first, since every slot uses the port it stores, and cleanupTestCase stops the server.
// Each data-driven test pairs a _data function that fills rows with a function that reads them
// back through QFETCH.
const DemoPicture &firstWhere(const std::function<bool(const DemoPicture &)> &pred)
{
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (pred(p))
      return p;
  }
  qFatal("no such picture in the catalogue");
}

// Narrows QByteArray's qsizetype count to int so it compares directly against the int columns and
// constants below.
int count(const QByteArray &text, const QByteArray &what) { return int(text.count(what)); }

// The suffix goes after the trailing slash, so account "a", id "7" and suffix "sizes/o/" give
// "/photos/a/7/sizes/o/". A suffix that starts with "/" gives a doubled slash, which one suffix
// test row relies on.
QString pagePath(const DemoPicture &p, const QString &suffix = QString())
{
  return QStringLiteral("/photos/%1/%2/").arg(p.account, p.id) + suffix;
}

} // namespace

class TestDemoSitePages : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void catalogueRules();
  void listings_data();
  void listings();
  void pastTheEndHasNoThumbnails_data();
  void pastTheEndHasNoThumbnails();
  void paginatorForms_data();
  void paginatorForms();
  void scriptMarkupPage();
  void linkMetaMarkupPage();
  void pictureAddressSuffixes_data();
  void pictureAddressSuffixes();
  void searchResultsOnlyInScript();
  void signInCookie();
  void approvalCookie();
  void approvalReturnStaysOnSite();
  void hostRouting();

private:
  // One server shared by every slot, started in initTestCase and stopped in cleanupTestCase.
  DemoSite site;
  // Stays 0 until initTestCase reads the listening port, which demoPage needs on every fetch.
  quint16 port = 0;
};

// Besides starting the server, pins the three host prefixes that later checks build addresses
// from. The picture host pattern keeps %1 open for the farm number while the port is already
// filled in, so farm 3 gives "farm3.static.photos.localhost:" followed by the port.
void TestDemoSitePages::initTestCase()
{
  QVERIFY(site.start());
  port = site.port();
  QVERIFY(port > 0);
  QCOMPARE(site.sitePrefix(), QStringLiteral("http://www.photos.localhost:%1").arg(port));
  QCOMPARE(site.servicesPrefix(), QStringLiteral("http://services.photos.localhost:%1").arg(port));
  QCOMPARE(site.pictureHostPattern().arg(3), QStringLiteral("farm3.static.photos.localhost:%1").arg(port));
}

void TestDemoSitePages::cleanupTestCase() { site.stop(); }

// The other tests assume this catalogue shape. At least three accounts with at least 60 pictures
// each give listings enough entries for several pages, and firstWhere calls elsewhere rely on each
// picture kind existing.
void TestDemoSitePages::catalogueRules()
{
  const DemoCatalogue &c = demoCatalogue();
  QVERIFY(c.accounts.size() >= 3);
  for (const DemoAccount &a : c.accounts)
    QVERIFY2(a.pictures.size() >= 60, qPrintable(a.name));
  QStringList titles;
  QSet<QString> ids;
  for (const DemoPicture &p : c.pictures) {
    titles << p.title;
    ids.insert(p.id);
    // Every secret is exactly ten characters, the length the picture file names carry.
    QCOMPARE(p.secret.size(), 10);
    // Titles never hold what would cut a script assignment or a thumbnail field apart
    // other than the characters the naming rules are meant to meet.
    QVERIFY(!p.title.contains(u';') && !p.title.contains(QStringLiteral(" = ")));
  }
  // Equal sizes mean no two pictures share an id, so an id names one picture page and one file.
  QCOMPARE(ids.size(), c.pictures.size());
  // Titles are joined so that each awkward character below only has to appear in some title, not
  // in all of them. The quotes, pipe, slash, colon, accented letter and CJK character are what the
  // escaping and naming checks need to meet.
  const QString all = titles.join(u'\n');
  for (const QString &needle : {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("|"),
                                QStringLiteral("/"), QStringLiteral(":"), QStringLiteral("é"),
                                QStringLiteral("夕")})
    QVERIFY2(all.contains(needle), qPrintable(needle));
  // Counts each availability case and each markup kind, so that a catalogue missing one of them
  // fails here rather than with a qFatal inside firstWhere.
  int noOriginal = 0, onlyMedium = 0, png = 0, v1 = 0, v2 = 0, priv = 0;
  for (const DemoPicture &p : c.pictures) {
    noOriginal += p.hasLarge && !p.hasOriginal;
    onlyMedium += !p.hasLarge;
    png += p.hasOriginal && p.originalExt == u"png";
    v1 += p.markup == 1;
    v2 += p.markup == 2;
    priv += p.isPrivate;
  }
  QVERIFY(noOriginal > 0 && onlyMedium > 0 && png > 0 && v1 > 0 && v2 > 0 && priv > 0);
}

// Each row gives a page path, a marker with its expected count, and a string that must not appear.
// The absent string tells the page kinds apart: photostream pages use photo_container spans,
// favorites use one container around pool_ entries, sets use in/set- links, tag pages use Photo
// paragraphs, and pools use a HoldPhotos block.
void TestDemoSitePages::listings_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("marker");
  QTest::addColumn<int>("markerCount");
  QTest::addColumn<QByteArray>("absent");
  const DemoCatalogue &c = demoCatalogue();
  const DemoAccount &a = c.accounts[0];
  QTest::newRow("photostream") << "/photos/" + a.name + "/" << QByteArray("<span class=\"photo_container pc_")
                               << kDemoPhotostreamPerPage << QByteArray("<p class=\"Photo\"");
  QTest::newRow("photostream page 2") << "/photos/" + a.name + "/page2/"
                                      << QByteArray("<span class=\"photo_container pc_") << kDemoPhotostreamPerPage
                                      << QByteArray("HoldPhotos");
  // Two rows fetch the same favorites page: one checks there is a single container, the other
  // counts its entries.
  QTest::newRow("favorites: one container") << "/photos/" + a.name + "/favorites/"
                                            << QByteArray("photo_container pc_") << 1 << QByteArray("HoldPhotos");
  QTest::newRow("favorites entries") << "/photos/" + a.name + "/favorites/" << QByteArray("<p id=\"pool_")
                                     << kDemoFavoritesPerPage << QByteArray("setThumbs");
  QTest::newRow("set") << "/photos/" + a.name + "/sets/" + c.sets[0].id + "/" << QByteArray("in/set-" + c.sets[0].id.toLatin1())
                       << kDemoSetPerPage << QByteArray("photo_container");
  QTest::newRow("set block end") << "/photos/" + a.name + "/sets/" + c.sets[0].id + "/"
                                 << QByteArray("<div id=\"vsPagination\">") << 1 << QByteArray("<p class=\"Photo\"");
  // The expected count is the smaller of the per-page limit and the number of pictures with the
  // tag. With a limit of 20 and 7 tagged pictures, for example, exactly 7 paragraphs are expected.
  QTest::newRow("photo paragraphs") << "/photos/" + a.name + "/tags/harbour/" << QByteArray("<p class=\"Photo\"")
                                    << int(qMin<qsizetype>(kDemoTagPerPage, c.picturesWithTag(a.name, "harbour").size()))
                                    << QByteArray("photo_container");
  QTest::newRow("pool") << "/groups/harbours/pool/" << QByteArray("<p id=\"pool_") << kDemoPoolPerPage
                        << QByteArray("photo_container");
  QTest::newRow("pool block") << "/groups/harbours/pool/" << QByteArray("<div class=\"HoldPhotos\">") << 1
                              << QByteArray("setThumbs");
  // This pool writes an extra id attribute into its block tag, so the plain opening tag must not
  // appear on its page.
  QTest::newRow("pool with extra attribute") << "/groups/night_sky/pool/"
                                             << QByteArray("<div class=\"HoldPhotos\" id=\"poolPhotos\">") << 1
                                             << QByteArray("<div class=\"HoldPhotos\">");
  // The set list and the home page only need at least two links of the given kind, and neither has
  // a paginator.
  QTest::newRow("set list") << "/photos/" + a.name + "/sets/" << QByteArray("/sets/") << 2 << QByteArray("Paginator");
  QTest::newRow("home") << "/" << QByteArray("/groups/") << 2 << QByteArray("Paginator");
}

void TestDemoSitePages::listings()
{
  QFETCH(QString, path);
  QFETCH(QByteArray, marker);
  QFETCH(int, markerCount);
  QFETCH(QByteArray, absent);
  const Fetched f = demoPage(port, path);
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  QCOMPARE(f.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
  QVERIFY(f.body.contains("</body>"));
  // Links on these two pages can also appear outside the listed entries, so only a lower bound is
  // checked; every other page must match the count exactly.
  if (path.endsWith(u"/sets/") || path == u"/")
    QVERIFY(count(f.body, marker) >= markerCount);
  else
    QCOMPARE(count(f.body, marker), markerCount);
  QVERIFY(!f.body.contains(absent));
  // No listing page may carry the script variable or the photo div that mark the two picture page
  // kinds.
  QVERIFY(!f.body.contains("page_photo_id") && !f.body.contains("<div id=\"photo\">"));
}

// Each row asks for a page past the end in one of the paging forms: a /pageN/ path, ?page=, ;page=
// after another parameter, &page=, and a search query.
void TestDemoSitePages::pastTheEndHasNoThumbnails_data()
{
  QTest::addColumn<QString>("path");
  const DemoCatalogue &c = demoCatalogue();
  const QString a = c.accounts[0].name;
  QTest::newRow("photostream") << "/photos/" + a + "/page99/";
  QTest::newRow("set") << "/photos/" + a + "/sets/" + c.sets[0].id + "/?page=9";
  QTest::newRow("favorites") << "/photos/" + a + "/favorites/?page=9";
  QTest::newRow("paragraphs") << "/photos/" + a + "/tags/harbour/?view=para;page=9";
  QTest::newRow("pool") << "/groups/harbours/pool/?view=md&page=99";
  QTest::newRow("search") << "/search/?q=boats&w=all&page=99";
}

void TestDemoSitePages::pastTheEndHasNoThumbnails()
{
  QFETCH(QString, path);
  const Fetched f = demoPage(port, path);
  QCOMPARE(f.status, 200);
  // With no "farm" text, the page names no picture host, so it shows no thumbnails.
  QVERIFY(!f.body.contains("farm"));
  QVERIFY(!f.body.contains("class=\"Paginator\""));
  // A set page keeps a link in its block, so reading it finds links but none into the set.
  if (path.contains(u"/sets/"))
    QVERIFY(f.body.contains("<div id=\"setThumbs\"") && !f.body.contains("in/set-"));
}

// An empty prev or next column means that link must be absent. The results column says whether the
// "Results (" block is expected.
void TestDemoSitePages::paginatorForms_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("prev");
  QTest::addColumn<QByteArray>("current");
  QTest::addColumn<QByteArray>("next");
  QTest::addColumn<bool>("results");
  const DemoCatalogue &c = demoCatalogue();
  const QString a = c.accounts[0].name;
  const QByteArray ab = a.toLatin1();
  // The link back to page one is the bare photostream address, not "/page1/".
  QTest::newRow("path form") << "/photos/" + a + "/page2/"
                             << "<a href=\"/photos/" + ab + "/\" class=\"Prev\">"
                             << QByteArray("<span class=\"this-page\">2</span>")
                             << "<a href=\"/photos/" + ab + "/page3/\" class=\"Next\">" << false;
  const QByteArray set = c.sets[0].id.toLatin1();
  // The first page of a set has no Prev link.
  QTest::newRow("?page= form") << "/photos/" + a + "/sets/" + c.sets[0].id + "/"
                               << QByteArray() << QByteArray("<span class=\"this-page\">1</span>")
                               << "<a href=\"/photos/" + ab + "/sets/" + set + "/?page=2\" class=\"Next\">" << true;
  // No Next is expected, so page 2 is the last paragraph page for this tag.
  QTest::newRow(";page= form") << "/photos/" + a + "/tags/harbour/?view=para;page=2"
                               << "<a href=\"/photos/" + ab + "/tags/harbour/?view=para;page=1\" class=\"Prev\">"
                               << QByteArray("<span class=\"this-page\">2</span>") << QByteArray() << false;
  // In the hrefs the ampersand between parameters is written as &amp;.
  QTest::newRow("&page= form") << "/groups/harbours/pool/?view=md&page=2"
                               << QByteArray("<a href=\"/groups/harbours/pool/?view=md&amp;page=1\" class=\"Prev\">")
                               << QByteArray("<span class=\"this-page\">2</span>")
                               << QByteArray("<a href=\"/groups/harbours/pool/?view=md&amp;page=3\" class=\"Next\">") << true;
  // Search links put the class attribute before href, unlike the other forms.
  QTest::newRow("search, class first") << "/search/?q=boats&w=all&page=2"
                                       << QByteArray("<a class=\"Prev\" href=\"/search/?q=boats&amp;w=all&amp;page=1\">")
                                       << QByteArray("<span class=\"this-page\">2</span>")
                                       << QByteArray("<a class=\"Next\" href=\"/search/?q=boats&amp;w=all&amp;page=3\">") << true;
}

void TestDemoSitePages::paginatorForms()
{
  QFETCH(QString, path);
  QFETCH(QByteArray, prev);
  QFETCH(QByteArray, current);
  QFETCH(QByteArray, next);
  QFETCH(bool, results);
  const Fetched f = demoPage(port, path);
  QCOMPARE(f.status, 200);
  // All checks below look only at the 3000 bytes from the paginator's opening div, so links
  // elsewhere on the page do not count.
  const int start = int(f.body.indexOf("<div class=\"Paginator\">"));
  QVERIFY(start >= 0);
  const QByteArray p = f.body.mid(start, 3000);
  if (prev.isEmpty())
    QVERIFY(!p.contains("class=\"Prev\""));
  else
    QVERIFY2(p.contains(prev), p.constData());
  QVERIFY2(p.contains(current), p.constData());
  if (next.isEmpty())
    QVERIFY(!p.contains("class=\"Next\""));
  else
    QVERIFY2(p.contains(next), p.constData());
  // The Prev link is the paginator's first link, so "the first href" is the previous page.
  if (!prev.isEmpty())
    QCOMPARE(p.indexOf("href="), p.indexOf(prev) + prev.indexOf("href="));
  // The results block has to be present exactly when the row says so, in both directions.
  QCOMPARE(p.contains("<div class=\"Results\">("), results);
}

// Picks a public script-markup picture that has a large size and an apostrophe in its title, and
// checks its script assignments one line at a time, each line indented by a tab.
void TestDemoSitePages::scriptMarkupPage()
{
  const DemoPicture &p = firstWhere([](const DemoPicture &x) {
    return x.markup == 1 && !x.isPrivate && x.hasLarge && x.title.contains(u'\'');
  });
  const Fetched f = demoPage(port, pagePath(p));
  QCOMPARE(f.status, 200);
  const QString html = QString::fromUtf8(f.body);
  const QStringList lines = html.split(u'\n');
  QVERIFY(lines.contains(QStringLiteral("\tpage_photo_id = '%1';").arg(p.id)));
  QVERIFY(lines.contains(QStringLiteral("\tpage_p.secret = '%1';").arg(p.secret)));
  QString escaped = p.title;
  // A title such as Bob's becomes Bob\'s, and double quotes get a backslash as well, so the title
  // stays inside its single-quoted assignment.
  escaped.replace(u'\'', QStringLiteral("\\'")).replace(u'"', QStringLiteral("\\\""));
  QVERIFY2(lines.contains(QStringLiteral("\tpage_p.title = '%1';").arg(escaped)), qPrintable(html));
  // This picture has a large size, so the zoom button must be present.
  QVERIFY(html.contains(QStringLiteral("id=\"photo_gne_button_zoom\"")));
  // No session cookie was sent, so the signed-in name line is missing.
  QVERIFY(!html.contains(QStringLiteral("global_name")));
  // The displayed picture is the first farm image that is not a buddy icon.
  const int buddy = int(html.indexOf(QStringLiteral("buddyicons")));
  // An empty size letter names the medium file.
  const int shown = int(html.indexOf(site.pictureUrl(p, QString())));
  QVERIFY(buddy > 0 && shown > buddy);

  // A picture without a large size must get no zoom button.
  const DemoPicture &small = firstWhere([](const DemoPicture &x) { return x.markup == 1 && !x.hasLarge && !x.isPrivate; });
  QVERIFY(!demoPage(port, pagePath(small)).body.contains("photo_gne_button_zoom"));
}

// The second markup kind: no script variables, a photo div, a meta title with &quot; escaping, and
// an image_src link to the small file.
void TestDemoSitePages::linkMetaMarkupPage()
{
  const DemoPicture &p = firstWhere([](const DemoPicture &x) { return x.markup == 2 && !x.isPrivate && x.title.contains(u'"'); });
  const Fetched f = demoPage(port, pagePath(p, QStringLiteral("in/photostream")));
  QCOMPARE(f.status, 200);
  const QString html = QString::fromUtf8(f.body);
  QVERIFY(!html.contains(QStringLiteral("page_photo_id")));
  QVERIFY(html.contains(QStringLiteral("<div id=\"photo\">")));
  QString title = p.title;
  title.replace(u'"', QStringLiteral("&quot;"));
  QVERIFY(html.split(u'\n').contains(QStringLiteral("<meta name=\"title\" content=\"%1\">").arg(title)));
  // One "http://" on the line; the file name splits at "_" into id, secret and size.
  const QString link = QStringLiteral("<link rel=\"image_src\" href=\"%1\">").arg(site.pictureUrl(p, QStringLiteral("m")));
  QVERIFY(html.split(u'\n').contains(link));
  QCOMPARE(link.count(QStringLiteral("http://")), 1);
  QCOMPARE(link.section(u'/', 4).section(u'"', 0, 0).split(u'_').size(), 3);
}

// Suffixes a picture address accepts answer 200; the sizes/x suffix and unknown suffixes answer
// 404.
void TestDemoSitePages::pictureAddressSuffixes_data()
{
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<int>("status");
  const DemoSet &set = demoCatalogue().sets[0];
  QTest::newRow("bare") << QString() << 200;
  QTest::newRow("photostream") << "in/photostream" << 200;
  QTest::newRow("photostream/") << "in/photostream/" << 200;
  QTest::newRow("set") << "in/set-" + set.id + "/" << 200;
  QTest::newRow("sizes o") << "sizes/o/" << 200;
  QTest::newRow("sizes l, doubled slash") << "/sizes/l/" << 200;
  QTest::newRow("sizes m") << "sizes/m/" << 200;
  QTest::newRow("sizes x") << "sizes/x/" << 404;
  QTest::newRow("unknown") << "comments/" << 404;
}

void TestDemoSitePages::pictureAddressSuffixes()
{
  QFETCH(QString, suffix);
  QFETCH(int, status);
  // Uses the first picture of set 0, so the in/set- suffix names a set the picture belongs to. The
  // set's picture list holds indexes into the catalogue's picture list.
  const DemoPicture &p = demoCatalogue().pictures[demoCatalogue().sets[0].pictures.first()];
  QCOMPARE(demoPage(port, pagePath(p, suffix)).status, status);
  // A picture asked for under another account is not found.
  const DemoPicture &other = demoCatalogue().pictures[demoCatalogue().accounts[1].pictures.first()];
  QCOMPARE(demoPage(port, QStringLiteral("/photos/%1/%2/").arg(p.account, other.id)).status, 404);
}

// Search results reach the page only as script data: the thumbnail containers and farm images are
// missing, and an empty ResultsHolder div waits for the script to fill it.
void TestDemoSitePages::searchResultsOnlyInScript()
{
  const Fetched f = demoPage(port, QStringLiteral("/search/?q=boats&w=all"));
  QCOMPARE(f.status, 200);
  QVERIFY(!f.body.contains("<DIV id=ResultsThumbsDiv class=ResultsThumbs>"));
  QVERIFY(!f.body.contains("<DIV class=ResultsThumbsChild>"));
  QVERIFY(!f.body.contains("photo_container pc_") && !f.body.contains("<img src=\"http://farm"));
  QVERIFY(f.body.contains("<div id=\"ResultsHolder\"></div>"));
  const int results = int(demoCatalogue().search(QStringLiteral("boats")).size());
  // More results than fit on one page means the count shown must be the full total, not the size
  // of one page.
  QVERIFY(results > kDemoSearchPerPage);
  QVERIFY(f.body.contains(QStringLiteral("(%1 results)").arg(results).toUtf8()));
  // The data the script builds from: one entry per thumbnail of the page.
  QCOMPARE(count(f.body, "\"href\":\"/photos/"), kDemoSearchPerPage);
  // Query text with "+" for blanks, as forms send it.
  QVERIFY(demoPage(port, QStringLiteral("/search/?q=fishing+boats&w=all")).body.contains("Search results for fishing boats"));
}

// Signing in posts a username containing angle brackets; the cookie holds it with the brackets
// dropped ("alice<x>" becomes "alicex"), and the answer is a 302 redirect.
void TestDemoSitePages::signInCookie()
{
  QCOMPARE(demoPage(port, QStringLiteral("/signin/")).status, 200);
  const Fetched f = demoPostForm(port, QStringLiteral("www.photos.localhost"), QStringLiteral("/signin/"),
                                 {{QStringLiteral("username"), QStringLiteral("alice<x>")}});
  QCOMPARE(f.status, 302);
  const QByteArray cookie = f.header("Set-Cookie");
  QVERIFY2(cookie.startsWith("demo_session=alicex;"), cookie.constData());
  const DemoPicture &p = firstWhere([](const DemoPicture &x) { return x.markup == 1 && !x.isPrivate; });
  const QString html = QString::fromUtf8(demoPage(port, pagePath(p), "demo_session=alicex").body);
  const QStringList lines = html.split(u'\n');
  // The name assignment ends in a comma, not a semicolon.
  QVERIFY(lines.contains(QStringLiteral("\tglobal_name = 'alicex',")));
  // The name line comes before the picture's own variables, where a reader still looks.
  QVERIFY(html.indexOf(QStringLiteral("global_name =")) < html.indexOf(QStringLiteral("page_photo_id =")));
  QVERIFY(html.contains(QStringLiteral("Sign Out")));
  // Signing out answers with an empty session cookie that has Max-Age=0.
  QCOMPARE(demoPage(port, QStringLiteral("/signout/")).header("Set-Cookie"),
           QByteArray("demo_session=; Path=/; Max-Age=0"));
}

// Walks every private picture. Before approval its page shows a confirmation button and holds
// neither the script variables nor the secret, and its zoom page is held back too. Following the
// approve link sets a cookie for that one picture that unlocks it.
void TestDemoSitePages::approvalCookie()
{
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (!p.isPrivate)
      continue;
    const Fetched before = demoPage(port, pagePath(p, QStringLiteral("in/photostream")));
    QCOMPARE(before.status, 200);
    QVERIFY(before.body.contains("class=\"confirmation_button\""));
    QVERIFY(!before.body.contains("page_photo_id") && !before.body.contains(p.secret.toLatin1()));
    QVERIFY(demoPage(port, QStringLiteral("/photo_zoom.gne?id=%1&size=l").arg(p.id)).body.contains("confirmation_button"));

    const int at = int(before.body.indexOf("href=\"/approve/"));
    QVERIFY(at > 0);
    // Skips the six characters of href=" so the link starts at its path.
    QByteArray link = before.body.mid(at + 6);
    // Cuts the link at its closing quote and turns &amp; back into &, so "/approve/?id=5&amp;x=1"
    // becomes "/approve/?id=5&x=1".
    link = link.left(link.indexOf('"')).replace("&amp;", "&");
    const Fetched approve = demoPage(port, QString::fromLatin1(link));
    QCOMPARE(approve.status, 302);
    // After approval the redirect goes to the bare picture page, whichever suffix the page was
    // first asked with.
    QCOMPARE(approve.header("Location"), pagePath(p).toLatin1());
    const QByteArray cookie = approve.header("Set-Cookie");
    QVERIFY(cookie.startsWith("demo_approved_" + p.id.toLatin1() + "=1"));
    // Keeps only the name=value pair before the first ';', which is what a browser sends back.
    const QByteArray jar = cookie.left(cookie.indexOf(';'));

    // Another cookie comes first in the header, so the approval cookie is found even when it is
    // not the only one.
    const Fetched after = demoPage(port, pagePath(p, QStringLiteral("in/photostream")), "other=1; " + jar);
    QVERIFY(!after.body.contains("confirmation_button"));
    QVERIFY(after.body.contains(p.secret.toLatin1()));
    // Another visitor still has to approve.
    QVERIFY(demoPage(port, pagePath(p)).body.contains("confirmation_button"));
  }
}

// Each return target names another host, either as a protocol-relative address, an absolute URL or
// a backslash form. Each one is percent-encoded into the query, and the redirect still goes to the
// picture's own page.
void TestDemoSitePages::approvalReturnStaysOnSite()
{
  const DemoPicture &p = firstWhere([](const DemoPicture &x) { return x.isPrivate; });
  for (const char *ret : {"//evil.example/", "http://evil.example/", "/\\evil"}) {
    const Fetched f = demoPage(port, QStringLiteral("/approve/?id=%1&return=%2")
                                         .arg(p.id, QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(ret)))));
    QCOMPARE(f.status, 302);
    QCOMPARE(f.header("Location"), pagePath(p).toLatin1());
  }
}

void TestDemoSitePages::hostRouting()
{
  const DemoPicture &p = demoCatalogue().pictures.first();
  // An empty size letter gives the path of the medium file on a farm host.
  const QString file = demoPicturePath(p, QString());
  // Plain tools that name the address get the pages site.
  const Fetched plain = demoGet(port, QStringLiteral("127.0.0.1"), QStringLiteral("/"));
  QCOMPARE(plain.status, 200);
  QVERIFY(plain.body.contains("Demo photo site"));
  // Picture files are served only on farm hosts, not on the pages host or the services host.
  QCOMPARE(demoPage(port, file).status, 404);
  const QString farm = QStringLiteral("farm%1.static.photos.localhost").arg(p.farm);
  QCOMPARE(demoGet(port, farm, file).status, 200);
  // The root of a farm host answers 404.
  QCOMPARE(demoGet(port, farm, QStringLiteral("/")).status, 404);
  QCOMPARE(demoGet(port, QStringLiteral("services.photos.localhost"), file).status, 404);
  QCOMPARE(demoPage(port, QStringLiteral("/CheckUpdates.aspx")).status, 404);
  // Wrong secret, wrong folder, wrong extension.
  QString bad = file;
  // QString::replace changes bad in place and returns it, so bad is the file path with its secret
  // swapped.
  QCOMPARE(demoGet(port, farm, bad.replace(p.secret, QStringLiteral("0000000000"))).status, 404);
  // Slash field 2 onwards is the file name alone, so this asks for the same file name under folder
  // "1".
  QCOMPARE(demoGet(port, farm, QStringLiteral("/1/") + file.section(u'/', 2)).status, 404);
  // Swaps the last three characters of the path for "png".
  QCOMPARE(demoGet(port, farm, file.chopped(3) + QStringLiteral("png")).status, 404);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestDemoSitePages)
#include "test_demo_site_pages.moc"
