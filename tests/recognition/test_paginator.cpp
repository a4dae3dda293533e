/*
 * Checks how a listing page's paginator is read into PagingFields and control states, how the
 * page-number template is built, and how paging commands, the go-to-page menu and the save-pages
 * range become addresses. ReadPaginator receives the page markup, the address, the site prefix and
 * the previous fields, and returns found and complete flags, the new fields, the controls and any
 * log lines. The previous fields matter because any value the page does not supply is kept from
 * them. The helpers below build a minimal paginator page, expected field sets and the expected
 * menu items, so each row states only what differs.
 */
#include "fixture_pages.h"
#include "recognition/paginator.h"
#include "recognition/paging_commands.h"

#include <QtTest>

using namespace pictavo;
using pictavo::testing::readFixturePage;

// Registering PagingFields as a metatype lets it be a QTest column filled with addColumn and read
// back with QFETCH.
Q_DECLARE_METATYPE(pictavo::PagingFields)

namespace {

// Relative links read from the pages are kept relative in the fields; this prefix is added only
// where an address to open is produced.
const QString kSite = QStringLiteral("http://www.photos.localhost");

// The expected go-to-page menu: one item per page from 1 to count, with the current page written
// as "> n <". For count 3 and current 2 this gives "1", "> 2 <", "3".
QStringList gotoItems(int count, int current)
{
  QStringList items;
  for (int n = 1; n <= count; ++n)
    items << (n == current ? QStringLiteral("> %1 <").arg(n) : QString::number(n));
  return items;
}

// ReadPaginator looks for a div with class "Paginator"; the "no paginator" row uses another class
// to show that nothing is read without one.
QString paginator(const QString &inner)
{
  return "<html><body><div class=\"Paginator\">" + inner + "</div></body></html>";
}

// The argument order follows PagingFields' member order, so the rows below read as previous, next,
// first, last, current, maximum, total, template.
PagingFields fields(const QString &prev, const QString &next, const QString &first, const QString &last,
                    int current, int max, int total, const QString &pageTemplate)
{
  return PagingFields{prev, next, first, last, current, max, total, pageTemplate};
}

} // namespace

class TestPaginator : public QObject {
  Q_OBJECT
private slots:
  void fixtureListings_data();
  void fixtureListings();
  void pathFormControls();
  void searchPageControls();
  void lastPageControls();
  void edgeCases_data();
  void edgeCases();
  void pageTemplate_data();
  void pageTemplate();
  void gotoPageMenuIsBounded();
  void renderedPaginatorReadsLikeItsSource();
  void pagingCommands_data();
  void pagingCommands();
  void gotoPageAddress_data();
  void gotoPageAddress();
  void savePagesAddresses_data();
  void savePagesAddresses();
};

// Each fixture page has a complete paginator. First and last are made from a link by replacing its
// page number, and the template puts [PAGE_NO] where that number stood.
void TestPaginator::fixtureListings_data()
{
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("address");
  QTest::addColumn<PagingFields>("expected");

  // 1234 comes from the page's own result count and replaces the previous 77.
  QTest::newRow("page 3 of 12, path numbering")
      << "photostream.html" << kSite + "/photos/harbourlight/page3/"
      << fields("/photos/harbourlight/page2/", "/photos/harbourlight/page4/", "/photos/harbourlight/page1/",
                "/photos/harbourlight/page12/", 3, 12, 1234, "/photos/harbourlight/page[PAGE_NO]/");
  const QString set = QStringLiteral("/photos/harbourlight/sets/72157600000000001/");
  // The previous link points to page 1, which this listing spells without a number, so first gets
  // an explicit "?page=1" and is not a copy of previous.
  QTest::newRow("page 2 of 3, ?page= numbering, page 1 without number")
      << "set_page.html" << kSite + set + "?page=2"
      << fields(set, set + "?page=3", set + "?page=1", set + "?page=3", 2, 3, 43, set + "?page=[PAGE_NO]");
  // Page 1: no previous link. "&amp;page=" reads as the ";page=" form for the first and last
  // addresses; the template is built after "&amp;" became "&" (stored back in last and next).
  const QString pool = QStringLiteral("/groups/coastlines/pool/?view=sm");
  // The total of 77 is the previous value carried over, because this fixture shows no result
  // count.
  QTest::newRow("first page, &page= numbering")
      << "pool.html" << kSite + pool
      << fields("", pool + "&page=2", pool + "&amp;page=1", pool + "&page=5", 1, 5, 77,
                pool + "&page=[PAGE_NO]");
  // Last page: no next link, so the base is the previous link with its number replaced.
  const QString tags = QStringLiteral("/photos/tags/harbour/?sort=new");
  QTest::newRow("last page, ;page= numbering")
      << "photo_paragraphs.html" << kSite + tags + ";page=4"
      << fields(tags + ";page=3", "", tags + ";page=1", tags + ";page=4", 4, 4, 77, tags + ";page=[PAGE_NO]");
  // Rendered search page: the next link equal to the site's "/search/page2/" becomes the
  // address box's query with "&page=2"; search listings always have 100 pages.
  const QString search = kSite + "/search/?q=harbour&w=all";
  // The total of 4567 is read from the page, while the maximum is the fixed 100 and not the page's
  // own last number.
  QTest::newRow("rendered search page")
      << "search_rendered.html" << search
      << fields("", search + "&page=2", search + "&page=1", search + "&page=100", 1, 100, 4567,
                search + "&page=[PAGE_NO]");
}

// The controls follow from the fields: previous and next are enabled exactly when their address is
// non-empty, the menu lists every page with the current one marked, and with a template the menu
// is attached and the report button hidden.
void TestPaginator::fixtureListings()
{
  QFETCH(QString, page);
  QFETCH(QString, address);
  QFETCH(PagingFields, expected);

  PagingFields previous;
  previous.totalPicturesInAllPages = 77; // a page without a result count keeps the old one
  // The address is passed twice. The previous fields only hold a total, so every other expected
  // value has to come from the page.
  const PaginatorResult r = ReadPaginator(readFixturePage(page), address, kSite, previous, address);
  QVERIFY(r.found);
  QVERIFY(r.complete);
  QCOMPARE(r.fields.pagePrevUrl, expected.pagePrevUrl);
  QCOMPARE(r.fields.pageNextUrl, expected.pageNextUrl);
  QCOMPARE(r.fields.pageFirstUrl, expected.pageFirstUrl);
  QCOMPARE(r.fields.pageLastUrl, expected.pageLastUrl);
  QCOMPARE(r.fields.currentPage, expected.currentPage);
  QCOMPARE(r.fields.maxPages, expected.maxPages);
  QCOMPARE(r.fields.totalPicturesInAllPages, expected.totalPicturesInAllPages);
  QCOMPARE(r.fields.pageUrlTemplate, expected.pageUrlTemplate);
  QCOMPARE(r.controls.prevEnabled, !expected.pagePrevUrl.isEmpty());
  QCOMPARE(r.controls.nextEnabled, !expected.pageNextUrl.isEmpty());
  QCOMPARE(r.controls.gotoPageItems, gotoItems(expected.maxPages, expected.currentPage));
  QVERIFY(r.controls.gotoPageMenuAttached);
  QVERIFY(r.controls.gotoPageEnabled);
  QVERIFY(!r.controls.submitPageVisible);
  QVERIFY(r.log.isEmpty());
}

// The captions carry the neighbouring page numbers, and the two save-pages captions split the
// range at the current page: 1 to 3 and 3 to 12.
void TestPaginator::pathFormControls()
{
  const QString address = kSite + "/photos/harbourlight/page3/";
  const PaginatorControls c =
      ReadPaginator(readFixturePage("photostream.html"), address, kSite, {}, address).controls;
  QCOMPARE(c.prevCaption, QStringLiteral("< 2"));
  QCOMPARE(c.nextCaption, QStringLiteral("4 >"));
  QCOMPARE(c.currentPageText, QStringLiteral("3"));
  QCOMPARE(c.lastButtonCaption, std::optional<QString>(">| 12"));
  QCOMPARE(c.firstEnabled, std::optional<bool>(true));
  QCOMPARE(c.lastEnabled, std::optional<bool>(true));
  QCOMPARE(c.lastPageItemCaption, std::optional<QString>("Goto Last page (12)"));
  QCOMPARE(c.totalImagesText, std::optional<QString>("Total images: 1234"));
  QCOMPARE(c.savePagesBeforeCaption, std::optional<QString>("Save pages 1 to 3"));
  QCOMPARE(c.savePagesAfterCaption, std::optional<QString>("Save pages 3 to 12"));
}

void TestPaginator::searchPageControls()
{
  const QString address = kSite + "/search/?q=harbour&w=all";
  const PaginatorControls c =
      ReadPaginator(readFixturePage("search_rendered.html"), address, kSite, {}, address).controls;
  // The last-page button shows the count read from the page, before the fixed 100 applies.
  QCOMPARE(c.lastButtonCaption, std::optional<QString>(">| 3"));
  QCOMPARE(c.lastPageItemCaption, std::optional<QString>("Goto Last page (100)"));
  // Page 1 has no previous link, so the caption is the bare arrow with no number.
  QCOMPARE(c.prevCaption, QStringLiteral("<"));
  QCOMPARE(c.nextCaption, QStringLiteral("2 >"));
  QCOMPARE(c.firstEnabled, std::optional<bool>(false)); // already on page 1
  QCOMPARE(c.lastEnabled, std::optional<bool>(true));
}

// On the last page the next caption drops its number and the last button is disabled, while first
// stays enabled because the page is 4.
void TestPaginator::lastPageControls()
{
  const QString address = kSite + "/photos/tags/harbour/?sort=new;page=4";
  const PaginatorControls c =
      ReadPaginator(readFixturePage("photo_paragraphs.html"), address, kSite, {}, address).controls;
  QCOMPARE(c.prevCaption, QStringLiteral("< 3"));
  QVERIFY(!c.nextEnabled);
  QCOMPARE(c.nextCaption, QStringLiteral(">"));
  QCOMPARE(c.firstEnabled, std::optional<bool>(true));
  QCOMPARE(c.lastEnabled, std::optional<bool>(false));
  QCOMPARE(c.totalImagesText, std::nullopt); // no result count: the label is left as it was
}

// Each row reads a short snippet at "/x/" over previous fields for page 7 of 9, then checks the
// found and complete flags, the fields and the log lines.
void TestPaginator::edgeCases_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<bool>("found");
  QTest::addColumn<bool>("complete");
  QTest::addColumn<PagingFields>("expected");
  QTest::addColumn<QStringList>("log");

  // Every previous value differs from what the snippets contain, so a value the read leaves alone
  // shows up as an old value.
  const PagingFields previous =
      fields("/old/page6/", "/old/page8/", "/old/page1/", "/old/page9/", 7, 9, 50, "/old/page[PAGE_NO]/");
  // Without the Paginator div, found and complete are both false and all previous fields come back
  // unchanged.
  QTest::newRow("no paginator: everything stays")
      << "<div class=\"Pages\"></div>" << false << false << previous << QStringList{};
  // The previous link has no closing tag: the read ends after emptying pagePrevUrl, everything
  // else keeps its old value.
  PagingFields prevBroken = previous;
  prevBroken.pagePrevUrl.clear();
  QTest::newRow("previous link without end")
      << paginator("<a href=\"/x/page1/\" class=\"Prev\">") << true << false << prevBroken << QStringList{};
  // An empty previous address also stops the read early: pagePrevUrl is cleared and the rest keeps
  // its old values.
  QTest::newRow("previous link with empty address")
      << paginator("<a href=\"\" class=\"Prev\">Prev</a><span class=\"this-page\">2</span>") << true << false
      << prevBroken << QStringList{};
  // Plain "&page=" is one of the recognised forms. First and last are made by renumbering the
  // links, the maximum of 3 comes from the link text, and the total of 50 is kept.
  QTest::newRow("&page= numbering")
      << paginator("<a href=\"/g/?v=s&page=1\" class=\"Prev\">Prev</a><span class=\"this-page\">2</span>"
                   "<a href=\"/g/?v=s&page=3\">3</a><a href=\"/g/?v=s&page=3\" class=\"Next\">Next</a>")
      << true << true
      << fields("/g/?v=s&page=1", "/g/?v=s&page=3", "/g/?v=s&page=1", "/g/?v=s&page=3", 2, 3, 50,
                "/g/?v=s&page=[PAGE_NO]")
      << QStringList{};
  // The current page marker is missing: currentPage stays at 7 and so does the menu's count
  // base; the rest is read from the links.
  QTest::newRow("current page marker missing keeps the previous number")
      << paginator("<a href=\"/x/page8/\">8</a><a href=\"/x/page8/\" class=\"Next\">Next</a>") << true << true
      << fields("", "/x/page8/", "/x/page1/", "/x/page8/", 7, 8, 50, "/x/page[PAGE_NO]/") << QStringList{};
  // Textual replacement: on page 3, "?page=34" holds "?page=3".
  QTest::newRow("page=34 becomes page=14 on page 3")
      << paginator("<span class=\"this-page\">3</span><a href=\"/x/?page=34\" class=\"Next\">Next</a>")
      << true << true
      << fields("", "/x/?page=34", "/x/?page=14", "/x/?page=34", 3, 3, 50, "/x/?page=[PAGE_NO]4")
      << QStringList{};
  // No numbering form anywhere: no first or last page, empty template and a log line.
  QTest::newRow("unknown page type")
      << paginator("<span class=\"this-page\">2</span><a href=\"/x/more/\" class=\"Next\">more</a>") << true
      << true << fields("", "/x/more/", "", "", 2, 2, 50, "")
      << QStringList{"unknown page type: /x/more/url: http://www.photos.localhost/x/"};
}

// The previous fields must match the ones used to build the expected values in edgeCases_data.
void TestPaginator::edgeCases()
{
  QFETCH(QString, html);
  QFETCH(bool, found);
  QFETCH(bool, complete);
  QFETCH(PagingFields, expected);
  QFETCH(QStringList, log);

  const PagingFields previous =
      fields("/old/page6/", "/old/page8/", "/old/page1/", "/old/page9/", 7, 9, 50, "/old/page[PAGE_NO]/");
  const QString address = kSite + "/x/";
  const PaginatorResult r = ReadPaginator(html, address, kSite, previous, address);
  QCOMPARE(r.found, found);
  QCOMPARE(r.complete, complete);
  QCOMPARE(r.fields.pagePrevUrl, expected.pagePrevUrl);
  QCOMPARE(r.fields.pageNextUrl, expected.pageNextUrl);
  QCOMPARE(r.fields.pageFirstUrl, expected.pageFirstUrl);
  QCOMPARE(r.fields.pageLastUrl, expected.pageLastUrl);
  QCOMPARE(r.fields.currentPage, expected.currentPage);
  QCOMPARE(r.fields.maxPages, expected.maxPages);
  QCOMPARE(r.fields.totalPicturesInAllPages, expected.totalPicturesInAllPages);
  QCOMPARE(r.fields.pageUrlTemplate, expected.pageUrlTemplate);
  // The log line joins the next address and "url: " with no separator, as in the "unknown page
  // type" row.
  QCOMPARE(r.log, log);
  // Without a template the page menu stays detached and the report button stays visible.
  const bool menu = complete && !expected.pageUrlTemplate.isEmpty();
  QCOMPARE(r.controls.gotoPageMenuAttached, menu);
  QCOMPARE(r.controls.submitPageVisible, !menu);
  // An incomplete read leaves the controls in their reset state: no last caption, an empty menu, a
  // bare previous arrow and no current page text.
  if (!complete) {
    QCOMPARE(r.controls.lastButtonCaption, std::nullopt);
    QVERIFY(r.controls.gotoPageItems.isEmpty());
    QCOMPARE(r.controls.prevCaption, QStringLiteral("<"));
    QVERIFY(r.controls.currentPageText.isEmpty());
  }
}

// BuildPageUrlTemplate reads the last address, or the next one when last is empty, and recognises
// the "pageN" path form and the "&amp;page=", "&page=" and ";page=" query forms; number is the
// page number to be replaced in that address.
void TestPaginator::pageTemplate_data()
{
  QTest::addColumn<QString>("last");
  QTest::addColumn<QString>("next");
  QTest::addColumn<int>("number");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("storedLast");
  QTest::addColumn<bool>("logged");
  QTest::newRow("path") << "/p/page12/"
                        << "/p/page2/" << 12 << "/p/page[PAGE_NO]/"
                        << "/p/page12/" << false;
  // The "&amp;" is unescaped both in the template and in the last address written back.
  QTest::newRow("query, &amp; unescaped") << "/p/?a=1&amp;page=9"
                                          << "" << 9 << "/p/?a=1&page=[PAGE_NO]"
                                          << "/p/?a=1&page=9" << false;
  QTest::newRow("semicolon") << "/p/?s=n;page=7"
                             << "" << 7 << "/p/?s=n;page=[PAGE_NO]"
                             << "/p/?s=n;page=7" << false;
  // The last address stays empty, and the template comes from the next link with its number 2.
  QTest::newRow("next used when last has no page") << ""
                                                   << "/p/page2/" << 2 << "/p/page[PAGE_NO]/"
                                                   << "" << false;
  // No form matches, so the template stays empty, the last address is unchanged and exactly one
  // log line is written.
  QTest::newRow("unknown") << "/p/other/"
                           << "" << 3 << ""
                           << "/p/other/" << true;
}

void TestPaginator::pageTemplate()
{
  QFETCH(QString, last);
  QFETCH(QString, next);
  QFETCH(int, number);
  QFETCH(QString, expected);
  QFETCH(QString, storedLast);
  QFETCH(bool, logged);
  PagingFields f;
  f.pageLastUrl = last;
  f.pageNextUrl = next;
  QStringList log;
  BuildPageUrlTemplate(f, number, QStringLiteral("http://b/"), log);
  QCOMPARE(f.pageUrlTemplate, expected);
  QCOMPARE(f.pageLastUrl, storedLast);
  QCOMPARE(log.size(), logged ? 1 : 0);
  if (logged)
    QCOMPARE(log[0],
             QStringLiteral("unknown page type: url: http://b/")); // T fell back to the empty next address
}

void TestPaginator::gotoPageMenuIsBounded()
{
  // The count comes from digits on the page; a huge one must not build millions of items.
  const QString html = paginator("<span class=\"this-page\">1</span><a href=\"/x/page2/\">2000000000</a>"
                                 "<a href=\"/x/page2/\" class=\"Next\">Next</a>");
  const PaginatorResult r = ReadPaginator(html, kSite + "/x/", kSite, {}, kSite);
  QCOMPARE(r.fields.maxPages, 2000000000);
  // The menu stops at kMaxGotoPageItems entries while maxPages keeps the full number read from the
  // page.
  QCOMPARE(r.controls.gotoPageItems.size(), kMaxGotoPageItems);
}

void TestPaginator::renderedPaginatorReadsLikeItsSource()
{
  // Only a window of the page is turned into source spelling; the result must equal reading the
  // whole page turned into source spelling, wherever the 3000-character cut falls.
  const std::pair<const char *, const char *> spellings[] = {
      {"<DIV class=Paginator>", "<div class=\"Paginator\">"},
      {" class=Prev ", " class=\"Prev\" "},
      {" class=Next ", " class=\"Next\" "},
      {"<SPAN class=this-page>", "<span class=\"this-page\">"},
      {"</DIV>", "</div>"},
      {"<DIV class=Results>", "<div class=\"Results\">"},
      {"</A>", "</a>"},
      {"<A href", "<a href"}};
  // Each pass adds one more leading dot, moving the whole page by up to 39 characters, which is
  // longer than one link tag, so the cut lands at every position within a tag.
  for (int shift = 0; shift < 40; ++shift) {
    QString html = "<p>" + QString(shift, u'.') +
                   "</DIV><DIV class=Paginator><A class=Prev href=\"/x/page4/\">prev</A>"
                   "<SPAN class=this-page>5</SPAN>";
    // The links for pages 6 to 119 make the markup long enough that the 3000-character cut falls
    // inside the link list.
    for (int n = 6; n < 120; ++n)
      html += QStringLiteral("<A href=\"/x/page%1/\">%1</A>").arg(n);
    // The blank before "class=Next" and the one after it are needed for the " class=Next " entry
    // of the spellings table to match.
    html += "<A href=\"/x/page6/\" class=Next >next</A></DIV><DIV class=Results>99 photos</DIV>";
    // The source copy is the same page with each rendered spelling swapped for its quoted,
    // lower-case source spelling.
    QString source = html;
    for (const auto &[from, to] : spellings)
      source.replace(QLatin1String(from), QLatin1String(to));

    const QString address = kSite + "/x/page5/";
    const PaginatorResult windowed = ReadPaginator(html, address, kSite, {}, address);
    const PaginatorResult whole = ReadPaginator(source, address, kSite, {}, address);
    QVERIFY(windowed.found);
    QCOMPARE(windowed.fields, whole.fields);
    QCOMPARE(windowed.controls.gotoPageItems, whole.controls.gotoPageItems);
    QCOMPARE(windowed.controls.lastButtonCaption, whole.controls.lastButtonCaption);
    QCOMPARE(windowed.complete, whole.complete);
  }
}

// A relative stored address gets the site prefix and an absolute one is used as it is. Previous
// unescapes "&amp;", while First keeps it.
void TestPaginator::pagingCommands_data()
{
  QTest::addColumn<int>("command");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("address");
  QTest::newRow("previous, relative with &amp;")
      << int(PagingCommand::Prev) << "/g/pool/?v=s&amp;page=1" << kSite + "/g/pool/?v=s&page=1";
  QTest::newRow("next, absolute") << int(PagingCommand::Next) << "http://other.example/p/page4/"
                                  << "http://other.example/p/page4/";
  QTest::newRow("last") << int(PagingCommand::Last) << "/p/page12/" << kSite + "/p/page12/";
  QTest::newRow("first keeps &amp;") << int(PagingCommand::First) << "/g/?v=s&amp;page=1"
                                     << kSite + "/g/?v=s&amp;page=1";
}

// All four fields start with the same stored value, so any change shows only in the one field that
// belongs to the command.
void TestPaginator::pagingCommands()
{
  QFETCH(int, command);
  QFETCH(QString, stored);
  QFETCH(QString, address);
  PagingFields f;
  f.pagePrevUrl = f.pageNextUrl = f.pageFirstUrl = f.pageLastUrl = stored;
  const PagingCommand cmd = PagingCommand(command);
  QCOMPARE(PagingCommandAddress(cmd, f, kSite), address);
  // The command stores its address back; the other fields are untouched.
  const QString *field = cmd == PagingCommand::Prev   ? &f.pagePrevUrl
                         : cmd == PagingCommand::Next ? &f.pageNextUrl
                         : cmd == PagingCommand::Last ? &f.pageLastUrl
                                                      : &f.pageFirstUrl;
  QCOMPARE(*field, address);
  // The three fields that do not belong to the command must still hold the stored value.
  int untouched = 0;
  for (const QString *other : {&f.pagePrevUrl, &f.pageNextUrl, &f.pageFirstUrl, &f.pageLastUrl})
    untouched += (other != field && *other == stored) ? 1 : 0;
  QCOMPARE(untouched, 3);
}

// The page number is taken from the digits in the caption, so the markers and the ampersand are
// ignored. Every [PAGE_NO] in the template is replaced, and a caption with no digits gives no
// address at all.
void TestPaginator::gotoPageAddress_data()
{
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("address");
  QTest::newRow("current page item") << "> 7 <" << kSite + "/p/page7/x/page7/";
  QTest::newRow("ampersand in caption") << "&12" << kSite + "/p/page12/x/page12/";
  QTest::newRow("no number") << "Goto"
                             << "";
}

void TestPaginator::gotoPageAddress()
{
  QFETCH(QString, caption);
  QFETCH(QString, address);
  const std::optional<QString> to =
      GotoPageAddress(caption, QStringLiteral("/p/page[PAGE_NO]/x/page[PAGE_NO]/"), kSite);
  QCOMPARE(to.value_or(QString()), address);
  QCOMPARE(to.has_value(), !address.isEmpty());
}

// Pages from "from" to "to" are renumbered from a template that is built fresh from the last
// address, or from next when last is empty. A start below 1 begins at 1, and a start past the end
// gives an empty list.
void TestPaginator::savePagesAddresses_data()
{
  QTest::addColumn<QString>("lastUrl");
  QTest::addColumn<QString>("nextUrl");
  QTest::addColumn<int>("maxPages");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QStringList>("expected");
  QTest::addColumn<QString>("logLine");

  const QString stream = QStringLiteral("/photos/a/page%1/");
  QTest::newRow("pages c to m, path form")
      << stream.arg(7) << stream.arg(4) << 7 << 3 << 7
      << QStringList{kSite + stream.arg(3), kSite + stream.arg(4), kSite + stream.arg(5),
                     kSite + stream.arg(6), kSite + stream.arg(7)}
      << QString();
  QTest::newRow("one page") << stream.arg(7) << QString() << 7 << 2 << 2 << QStringList{kSite + stream.arg(2)}
                            << QString();
  QTest::newRow("no page below 1") << stream.arg(7) << QString() << 7 << -1 << 2
                                   << QStringList{kSite + stream.arg(1), kSite + stream.arg(2)} << QString();
  QTest::newRow("empty range") << stream.arg(7) << QString() << 7 << 4 << 3 << QStringList{} << QString();
  // The absolute last address stays absolute, and its "&amp;" becomes "&" in each address.
  QTest::newRow("&amp; query form, absolute")
      << "http://other.example/g/pool/?view=md&amp;page=4" << QString() << 4 << 1 << 2
      << QStringList{"http://other.example/g/pool/?view=md&page=1",
                     "http://other.example/g/pool/?view=md&page=2"}
      << QString();
  QTest::newRow("template from the next link")
      << QString() << "/photos/a/tags/sea/?view=para;page=2" << 2 << 1 << 2
      << QStringList{kSite + "/photos/a/tags/sea/?view=para;page=1",
                     kSite + "/photos/a/tags/sea/?view=para;page=2"}
      << QString();
  // Neither "pg=" nor "pages=" is a page form, so no addresses come back and a log line names the
  // address of the listing.
  QTest::newRow("unknown page type") << "/photos/a/?pg=7&pages=1" << QString() << 7 << 1 << 7 << QStringList{}
                                     << "unknown page type: /photos/a/?pg=7&pages=1url: " + kSite +
                                            "/photos/a/";
  QStringList bounded;
  for (int n = 1; n <= kMaxGotoPageItems; ++n)
    bounded << kSite + stream.arg(n);
  // An end of 2147483647 must neither overflow the loop nor yield more than kMaxGotoPageItems
  // addresses.
  QTest::newRow("never more than the menu's bound")
      << stream.arg(2000000000) << QString() << 2000000000 << 1 << 2147483647 << bounded << QString();
}

void TestPaginator::savePagesAddresses()
{
  QFETCH(QString, lastUrl);
  QFETCH(QString, nextUrl);
  QFETCH(int, maxPages);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QStringList, expected);
  QFETCH(QString, logLine);
  PagingFields fields;
  fields.pageLastUrl = lastUrl;
  fields.pageNextUrl = nextUrl;
  fields.maxPages = maxPages;
  // A stale stored template must not be used, because the expected addresses are built from last
  // or next.
  fields.pageUrlTemplate = QStringLiteral("stale");
  const PagingFields before = fields;
  QStringList log;
  // The fifth argument is the listing's address and appears in the log line, while kSite is the
  // prefix added to relative addresses.
  QCOMPARE(SavePagesAddresses(fields, from, to, kSite, kSite + "/photos/a/", &log), expected);
  QCOMPARE(log, logLine.isEmpty() ? QStringList() : QStringList{logLine});
  QCOMPARE(fields, before); // the window's fields are read, never changed
  // Without a log the same addresses come back.
  QCOMPARE(SavePagesAddresses(fields, from, to, kSite, kSite + "/photos/a/"), expected);
}

QTEST_GUILESS_MAIN(TestPaginator)
#include "test_paginator.moc"
