// Walks the whole demo catalogue through the page recognition: every picture page is read as
// the picture it shows, every listing page as its layout with the right thumbnail lines and
// paging fields, and the paging addresses it yields lead to the pages they name. A few pages
// also go through the built "pictavo-cli inspect" to see the command agree.

#include "demo_http.h"
#include "demo_site.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace pictavo;
using namespace pictavo::test;

namespace {

// The ampersand is replaced first so the entities added afterwards are not escaped again; "a&<b"
// becomes "a&amp;&lt;b".
QString escaped(const QString &text)
{
  QString out = text;
  return out.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;")).replace(u'"', QStringLiteral("&quot;"));
}

// What the readers make of a title: the script markup escapes "'" as "\'" and the reader drops
// every "'" and ";"; the meta markup escapes '"' as "&quot;", and the reader drops ";" and "'".
QString expectedName(const DemoPicture &p)
{
  // Markup 1 turns each "'" into a backslash, so "Tom's; boat" becomes "Tom\s boat". Other markups
  // escape first and then lose ";" from the entities, so "A & B" becomes "A &amp B".
  QString name = p.markup == 1 ? QString(p.title).replace(u'\'', u'\\') : escaped(p.title);
  return name.remove(u';').remove(u'\'');
}

// One listing to walk. layout is what RecogniseListingPage must report, and items are indexes into
// demoCatalogue().pictures in page order. line builds the thumbnail line expected for one picture.
struct Listing {
  QString name;
  int layout = 0;
  QList<int> items;
  int perPage = 0;
  // When true the page states a total, and the paginator must report it as
  // totalPicturesInAllPages; otherwise that field must stay 0.
  bool resultCount = false;
  std::function<QString(int)> path;  // page n as the paginator links it
  std::function<QString(const DemoPicture &)> line;
  QString templ;                     // expected page-address template (multi-page listings)
};

QList<Listing> allListings(const DemoSite &site)
{
  const DemoCatalogue &c = demoCatalogue();
  QList<Listing> out;
  // Each expected line is the picture page path plus the listing's suffix, the picture URL at the
  // given size and the escaped title, joined by "|". site is captured by reference, so the
  // Listings must not outlive it.
  auto line = [&site](const QString &suffix, const QString &size) {
    return [&site, suffix, size](const DemoPicture &p) {
      return QStringLiteral("/photos/%1/%2/").arg(p.account, p.id) + suffix + u'|' + site.pictureUrl(p, size)
             + u'|' + escaped(p.title);
    };
  };
  for (const DemoAccount &a : c.accounts) {
    const QString base = QStringLiteral("/photos/") + a.name + u'/';
    // Page 1 of a photostream is the bare base path and later pages add pageN/, so the template
    // only covers numbered pages.
    out.append({QStringLiteral("photostream ") + a.name, 5, a.pictures, kDemoPhotostreamPerPage, false,
                [base](int n) { return n == 1 ? base : base + QStringLiteral("page%1/").arg(n); },
                line(QString(), QStringLiteral("m")), base + QStringLiteral("page[PAGE_NO]/")});
    out.append({QStringLiteral("favorites ") + a.name, 4, a.favorites, kDemoFavoritesPerPage, false,
                [base](int n) { return n == 1 ? base + QStringLiteral("favorites/") : base + QStringLiteral("favorites/?page=%1").arg(n); },
                line(QString(), QStringLiteral("t")), base + QStringLiteral("favorites/?page=[PAGE_NO]")});
    for (const QString &tag : c.tagNames) {
      const QString tagBase = base + QStringLiteral("tags/") + tag + u'/';
      // Tag pages carry page=n on every page, the first included, with ";" separating the query
      // fields.
      out.append({QStringLiteral("tag ") + a.name + u' ' + tag, 2, c.picturesWithTag(a.name, tag), kDemoTagPerPage, false,
                  [tagBase](int n) { return tagBase + QStringLiteral("?view=para;page=%1").arg(n); },
                  line(QStringLiteral("in/photostream/"), QStringLiteral("m")), tagBase + QStringLiteral("?view=para;page=[PAGE_NO]")});
    }
  }
  for (const DemoSet &s : c.sets) {
    const QString base = QStringLiteral("/photos/%1/sets/%2/").arg(s.account, s.id);
    out.append({QStringLiteral("set ") + s.id, 1, s.pictures, kDemoSetPerPage, true,
                [base](int n) { return n == 1 ? base : base + QStringLiteral("?page=%1").arg(n); },
                line(QStringLiteral("in/set-") + s.id + u'/', QStringLiteral("t")), base + QStringLiteral("?page=[PAGE_NO]")});
  }
  for (const DemoGroup &g : c.groups) {
    const QString base = QStringLiteral("/groups/%1/pool/").arg(g.slug);
    // Pool links hold "&amp;" as the HTML writes them. decoded() turns them into the request path,
    // while the template holds a plain "&".
    out.append({QStringLiteral("pool ") + g.slug, 3, g.pictures, kDemoPoolPerPage, true,
                [base](int n) { return base + QStringLiteral("?view=md&amp;page=%1").arg(n); },
                line(QStringLiteral("in/pool-") + g.slug + u'/', QStringLiteral("t")), base + QStringLiteral("?view=md&page=[PAGE_NO]")});
  }
  return out;
}

// Only "&amp;" is undone; other entities are left as they are.
QString decoded(const QString &address) { return QString(address).replace(QStringLiteral("&amp;"), QStringLiteral("&")); }

// Paging addresses are site-relative as the page writes them, or whole when they were taken
// from the address box (the last page of a listing whose first page has no number).
QString sitePath(const DemoSite &site, const QString &address)
{
  // The prefix is stripped only when present, so an address that is already site-relative passes
  // through unchanged.
  return address.startsWith(site.sitePrefix()) ? address.mid(site.sitePrefix().size()) : address;
}

} // namespace

class TestDemoCatalogueWalk : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void picturePages();
  void signedInName();
  void privatePictureNeedsApproval();
  void listings();
  void searchNeedsABrowser();
  void inspectCommandAgrees_data();
  void inspectCommandAgrees();

private:
  // A non-200 reply gives an empty string, which callers check to catch a missing page.
  QString fetchText(const QString &path, const QByteArray &cookie = {});
  QStringList firstLines(const QString &path);

  DemoSite site;
  QStringList notices;
};

void TestDemoCatalogueWalk::initTestCase() { QVERIFY(site.start()); }
void TestDemoCatalogueWalk::cleanupTestCase() { site.stop(); }

QString TestDemoCatalogueWalk::fetchText(const QString &path, const QByteArray &cookie)
{
  const Fetched f = demoPage(site.port(), path, cookie);
  if (f.status != 200)
    return {};
  return QString::fromUtf8(f.body);
}

QStringList TestDemoCatalogueWalk::firstLines(const QString &path)
{
  // An empty list means either the fetch failed or no thumbnail lines were read.
  const ListingRecognition r = RecogniseListingPage(fetchText(path), {});
  return r.thumbLines.value_or(QStringList{});
}

void TestDemoCatalogueWalk::picturePages()
{
  const DemoCatalogue &c = demoCatalogue();
  int read = 0;
  for (const DemoPicture &p : c.pictures) {
    if (p.isPrivate)
      continue;
    // The address form rotates with the index: 0, 3, 6… use the bare page, 1, 4, 7… use
    // in/photostream/, and 2, 5, 8… use the first set. Index 7 gives 7 % 3 = 1, in/photostream/.
    const QString suffix = p.index % 3 == 0 ? QString()
                           : p.index % 3 == 1 ? QStringLiteral("in/photostream/")
                                              : QStringLiteral("in/set-") + c.sets[0].id + u'/';
    const QString url = site.picturePageUrl(p, suffix);
    // The request needs the path without the site prefix, but the recogniser is given the whole
    // address.
    const QString html = fetchText(url.mid(site.sitePrefix().size()));
    QVERIFY2(!html.isEmpty(), qPrintable(url));
    RecognitionContext context;
    // Notices from every page collect in the member list and must all be absent at the end.
    context.notices = [this](const ParseNotice &n) { notices << n.text; };
    const TImageData d = RecognisePicturePage(html, url, context);
    const QString where = url + u' ' + p.title;
    QVERIFY2(d.ImageId == p.id, qPrintable(where));
    QVERIFY2(d.ImageSecretID == p.secret, qPrintable(where));
    QVERIFY2(d.ImageIdX == p.id + u'_' + p.secret, qPrintable(where));
    QVERIFY2(d.ImageName == expectedName(p), qPrintable(where + QStringLiteral(" read as ") + d.ImageName));
    QCOMPARE(d.PageVersion, p.markup);
    QCOMPARE(d.AllSizesAvailable, p.markup == 2 || p.hasLarge);
    QCOMPARE(d.PageUrl, url);
    // No cookie was sent, so no signed-in name may be read.
    QVERIFY(context.siteUserName.isEmpty());
    // The displayed picture is the first farm img tag that is no buddy icon.
    QString shown;
    for (const QString &tag : d.ImagesStr) {
      if (tag.contains(u"farm") && !tag.contains(u"buddy")) {
        shown = tag;
        break;
      }
    }
    // Requiring the closing quote right after the address means the attribute holds exactly the
    // unsized picture URL, not one that merely starts with it.
    QVERIFY2(shown.contains(site.pictureUrl(p, QString()) + u'"'), qPrintable(shown));
    const ListingRecognition listing = RecogniseListingPage(html, {});
    // A picture page must not also be read as a listing.
    QCOMPARE(listing.layout, -1);
    ++read;
  }
  // Guards against the loop silently skipping most pictures.
  QVERIFY(read > 180);
  QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'\n')));
}

void TestDemoCatalogueWalk::signedInName()
{
  const DemoPicture *v1 = nullptr;
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (p.markup == 1 && !p.isPrivate) {
      v1 = &p;
      break;
    }
  }
  QVERIFY(v1);
  RecognitionContext context;
  const QString url = site.picturePageUrl(*v1);
  // The session cookie value is what must come back as the signed-in name.
  const TImageData d = RecognisePicturePage(fetchText(url.mid(site.sitePrefix().size()), "demo_session=walker_1"), url, context);
  QCOMPARE(d.ImageId, v1->id);
  QCOMPARE(context.siteUserName, QStringLiteral("walker_1"));
}

void TestDemoCatalogueWalk::privatePictureNeedsApproval()
{
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (!p.isPrivate)
      continue;
    // This suffix has no trailing slash, unlike the forms read in picturePages.
    const QString url = site.picturePageUrl(p, QStringLiteral("in/photostream"));
    const QString path = url.mid(site.sitePrefix().size());
    RecognitionContext context;
    const QString before = fetchText(path);
    // Before approval the page shows a confirmation button and yields neither a picture nor a
    // listing.
    QVERIFY(before.contains(QStringLiteral("class=\"confirmation_button\"")));
    QVERIFY(RecognisePicturePage(before, url, context).ImageId.isEmpty());
    QCOMPARE(RecogniseListingPage(before, {}).layout, -1);
    // Approval is a cookie named after the picture id, set to 1.
    const TImageData d = RecognisePicturePage(fetchText(path, "demo_approved_" + p.id.toLatin1() + "=1"), url, context);
    QCOMPARE(d.ImageId, p.id);
    QCOMPARE(d.ImageName, expectedName(p));
  }
}

void TestDemoCatalogueWalk::listings()
{
  int pagesRead = 0;
  for (const Listing &l : allListings(site)) {
    // Ceiling division with a floor of one page: 25 items at 10 per page give (25 + 9) / 10 = 3
    // pages, and an empty listing still has page 1.
    const int pages = qMax(1, int((l.items.size() + l.perPage - 1) / l.perPage));
    // The layout test comes first, so group() is looked up only for pool names, where section 1 of
    // "pool harbours" is the slug "harbours".
    const bool readable = !(l.layout == 3 && demoCatalogue().group(l.name.section(u' ', 1))->extraPoolAttribute);
    // Runs one page past the last to check that an out-of-range page shows no thumbnails.
    for (int n = 1; n <= pages + 1; ++n) {
      const QString path = decoded(l.path(n));
      const QString address = site.sitePrefix() + path;
      const QString html = fetchText(path);
      const QString where = l.name + QStringLiteral(" page %1").arg(n);
      QVERIFY2(!html.isEmpty(), qPrintable(where));
      QStringList got;
      const ListingRecognition r = RecogniseListingPage(html, [&](const ParseNotice &x) { notices << x.text; });
      got = r.thumbLines.value_or(QStringList{});
      if (n > pages) {  // past the end: a listing without thumbnails
        QVERIFY2(got.isEmpty(), qPrintable(where));
        continue;
      }
      ++pagesRead;
      QVERIFY2(r.layout == l.layout, qPrintable(where + QStringLiteral(" layout %1").arg(r.layout)));
      if (!readable) {  // the pool block the reader needs is not there as it expects
        QVERIFY2(!r.thumbLines.has_value(), qPrintable(where));
        continue;
      }
      QStringList expected;
      // Page n shows up to perPage items from (n - 1) * perPage; with 10 per page, page 3 of 25
      // items gets indexes 20 to 24.
      for (int idx : l.items.mid((n - 1) * l.perPage, l.perPage))
        expected << l.line(demoCatalogue().pictures[idx]);
      QVERIFY2(got == expected, qPrintable(where + u'\n' + got.join(u'\n') + QStringLiteral("\n---\n") + expected.join(u'\n')));

      // The page's own address serves as both the current and the referring address, starting from
      // empty fields.
      const PaginatorResult pr = ReadPaginator(html, address, site.sitePrefix(), PagingFields(), address);
      QVERIFY2(pr.found && pr.complete, qPrintable(where));
      QCOMPARE(pr.fields.currentPage, n);
      QCOMPARE(pr.fields.maxPages, pages);
      QCOMPARE(pr.fields.totalPicturesInAllPages, l.resultCount ? int(l.items.size()) : 0);
      // Only the first page lacks a previous link and only the last lacks a next link.
      QCOMPARE(pr.fields.pagePrevUrl.isEmpty(), n == 1);
      QCOMPARE(pr.fields.pageNextUrl.isEmpty(), n == pages);
      if (pages == 1)
        continue;  // no paging address, and the bare first address names no numbering form
      // The template may come back whole or site-relative, so it is compared after stripping the
      // prefix.
      QVERIFY2(sitePath(site, pr.fields.pageUrlTemplate) == l.templ, qPrintable(where + u' ' + pr.fields.pageUrlTemplate));
      QVERIFY(pr.log.isEmpty());
      // The addresses the paginator yields lead to the pages they stand for.
      const QStringList firstPage = firstLines(decoded(l.path(1)));
      const QStringList lastPage = firstLines(decoded(l.path(pages)));
      QVERIFY(!firstPage.isEmpty() && !lastPage.isEmpty());
      // The first and last addresses, relative or whole, must lead to pages with the same
      // thumbnails as the listing's own first and last pages.
      QCOMPARE(firstLines(decoded(sitePath(site, pr.fields.pageFirstUrl))), firstPage);
      QCOMPARE(firstLines(decoded(sitePath(site, pr.fields.pageLastUrl))), lastPage);
      // Filling the template with n must reproduce the current page.
      QCOMPARE(firstLines(QString(l.templ).replace(QStringLiteral("[PAGE_NO]"), QString::number(n))), got);
    }
  }
  // Guards against the walk passing while reading only a handful of pages.
  QVERIFY(pagesRead > 40);
  QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'\n')));
}

// The result block exists only after the page's script has run in a browser; fetched over
// plain HTTP the search page holds no listing.
void TestDemoCatalogueWalk::searchNeedsABrowser()
{
  const QString html = fetchText(QStringLiteral("/search/?q=boats&w=all"));
  // The marker proves the real search page came back, so the empty result below is not a failed
  // fetch.
  QVERIFY(html.contains(QStringLiteral("demoResults")));
  const ListingRecognition r = RecogniseListingPage(html, {});
  QCOMPARE(r.layout, -1);
  QVERIFY(!r.thumbLines.has_value());
}

void TestDemoCatalogueWalk::inspectCommandAgrees_data()
{
  QTest::addColumn<QString>("path");
  const DemoCatalogue &c = demoCatalogue();
  for (const DemoPicture &p : c.pictures) {
    // Only public pictures with index 0 or 1 go through the command; the row name records their
    // markup.
    if (p.isPrivate || p.index > 1)
      continue;
    QTest::addRow("picture %s markup %d", qPrintable(p.id), p.markup) << QStringLiteral("/photos/%1/%2/in/photostream").arg(p.account, p.id);
  }
  QTest::newRow("photostream page 2") << "/photos/" + c.accounts[0].name + "/page2/";
  QTest::newRow("set") << "/photos/" + c.sets[0].account + "/sets/" + c.sets[0].id + "/?page=2";
  // This path is a request, so it holds a plain "&".
  QTest::newRow("pool") << "/groups/harbours/pool/?view=md&page=3";
  QTest::newRow("favorites") << "/photos/" + c.accounts[1].name + "/favorites/?page=2";
  QTest::newRow("paragraphs") << "/photos/" + c.accounts[2].name + "/tags/sea/?view=para;page=1";
}

void TestDemoCatalogueWalk::inspectCommandAgrees()
{
  QFETCH(QString, path);
  const QString html = fetchText(path);
  QVERIFY(!html.isEmpty());
  QTemporaryDir dir;
  // The file lives in the temporary directory and is removed with it when the test ends.
  QFile page(dir.filePath(QStringLiteral("page.html")));
  QVERIFY(page.open(QIODevice::WriteOnly));
  page.write(html.toUtf8());
  page.close();
  const QString address = site.sitePrefix() + path;
  QProcess cli;
  cli.start(QStringLiteral(PICTAVO_CLI_EXE), {QStringLiteral("inspect"), QStringLiteral("--url"), address,
                                              QStringLiteral("--site"), site.sitePrefix(), page.fileName()});
  // A command that runs longer than 30 seconds fails the row.
  QVERIFY(cli.waitForFinished(30000));
  QCOMPARE(cli.exitCode(), 0);
  // Output that is not a JSON object parses to an empty object, which the next check rejects.
  const QJsonObject out = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
  QVERIFY(!out.isEmpty());

  RecognitionContext context;
  const TImageData d = RecognisePicturePage(html, address, context);
  const QJsonObject picture = out[QStringLiteral("picture")].toObject();
  QCOMPARE(picture[QStringLiteral("ImageId")].toString(), d.ImageId);
  QCOMPARE(picture[QStringLiteral("ImageName")].toString(), d.ImageName);
  QCOMPARE(picture[QStringLiteral("PageVersion")].toInt(), d.PageVersion);
  const ListingRecognition r = RecogniseListingPage(html, {});
  QCOMPARE(out[QStringLiteral("layout")].toInt(), r.layout);
  QStringList lines;
  for (const QJsonValue &v : out[QStringLiteral("thumbLines")].toArray())
    lines << v.toString();
  QCOMPARE(lines, r.thumbLines.value_or(QStringList{}));
  // Layout -1 means the page is not a listing, so it must have been read as a picture instead.
  if (r.layout != -1) {
    const PaginatorResult pr = ReadPaginator(html, address, site.sitePrefix(), PagingFields(), address);
    const QJsonObject pj = out[QStringLiteral("paginator")].toObject();
    QCOMPARE(pj[QStringLiteral("currentPage")].toInt(), pr.fields.currentPage);
    QCOMPARE(pj[QStringLiteral("maxPages")].toInt(), pr.fields.maxPages);
    QCOMPARE(pj[QStringLiteral("pageUrlTemplate")].toString(), pr.fields.pageUrlTemplate);
    QVERIFY(pr.fields.maxPages > 1);
  } else {
    QVERIFY(!d.ImageId.isEmpty());
  }
}

QTEST_GUILESS_MAIN(TestDemoCatalogueWalk)
#include "test_demo_catalogue_walk.moc"
