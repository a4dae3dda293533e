// The main browser against the demo site: each page kind recognised and shown in the page-kind
// panels, the new-HTML repeat filter, navigations the handlers ignore, the rendered HTML in the
// old engine's style, the cookie bridge, the hidden browser and the old-engine warning.
// One executable, so the browser engine starts once.

#include "browser_fixture.h"
#include "webengine_test_env.h"

#include "demo_catalogue.h"
#include "net/ie_http.h"
#include "recognition/hidden_browser.h"
#include "recognition/listing_layout.h"
#include "recognition/old_engine_warning.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>

#include <atomic>
#include <thread>

using namespace pictavo;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(pictavo::ListingRecognition)
Q_DECLARE_METATYPE(pictavo::PaginatorResult)
Q_DECLARE_METATYPE(pictavo::ParseNotice)

namespace {

const DemoPicture &pictureOf(const QString &account, int index)
{
  const DemoCatalogue &c = demoCatalogue();
  return c.pictures[c.account(account)->pictures[index]];
}

// What the pure reader makes of the page fetched without a browser: the window must show the same.
TImageData readWithoutBrowser(const QString &url)
{
  TIEHttp http;
  http.ExecuteUrl(url);
  RecognitionContext context;
  return RecognisePicturePage(QString::fromUtf8(http.ResultMs), url, context);
}

} // namespace

class TestMainBrowser : public QObject {
  Q_OBJECT
  testing::BrowserWindow w;

private slots:
  void initTestCase();
  void cleanupTestCase();

  void pictureSheetShowsThePicture_data();
  void pictureSheetShowsThePicture();
  void listingEndsOnListingSheet_data();
  void listingEndsOnListingSheet();
  void unrecognisedPageShowsItsText_data();
  void unrecognisedPageShowsItsText();
  void blankAndForeignFramesAreIgnored();
  void blankMainNavigationIsNotRecorded();
  void navigationDuringParseIsCancelled();
  void reloadWithSameSourceIsNotParsedAgainButGoIs();
  void pageStillLoadingIsNotParsed();
  void searchPageIsReadFromItsRendering();
  void addressBoxFollowsRedirects();
  void backButtonFollowsHistory();
  void serialiserWritesTheOldEngineStyle_data();
  void serialiserWritesTheOldEngineStyle();
  void bigListingParseTime();
  void signInCarriesOverToTransfers();
  void hiddenBrowserRendersSearchResults();
  void hiddenBrowserReturnsAtOnceWhenClosing();
  void oldEngineWarning();
};

void TestMainBrowser::initTestCase()
{
  qRegisterMetaType<ListingRecognition>();
  qRegisterMetaType<PaginatorResult>();
  QVERIFY(w.start());
  // Before any page: the unrecognised panel on ts2, the status red.
  QCOMPARE(w.panels->currentSheet(), w.panels->ts2);
  QVERIFY(!w.panels->panel_unrecognized_page->isHidden());
  QVERIFY(w.panels->panel_flickr_page->isHidden());
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Red);
}

void TestMainBrowser::cleanupTestCase()
{
  w.stop();
}

void TestMainBrowser::pictureSheetShowsThePicture_data()
{
  QTest::addColumn<QString>("account");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("pageVersion");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("script variables") << "harbourlight" << 0 << 1 << "";
  QTest::newRow("link and meta tags") << "mira_k" << 1 << 2 << "";
  QTest::newRow("link and meta tags, in a set") << "northwind" << 3 << 2 << "in/photostream/";
  QTest::newRow("script variables, non-ASCII title") << "northwind" << 2 << 1 << "";
}

void TestMainBrowser::pictureSheetShowsThePicture()
{
  QFETCH(QString, account);
  QFETCH(int, index);
  QFETCH(int, pageVersion);
  QFETCH(QString, suffix);
  const DemoPicture &p = pictureOf(account, index);
  const QString address = w.site.picturePageUrl(p, suffix);
  const TImageData expected = readWithoutBrowser(address);
  QCOMPARE(expected.ImageId, p.id);

  const int before = w.parses;
  QVERIFY(w.open(address));
  QCOMPARE(w.parses, before + 1);
  QCOMPARE(w.edURL->text(), address);
  QCOMPARE(w.panels->edImageID->text(), p.id);
  QCOMPARE(w.panels->edImageSecretID->text(), p.secret);
  QCOMPARE(w.panels->edImageName->text(), expected.ImageName);
  QVERIFY(!w.panels->edImageName->text().isEmpty());
  QCOMPARE(w.handlers->currentImageData.PageVersion, pageVersion);
  QCOMPARE(w.handlers->currentImageData.ImageIdX, p.id + u'_' + p.secret);
  QCOMPARE(w.handlers->currentImageData.PageUrl, address);
  QCOMPARE(w.panels->cbAllSizesAvailable->isChecked(), expected.AllSizesAvailable);
  QCOMPARE(w.panels->currentSheet(), w.panels->ts1);
  QVERIFY(!w.panels->panel_flickr_page->isHidden());
  QVERIFY(w.panels->panel_unrecognized_page->isHidden());
  QVERIFY(w.panels->labelWorking->isHidden());
  QVERIFY(w.panels->bSaveImage->isEnabled());
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Blue);
  QVERIFY(w.handlers->documentParsed);
  QVERIFY(!w.handlers->pageTitle.isEmpty());
}

void TestMainBrowser::listingEndsOnListingSheet_data()
{
  const DemoCatalogue &c = demoCatalogue();
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("thumbs");
  const DemoSet *set = nullptr;
  for (const DemoSet &s : c.sets)
    if (s.account == u"harbourlight" && !set)
      set = &s;
  QTest::newRow("photostream") << "/photos/harbourlight/" << 5 << kDemoPhotostreamPerPage;
  QTest::newRow("set") << QStringLiteral("/photos/harbourlight/sets/%1/").arg(set->id) << 1
                       << kDemoSetPerPage;
  QTest::newRow("favorites") << "/photos/mira_k/favorites/" << 4 << kDemoFavoritesPerPage;
  QTest::newRow("group pool") << "/groups/harbours/pool/" << 3 << kDemoPoolPerPage;
  const int tagged = int(c.picturesWithTag(QStringLiteral("northwind"), QStringLiteral("harbour")).size());
  QTest::newRow("photo paragraphs") << "/photos/northwind/tags/harbour/?view=para;page=1" << 2
                                    << qMin(tagged, kDemoTagPerPage);
}

void TestMainBrowser::listingEndsOnListingSheet()
{
  QFETCH(QString, path);
  QFETCH(int, layout);
  QFETCH(int, thumbs);
  w.listings.clear();
  QSignalSpy changed(w.handlers, &MainBrowserHandlers::listingChanged);
  QVERIFY(w.open(w.url(path)));
  QCOMPARE(w.listings.size(), 1);
  QCOMPARE(w.listings[0].layout, layout);
  QVERIFY(w.listings[0].thumbLines.has_value());
  QCOMPARE(w.listings[0].thumbLines->size(), thumbs);
  QCOMPARE(changed.size(), 1);
  QCOMPARE(w.handlers->lastListingUrl, w.url(path));
  QCOMPARE(w.panels->currentSheet(), w.panels->ts4);
  QVERIFY(!w.panels->bSaveMultiple->isHidden());
  QVERIFY(w.panels->edImageID->text().isEmpty());
  QVERIFY(w.handlers->currentImageData.ImageId.isEmpty());
}

void TestMainBrowser::unrecognisedPageShowsItsText_data()
{
  QTest::addColumn<QString>("path");
  QTest::newRow("home") << "/";
  QTest::newRow("list of sets") << "/photos/harbourlight/sets/";
  QTest::newRow("sign-in page") << "/signin/";
}

void TestMainBrowser::unrecognisedPageShowsItsText()
{
  QFETCH(QString, path);
  // From a picture page, so the panels must change.
  QVERIFY(w.open(w.site.picturePageUrl(pictureOf(QStringLiteral("harbourlight"), 1))));
  QCOMPARE(w.panels->currentSheet(), w.panels->ts1);
  QVERIFY(w.open(w.url(path)));
  QCOMPARE(w.panels->currentSheet(), w.panels->ts2);
  QVERIFY(!w.panels->panel_unrecognized_page->isHidden());
  QVERIFY(w.panels->panel_flickr_page->isHidden());
  QCOMPARE(w.panels->labelUnrecognized->text(),
           QStringLiteral("Please navigate to a single picture page\r\nor to a thumbnails view."));
  QVERIFY(w.panels->edImageID->text().isEmpty());
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Blue);
}

void TestMainBrowser::blankAndForeignFramesAreIgnored()
{
  const DemoPicture &p = pictureOf(QStringLiteral("harbourlight"), 2);
  QVERIFY(w.open(w.site.picturePageUrl(p)));
  QCOMPARE(w.panels->edImageID->text(), p.id);
  const QString navigating = w.handlers->navigatingUrl;
  const QString original = w.wb->original_url;
  const QString foreign = QStringLiteral("http://127.0.0.1:%1/").arg(w.site.port());

  QSignalSpy before(w.wb, &TWebBrowserK::BeforeNavigate2);
  QSignalSpy reset(w.handlers, &MainBrowserHandlers::picturePanelReset);
  QVERIFY(w.run(QStringLiteral("var f = document.createElement('iframe'); f.src = 'about:blank';"
                               "document.body.appendChild(f);")));
  QVERIFY(w.settle());
  // about:blank: not even the owner's handler hears of it, and nothing is recorded.
  QCOMPARE(before.size(), 0);
  QCOMPARE(w.wb->original_url, original);

  QVERIFY(w.run(QStringLiteral("var g = document.createElement('iframe'); g.id = 'foreign'; g.src = '%1';"
                               "document.body.appendChild(g);")
                    .arg(foreign)));
  QTRY_VERIFY_WITH_TIMEOUT(!before.isEmpty(), testing::kLoadTimeoutMs);
  QVERIFY(w.settle());
  // The foreign frame reached the owner's handler, which left the page alone.
  QCOMPARE(before.last().at(0).toString(), foreign);
  QCOMPARE(before.last().at(1).toBool(), false);
  QCOMPARE(w.wb->original_url, foreign);
  QCOMPARE(reset.size(), 0);
  QCOMPARE(w.handlers->navigatingUrl, navigating);
  QCOMPARE(w.panels->edImageID->text(), p.id);
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Blue);
  QVERIFY(w.handlers->documentParsed);
}

void TestMainBrowser::blankMainNavigationIsNotRecorded()
{
  const DemoPicture &p = pictureOf(QStringLiteral("mira_k"), 2);
  QVERIFY(w.open(w.site.picturePageUrl(p)));
  const QString original = w.wb->original_url;
  QSignalSpy before(w.wb, &TWebBrowserK::BeforeNavigate2);
  QSignalSpy reset(w.handlers, &MainBrowserHandlers::picturePanelReset);
  QSignalSpy checks(w.wb, &TWebBrowserK::checkDone);
  QVERIFY(w.open(QStringLiteral("about:blank"), false));
  // Not recorded and no reset, but its events still ran the checks.
  QCOMPARE(before.size(), 0);
  QCOMPARE(reset.size(), 0);
  QCOMPARE(w.wb->original_url, original);
  QVERIFY(checks.size() >= 2);
}

void TestMainBrowser::navigationDuringParseIsCancelled()
{
  const DemoPicture &p = pictureOf(QStringLiteral("harbourlight"), 3);
  QVERIFY(w.open(w.site.picturePageUrl(p)));
  QSignalSpy message(w.handlers, &MainBrowserHandlers::showMessage);
  // As if a parse were running when the user clicks a link.
  w.panels->labelWorking->show();
  bool cancel = false;
  w.handlers->wbMainBrowserBeforeNavigate2(w.url(QStringLiteral("/")), true, &cancel);
  w.panels->labelWorking->hide();
  QVERIFY(cancel);
  QCOMPARE(message.size(), 1);
  QCOMPARE(message[0][0].toString(), QStringLiteral("label_working.Visible = true"));
  QCOMPARE(w.panels->edImageID->text(), p.id);

  // Addresses of other sites and the search sidebar are not the handler's business.
  QSignalSpy reset(w.handlers, &MainBrowserHandlers::picturePanelReset);
  for (const QString &other :
       {QStringLiteral("http://ads.example.net/frame"), w.url(QStringLiteral("/search_sidebar/?x=1"))}) {
    cancel = false;
    w.handlers->wbMainBrowserBeforeNavigate2(other, false, &cancel);
    QVERIFY(!cancel);
  }
  QCOMPARE(reset.size(), 0);
  QCOMPARE(w.panels->edImageID->text(), p.id);
}

void TestMainBrowser::reloadWithSameSourceIsNotParsedAgainButGoIs()
{
  const DemoPicture &p = pictureOf(QStringLiteral("northwind"), 5);
  const QString address = w.site.picturePageUrl(p);
  QVERIFY(w.open(address));
  const int parsed = w.parses;
  QSignalSpy loaded(w.wb, &TWebBrowserK::DocumentComplete);
  w.wb->reload();
  QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
  QVERIFY(w.settle());
  QCOMPARE(w.parses, parsed);
  QCOMPARE(w.panels->edImageID->text(), p.id);
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Blue);
  // Even when a check raises the event again for the reloaded page, the same source is not read.
  w.handlers->wbMainBrowserNewHTML();
  QCOMPARE(w.parses, parsed);

  // "Go" forgets the last source: the same page is read again.
  QVERIFY(w.open(address, true));
  QCOMPARE(w.parses, parsed + 1);
  QCOMPARE(w.panels->edImageID->text(), p.id);
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Blue);
  // A plain navigation to the same address is not.
  QVERIFY(w.open(address, false));
  QCOMPARE(w.parses, parsed + 1);
}

void TestMainBrowser::pageStillLoadingIsNotParsed()
{
  // The page arrives in pieces: the checks while it loads (at the commit and from the check
  // timer) see a source without "</body>" and leave it; it is read once, complete.
  const DemoPicture &p = pictureOf(QStringLiteral("harbourlight"), 6);
  const QString path = QStringLiteral("/photos/%1/%2/").arg(p.account, p.id);
  w.site.setFault(path, DemoFault::slow(1500, 700));
  const int parsed = w.parses;
  QList<int> parsesAtNewHtml;
  bool loading = true;
  auto connection = connect(w.wb, &TWebBrowserK::NewHTML, this, [&] {
    if (loading)
      parsesAtNewHtml << w.parses;
  });
  QSignalSpy loaded(w.wb, &TWebBrowserK::DocumentComplete);
  w.handlers->Go(w.url(path));
  QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
  loading = false;
  QVERIFY(w.settle());
  disconnect(connection);
  w.site.clearFault(path);
  // Whether a check ran before the last piece arrived depends on the machine's speed, so it is only
  // reported; what must hold is that every check while loading left the page unread.
  qInfo("checks while the page loaded: %lld", qint64(parsesAtNewHtml.size()));
  for (int atCheck : parsesAtNewHtml)
    QCOMPARE(atCheck, parsed);
  QCOMPARE(w.parses, parsed + 1); // the page read once, complete
  QCOMPARE(w.panels->edImageID->text(), p.id);
}

void TestMainBrowser::searchPageIsReadFromItsRendering()
{
  const QString query = QStringLiteral("harbour");
  const int results = int(demoCatalogue().search(query).size());
  QVERIFY(results > kDemoSearchPerPage);
  const QString address = w.url(QStringLiteral("/search/?q=harbour&w=all"));
  w.listings.clear();
  w.paginators.clear();
  QVERIFY(w.open(address));
  QCOMPARE(w.listings.size(), 1);
  QCOMPARE(w.listings[0].layout, 8);
  QCOMPARE(w.listings[0].thumbLines->size(), kDemoSearchPerPage);
  QVERIFY(w.listings[0].thumbLines->at(0).startsWith(u"/photos/"));
  QCOMPARE(w.panels->currentSheet(), w.panels->ts4);
  QCOMPARE(w.handlers->lastHtmlWithSlashBODY, w.wb->GetBrowserHtml_Inner());
  // The rendering is in the old engine's style, so the result block and paginator markers hold.
  const QString rendered = w.wb->GetBrowserHtml_Inner();
  for (const QString &marker :
       {QStringLiteral("<DIV id=ResultsThumbsDiv class=ResultsThumbs>"),
        QStringLiteral("<DIV style=\"DISPLAY: block\" class=ResultsThumbsChild><A href=\"/photos/"),
        QStringLiteral("<DIV class=Paginator>"), QStringLiteral("<SPAN class=this-page>1</SPAN>"),
        QStringLiteral(" class=Next "), QStringLiteral("<DIV class=Results>"), QStringLiteral("</BODY>")})
    QVERIFY2(rendered.contains(marker), qPrintable(marker));
  QVERIFY(!rendered.contains(u"<div"));
  // The source as the engine serialises it has none of them.
  QCOMPARE(DetectListingLayout(w.wb->GetBrowserHtml2()), -1);
  QCOMPARE(w.paginators.size(), 1);
  QVERIFY(w.paginators[0].found);
  QCOMPARE(w.handlers->paging.currentPage, 1);
  QCOMPARE(w.handlers->paging.totalPicturesInAllPages, results);
  QVERIFY(w.handlers->paging.pageNextUrl.contains(u"page=2"));

  // The pointer's highlight on one result: a change, but no new reading.
  const int parsed = w.parses;
  QVERIFY(w.run(QStringLiteral("document.querySelector('.ResultsThumbsChild')"
                               ".dispatchEvent(new MouseEvent('mouseover'));")));
  QSignalSpy done(w.wb, &TWebBrowserK::checkDone);
  w.wb->CheckIfNewHTML();
  QVERIFY(done.wait(testing::kLoadTimeoutMs));
  QCOMPARE(done.last().at(0).toBool(), true); // the rendering changed
  QVERIFY(w.wb->GetBrowserHtml_Inner().contains(u"class=\"ResultsThumbsChild ResultsThumbsChild_hover\""));
  QCOMPARE(w.parses, parsed);

  // Any other change is read again.
  QVERIFY(w.run(QStringLiteral("var d = document.getElementById('ResultsThumbsDiv');"
                               "d.removeChild(d.lastChild);")));
  w.listings.clear();
  w.wb->CheckIfNewHTML();
  QVERIFY(done.wait(testing::kLoadTimeoutMs));
  QCOMPARE(w.parses, parsed + 1);
  QCOMPARE(w.listings.size(), 1);
  // The removed result is gone, and the highlighted one is no plain result child for the reader.
  QCOMPARE(w.listings[0].thumbLines->size(), kDemoSearchPerPage - 2);
}

void TestMainBrowser::addressBoxFollowsRedirects()
{
  w.site.setFault(QStringLiteral("/moved/"), DemoFault::redirect(QStringLiteral("/photos/mira_k/")));
  const QString typed = w.url(QStringLiteral("/moved/"));
  w.edURL->setText(typed);
  QVERIFY(w.open(typed));
  w.site.clearFault(QStringLiteral("/moved/"));
  QCOMPARE(w.edURL->text(), w.url(QStringLiteral("/photos/mira_k/")));
  QCOMPARE(w.handlers->lastListingUrl, w.url(QStringLiteral("/photos/mira_k/")));
  QCOMPARE(w.panels->currentSheet(), w.panels->ts4);
}

void TestMainBrowser::backButtonFollowsHistory()
{
  QVERIFY(w.open(w.url(QStringLiteral("/"))));
  QVERIFY(w.open(w.url(QStringLiteral("/photos/northwind/"))));
  QTRY_VERIFY_WITH_TIMEOUT(w.bGoBack->isEnabled(), testing::kLoadTimeoutMs);
  QVERIFY(!w.bGoForward->isEnabled());
  QSignalSpy loaded(w.wb, &TWebBrowserK::DocumentComplete);
  w.wb->GoBack();
  QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
  QVERIFY(w.settle());
  QTRY_VERIFY_WITH_TIMEOUT(w.bGoForward->isEnabled(), testing::kLoadTimeoutMs);
  QCOMPARE(w.edURL->text(), w.url(QStringLiteral("/")));
}

void TestMainBrowser::serialiserWritesTheOldEngineStyle_data()
{
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("rendered");
  QTest::newRow("simple values unquoted, others quoted")
      << R"(<div id="a1" class="x-y_z.0" title="two words" data-u="/p/q/">t</div>)"
      << R"(<DIV id=a1 class=x-y_z.0 title="two words" data-u="/p/q/">t</DIV>)";
  QTest::newRow("style names upper case") << R"(<p style="display:block;  margin-left : 2px;">x</p>)"
                                          << R"(<P style="DISPLAY: block; MARGIN-LEFT: 2px">x</P>)";
  QTest::newRow("void elements, empty value, escapes")
      << R"(<span title="">a &amp; b &lt;c&gt;&nbsp;<br><img src="/i.jpg" alt='say "hi"'></span>)"
      << R"(<SPAN title="">a &amp; b &lt;c&gt;&nbsp;<BR><IMG src="/i.jpg" alt="say &quot;hi&quot;"></SPAN>)";
  QTest::newRow("script text raw, comments kept") << R"(<script>var a = 1 < 2 && "x";</script><!-- note -->)"
                                                  << R"(<SCRIPT>var a = 1 < 2 && "x";</SCRIPT><!-- note -->)";
}

void TestMainBrowser::serialiserWritesTheOldEngineStyle()
{
  QFETCH(QString, body);
  QFETCH(QString, rendered);
  // A page of the demo site, its body replaced by the case.
  QVERIFY(w.open(w.url(QStringLiteral("/signin/"))));
  QVERIFY(w.run(QStringLiteral("document.body.innerHTML = %1;")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact))
                             .mid(1)
                             .chopped(1))));
  QVERIFY(w.settle());
  const QString inner = w.wb->GetBrowserHtml_Inner();
  QVERIFY2(inner.contains(QStringLiteral("<BODY>") + rendered + QStringLiteral("</BODY>")),
           qPrintable(inner.right(400)));
  QVERIFY(inner.startsWith(u"<HEAD>"));
  // The document source keeps the engine's own spelling.
  QVERIFY(w.wb->GetBrowserHtml2().contains(u"</body>"));
}

void TestMainBrowser::bigListingParseTime()
{
  // A photostream page grown past 1 MB: the time its reading takes in the window is reported.
  QVERIFY(w.open(w.url(QStringLiteral("/photos/harbourlight/"))));
  QVERIFY(w.run(QStringLiteral(
      "var parts = [];"
      "for (var i = 0; i < 4200; i++) {"
      "  parts.push('<span class=\"photo_container pc_m\"><a href=\"/photos/harbourlight/' + (1000000000 + "
      "i) +"
      "    '/\" title=\"Picture number ' + i + '\"><img src=\"http://farm1.static.photos.localhost/1/' +"
      "    (1000000000 + i) + '_0123456789_m.jpg\" width=\"240\" height=\"180\" alt=\"Picture number ' + i +"
      "    '\" class=\"pc_img\"></a></span>\\n');"
      "}"
      "document.body.innerHTML = parts.join('');")));
  w.listings.clear();
  QVERIFY(w.settle());
  QVERIFY(w.wb->GetBrowserHtml2().size() > 1000000);
  QCOMPARE(w.listings.size(), 1);
  QCOMPARE(w.listings[0].thumbLines->size(), 4200);
  qInfo("parse of a %lld-character listing in the window: %.1f ms", qlonglong(w.wb->GetBrowserHtml2().size()),
        w.handlers->lastParseMs());
  // And what one check of it costs: the serialising script and the hand-over of both texts.
  QSignalSpy done(w.wb, &TWebBrowserK::checkDone);
  QElapsedTimer clock;
  clock.start();
  w.wb->CheckIfNewHTML();
  QVERIFY(done.wait(testing::kLoadTimeoutMs));
  qInfo("one check of it (serialise and hand over, asynchronous): %lld ms", qlonglong(clock.elapsed()));
}

void TestMainBrowser::signInCarriesOverToTransfers()
{
  const QString pictureAddress = w.site.picturePageUrl(pictureOf(QStringLiteral("harbourlight"), 5));
  {
    TIEHttp http(w.jar);
    http.ExecuteUrl(pictureAddress);
    QVERIFY(!QString::fromUtf8(http.ResultMs).contains(u"Signed in as"));
  }
  // The browser keeps its data, cookies included, in the data folder.
  QCOMPARE(w.profile->persistentStoragePath(), QDir(w.dataFolder.path()).filePath(QStringLiteral("browser")));
  QCOMPARE(w.profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
  QVERIFY(!w.profile->isOffTheRecord());
  QVERIFY(w.open(w.url(QStringLiteral("/signin/"))));
  QSignalSpy copied(w.bridge, &BrowserCookieBridge::cookieCopied);
  QSignalSpy loaded(w.wb, &TWebBrowserK::DocumentComplete);
  QVERIFY(w.run(QStringLiteral("document.querySelector('input[name=username]').value = 'tester';"
                               "document.getElementById('signin_form').submit();")));
  QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
  QTRY_VERIFY_WITH_TIMEOUT(!copied.isEmpty(), testing::kLoadTimeoutMs);
  QCOMPARE(copied.last().at(0).toString(), QStringLiteral("demo_session"));
  QVERIFY(w.settle());

  TIEHttp http(w.jar);
  http.ExecuteUrl(pictureAddress);
  QVERIFY(QString::fromUtf8(http.ResultMs).contains(u"Signed in as <b>tester</b>"));

  // Signing out in the browser removes the cookie from the transfers too.
  QVERIFY(w.open(w.url(QStringLiteral("/signout/"))));
  QTRY_VERIFY_WITH_TIMEOUT(!copied.isEmpty() && !copied.last().at(1).toBool(), testing::kLoadTimeoutMs);
  TIEHttp after(w.jar);
  after.ExecuteUrl(pictureAddress);
  QVERIFY(!QString::fromUtf8(after.ResultMs).contains(u"Signed in as"));
}

void TestMainBrowser::hiddenBrowserRendersSearchResults()
{
  std::atomic<bool> closing{false};
  HiddenBrowser hidden(w.profile, &closing);
  QCOMPARE(hidden.WebBrowser3()->size(), QSize(9, 8));
  QVERIFY(hidden.WebBrowser3()->testAttribute(Qt::WA_DontShowOnScreen)); // never on screen
  const QString address = w.url(QStringLiteral("/search/?q=night&w=all"));
  const int expected =
      int(qMin<qsizetype>(demoCatalogue().search(QStringLiteral("night")).size(), kDemoSearchPerPage));
  QVERIFY(expected > 0);

  // As the page worker calls it: from its own thread, waiting for the GUI thread.
  QString html;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    html = hidden.RenderInHiddenBrowser(address, 10s);
    finished = true;
  });
  const bool returned = QTest::qWaitFor([&] { return finished.load(); }, 20000);
  worker.join();
  QVERIFY(returned);
  QVERIFY(html.contains(u"/BODY"));
  const ListingRecognition listing = RecogniseListingPage(html, {});
  QCOMPARE(listing.layout, 8);
  QCOMPARE(listing.thumbLines->size(), expected);

  // From the GUI thread directly, for a second address.
  const QString second = hidden.RenderInHiddenBrowser(w.url(QStringLiteral("/search/?q=harbour&w=all")), 10s);
  QCOMPARE(RecogniseListingPage(second, {}).thumbLines->size(), kDemoSearchPerPage);
}

void TestMainBrowser::hiddenBrowserReturnsAtOnceWhenClosing()
{
  std::atomic<bool> closing{false};
  HiddenBrowser hidden(w.profile, &closing);
  // A page that takes far longer than the test: the close must end the wait.
  w.site.setFault(QStringLiteral("/search/"), DemoFault::slow(64, 2000));
  QTimer::singleShot(300, [&] { closing = true; });
  QElapsedTimer clock;
  clock.start();
  hidden.RenderInHiddenBrowser(w.url(QStringLiteral("/search/?q=sea&w=all")), 60s);
  w.site.clearFault(QStringLiteral("/search/"));
  QVERIFY(clock.elapsed() < 30000);
  // Closed: no GUI work at all, from any thread.
  QVERIFY(hidden.RenderInHiddenBrowser(w.url(QStringLiteral("/")), 10s).isEmpty());
  QString fromWorker = QStringLiteral("untouched");
  std::thread worker([&] { fromWorker = hidden.RenderInHiddenBrowser(w.url(QStringLiteral("/")), 10s); });
  worker.join(); // would deadlock if the call waited for this (blocked) GUI thread
  QVERIFY(fromWorker.isEmpty());
}

void TestMainBrowser::oldEngineWarning()
{
  QVERIFY(TWebBrowserK::GetIEVersionMajor() >= 7);
  QVERIFY(!OldEngineVersionWarning().has_value());
  QVERIFY(!OldEngineVersionWarning(7).has_value());
  const auto warning = OldEngineVersionWarning(6);
  QVERIFY(warning.has_value());
  QVERIFY(warning->startsWith(u"It looks like you have an old version of Internet Explorer."));
}

PICTAVO_WEBENGINE_TEST_MAIN(TestMainBrowser)
#include "test_main_browser.moc"
