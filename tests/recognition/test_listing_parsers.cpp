/*
 * Tests how listing pages are recognised and read into thumbnail lines of the form
 * link|image|title. DetectListingLayout picks a layout code from markers in the page,
 * ParseThumbnails and the per-layout parsers cut the page into one chunk per thumbnail, and
 * QuotedValueAfter takes each quoted value, reporting failures as p-coded notices to a NoticeSink.
 * A result without a value means nothing was handed over, while an empty list means a marker was
 * found but no thumbnails. NoticeRecorder collects the notices so tests can compare their count
 * and text, and a default NoticeSink lets the same calls run without a listener.
 */
#include "fixture_pages.h"
#include "recognition/listing_layout.h"
#include "recognition/page_recognition.h"
#include "recognition/quoted_value.h"
#include "recognition/thumbnail_parsers.h"

#include <QtTest>

using namespace pictavo;
using pictavo::testing::readFixturePage;

namespace {

// Image address prefixes used by the fixture pages.
const QString kFarm1 = QStringLiteral("http://farm1.static.photos.localhost/101/");
const QString kFarm2 = QStringLiteral("http://farm2.static.photos.localhost/202/");
const QString kFarm3 = QStringLiteral("http://farm3.static.photos.localhost/303/");
const QString kFarm4 = QStringLiteral("http://farm4.static.photos.localhost/404/");

// The sink captures this, so the recorder must outlive every call the sink is passed to.
struct NoticeRecorder {
  QList<ParseNotice> notices;
  NoticeSink sink()
  {
    return [this](const ParseNotice &n) { notices << n; };
  }
  // The notice texts alone, in the order they arrived.
  QStringList texts() const
  {
    QStringList t;
    for (const ParseNotice &n : notices)
      t << n.text;
    return t;
  }
};

} // namespace

class TestListingParsers : public QObject {
  Q_OBJECT
private slots:
  void fixturePages_data();
  void fixturePages();
  void layoutCodes_data();
  void layoutCodes();
  void quotedValueAfter_data();
  void quotedValueAfter();
  void noticeQuotesAtMostALimitedExcerpt();
  void setParserWithoutLinks_data();
  void setParserWithoutLinks();
  void foundMarkerWithoutChunksHandsOverEmptyList_data();
  void foundMarkerWithoutChunksHandsOverEmptyList();
  void containerWithoutOwnValuesTakesTheNextOnes();
};

void TestListingParsers::fixturePages_data()
{
  QTest::addColumn<QString>("page");
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("displayKind");
  // Whether thumbLines holds a value at all, even an empty list.
  QTest::addColumn<bool>("handedOver");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<int>("notices");

  const QString set = QStringLiteral("/photos/harbourlight/%1/in/set-72157600000000001/");
  // Links outside the set are skipped; a link without a title attribute takes its title from
  // the line's start (the blank is the line break before the link).
  QTest::newRow("set page") << "set_page.html" << 1 << 1 << true
                            << QStringList{set.arg(5001) + u'|' + kFarm1 + "5001_a1b2c3d4_s.jpg|Quay at dawn",
                                           set.arg(5002) + u'|' + kFarm1 +
                                               "5002_b2c3d4e5_s.jpg|Red light, green light",
                                           set.arg(5003) + u'|' + kFarm1 + "5003_c3d4e5f6_s.jpg| <a href=\"" +
                                               set.arg(5003)}
                            << 0;
  // Titles come from the alt text, nothing is decoded; a missing alt is a p202 notice and an
  // empty field, the line is still added.
  QTest::newRow("photo paragraphs")
      << "photo_paragraphs.html" << 2 << 2 << true
      << QStringList{"/photos/gullwatcher/6001/|" + kFarm2 + "6001_d4e5f6a7_t.jpg|Gulls over the pier",
                     "/photos/tidewatch/6002/|" + kFarm2 + "6002_e5f6a7b8_t.jpg|Low tide &amp; mud",
                     "/photos/tidewatch/6003/|" + kFarm2 + "6003_f6a7b8c9_t.jpg|"}
      << 1;
  // Pool links keep the "/in/" suffix the page gives them.
  QTest::newRow("group pool") << "pool.html" << 3 << 3 << true
                              << QStringList{"/photos/gullwatcher/7001/in/pool-coastlines/|" + kFarm3 +
                                                 "7001_0a1b2c3d_t.jpg|Breakwater",
                                             "/photos/tidewatch/7002/in/pool-coastlines/|" + kFarm3 +
                                                 "7002_1b2c3d4e_t.jpg|Dunes at noon"}
                              << 0;
  // Detected by the div without ">", read only with ">" right after the class: nothing handed over.
  QTest::newRow("pool div with a further attribute")
      << "pool_extra_attribute.html" << 3 << 3 << false << QStringList{} << 0;
  // A single container gives layout 4 with the same display kind as the pool.
  QTest::newRow("one container") << "single_container.html" << 4 << 3 << true
                                 << QStringList{"/photos/gullwatcher/7201/|" + kFarm3 +
                                                    "7201_3d4e5f60_t.jpg|Harbour wall",
                                                "/photos/tidewatch/7202/|" + kFarm3 +
                                                    "7202_4e5f6071_t.jpg|Mooring"}
                                 << 0;
  // The second container has no link of its own and takes the third one's.
  QTest::newRow("several containers")
      << "photostream.html" << 5 << 3 << true
      << QStringList{"/photos/harbourlight/5101/|" + kFarm4 + "5101_aa11bb22_m.jpg|Lighthouse",
                     "/photos/harbourlight/5103/|" + kFarm4 + "5102_bb22cc33_m.jpg|Unlinked wreck",
                     "/photos/harbourlight/5103/|" + kFarm4 + "5103_cc33dd44_m.jpg|Fog over the bay"}
      << 0;
  // The hover-class child is skipped; the child whose tag carried the display style before the
  // class becomes a child once the style is removed.
  QTest::newRow("rendered search results")
      << "search_rendered.html" << 8 << 3 << true
      << QStringList{"http://www.photos.localhost/photos/sailor/8001/|" + kFarm3 +
                         "8001_f00d0001_t.jpg|Mooring lines",
                     "http://www.photos.localhost/photos/tidewatch/8003/|" + kFarm3 +
                         "8003_f00d0003_t.jpg|Harbour lights"}
      << 0;
  // Picture pages have layout -1 and display kind 0, and no thumbnails are handed over.
  QTest::newRow("picture page") << "picture_v1.html" << -1 << 0 << false << QStringList{} << 0;
  QTest::newRow("newer picture page") << "picture_v2.html" << -1 << 0 << false << QStringList{} << 0;
}

void TestListingParsers::fixturePages()
{
  QFETCH(QString, page);
  QFETCH(int, layout);
  QFETCH(int, displayKind);
  QFETCH(bool, handedOver);
  QFETCH(QStringList, lines);
  QFETCH(int, notices);

  NoticeRecorder recorder;
  // Layout, display kind, thumbnail lines and notices all come from this one call.
  const ListingRecognition result = RecogniseListingPage(readFixturePage(page), recorder.sink());
  QCOMPARE(result.layout, layout);
  QCOMPARE(result.displayKind, displayKind);
  QCOMPARE(result.thumbLines.has_value(), handedOver);
  if (handedOver)
    QCOMPARE(*result.thumbLines, lines);
  QCOMPARE(recorder.notices.size(), notices);
}

void TestListingParsers::layoutCodes_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<int>("layout");
  const QString container = QStringLiteral("<span class=\"photo_container pc_m\">");
  // A script picture page needs both page_photo_id and page_p.title; with both it outranks the
  // paragraph marker.
  QTest::newRow("script picture page wins over a listing marker")
      << "page_photo_id = 1;\npage_p.title = 'x';\n<p class=\"Photo\">" << -1;
  QTest::newRow("photo id without title is no picture page")
      << "page_photo_id = 1;\n<p class=\"Photo\">" << 2;
  QTest::newRow("newer picture page") << "<div id=\"photo\"><div id=\"setThumbs\">" << -1;
  // The set marker is checked before the paragraph marker and is found with a further attribute
  // after its id.
  QTest::newRow("set before paragraphs") << "<p class=\"Photo\"><div id=\"setThumbs\" class=\"x\">" << 1;
  QTest::newRow("pool with further attribute") << "<div class=\"HoldPhotos\" id=\"p\">" << 3;
  QTest::newRow("one container") << container << 4;
  QTest::newRow("two containers") << container + container << 5;
  // Counting uses the shared class text, so a span and a div container together count as two.
  QTest::newRow("fragment twice, one container marker")
      << container + "<div class=\"photo_container pc_t\">" << 5;
  // The search block is recognised only in its rendered, unquoted form.
  QTest::newRow("container marker is case-sensitive") << "<SPAN class=\"photo_container pc_m\">" << -1;
  QTest::newRow("rendered search block") << "<DIV id=ResultsThumbsDiv class=ResultsThumbs>" << 8;
  QTest::newRow("search block as source") << "<div id=\"ResultsThumbsDiv\" class=\"ResultsThumbs\">" << -1;
  QTest::newRow("nothing known") << "<html><body>hello</body></html>" << -1;
}

void TestListingParsers::layoutCodes()
{
  QFETCH(QString, html);
  QFETCH(int, layout);
  QCOMPARE(DetectListingLayout(html), layout);
}

void TestListingParsers::quotedValueAfter_data()
{
  QTest::addColumn<QString>("marker");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("notice");
  // The first href after the marker wins.
  QTest::newRow("first value after the marker") << "<a href="
                                                << "x <a href=\"/p/1/\"><a href=\"/p/2/\">"
                                                << "/p/1/"
                                                << "";
  // A quote at the end of the marker is removed before matching, and notices then name the marker
  // without it.
  QTest::newRow("quote removed from the marker") << "alt=\""
                                                 << "<img alt=\"Sky\">"
                                                 << "Sky"
                                                 << "";
  // p202: the marker is missing, and the notice quotes the whole text.
  QTest::newRow("missing marker: p202") << "<img src="
                                        << "<p>no picture</p>"
                                        << ""
                                        << "p202: parsing failed, tag=<img src=, html=<p>no picture</p>";
  // p203: the marker is found but no quote follows it; the excerpt starts at the marker.
  QTest::newRow("no quote: p203") << "<img src="
                                  << "<p><img src=x.jpg></p>"
                                  << ""
                                  << "p203: parsing failed, tag=<img src=, html=<img src=x.jpg></p>";
  // p204: an opening quote without a closing one; the excerpt starts after the opening quote.
  QTest::newRow("one quote: p204") << "alt=\""
                                   << "<img alt=\"Sky>"
                                   << ""
                                   << "p204: parsing failed, tag=alt=, html=Sky>";
}

void TestListingParsers::quotedValueAfter()
{
  QFETCH(QString, marker);
  QFETCH(QString, text);
  QFETCH(QString, value);
  QFETCH(QString, notice);
  NoticeRecorder recorder;
  QCOMPARE(QuotedValueAfter(marker, text, recorder.sink()), value);
  QCOMPARE(recorder.texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
  // Every notice from QuotedValueAfter is of the message-box kind.
  for (const ParseNotice &n : recorder.notices)
    QCOMPARE(n.kind, NoticeKind::MessageBox);
  // Without a listener the same call just returns the value.
  QCOMPARE(QuotedValueAfter(marker, text, NoticeSink()), value);
}

void TestListingParsers::noticeQuotesAtMostALimitedExcerpt()
{
  const QString page = QString(5000, u'x');
  NoticeRecorder recorder;
  QuotedValueAfter(u"<a href=", page, recorder.sink());
  QCOMPARE(recorder.notices.size(), 1);
  const QString prefix = QStringLiteral("p202: parsing failed, tag=<a href=, html=");
  // The quoted HTML is cut to kNoticeHtmlLimit characters and ends with "...".
  QCOMPARE(recorder.notices[0].text, prefix + QString(kNoticeHtmlLimit, u'x') + "...");
}

void TestListingParsers::setParserWithoutLinks_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<QStringList>("notices");
  // A set block with an end but no links reports p101 and hands over nothing.
  QTest::newRow("no link in the block: p101")
      << "<div id=\"setThumbs\">no links</div><div id=\"vsPagination\">"
      << QStringList{"p101: parsing failed"};
  // Without the pagination block that closes the set block nothing is read and no notice is given.
  QTest::newRow("no block end: nothing at all")
      << "<div id=\"setThumbs\"><a href=\"x/in/set-1/\">x</a>" << QStringList{};
}

void TestListingParsers::setParserWithoutLinks()
{
  QFETCH(QString, html);
  QFETCH(QStringList, notices);
  NoticeRecorder recorder;
  QVERIFY(!ParseSetThumbs(html, recorder.sink()).has_value());
  QCOMPARE(recorder.texts(), notices);
}

void TestListingParsers::foundMarkerWithoutChunksHandsOverEmptyList_data()
{
  QTest::addColumn<int>("layout");
  QTest::addColumn<QString>("html");
  // For each of these layouts a found marker with nothing readable inside hands over an empty list
  // rather than no value.
  QTest::newRow("paragraph without its end") << 2 << "<p class=\"Photo\"><a href=\"/p/1/\">";
  QTest::newRow("pool without paragraphs") << 3 << "<div class=\"HoldPhotos\"></div>";
  QTest::newRow("container without pool paragraphs") << 4 << "<span class=\"photo_container pc_m\"></span>";
  QTest::newRow("search block without children")
      << 8 << "<DIV id=ResultsThumbsDiv class=ResultsThumbs></DIV>";
}

void TestListingParsers::foundMarkerWithoutChunksHandsOverEmptyList()
{
  QFETCH(int, layout);
  QFETCH(QString, html);
  const ThumbLines lines = ParseThumbnails(layout, html, NoticeSink());
  QVERIFY(lines.has_value());
  QVERIFY(lines->isEmpty());
}

void TestListingParsers::containerWithoutOwnValuesTakesTheNextOnes()
{
  // Values are searched in the whole rest of the page, across any number of containers, and a
  // value missing from the rest gives one p202 notice per container.
  QString html;
  // Fifty containers without links or images, followed only by one final link and image.
  for (int i = 0; i < 50; ++i)
    html += "<span class=\"photo_container pc_s\"><i>" + QString::number(i) + "</i></span>";
  html += QStringLiteral("<a href=\"/last/\"><img src=\"/last.jpg\">");
  NoticeRecorder recorder;
  const ThumbLines lines = ParseContainerThumbs(html, recorder.sink());
  QVERIFY(lines.has_value());
  QCOMPARE(lines->size(), 50);
  // Each container takes the first link and image after it, so all fifty lines share /last/ and
  // /last.jpg, with empty titles.
  for (const QString &line : *lines)
    QCOMPARE(line, QStringLiteral("/last/|/last.jpg|"));
  QCOMPARE(recorder.notices.size(), 50);
  // The last notice's excerpt begins with the container's class text.
  QVERIFY(recorder.notices.last().text.startsWith(u"p202: parsing failed, tag=alt=, html=span class="));
}

QTEST_GUILESS_MAIN(TestListingParsers)
#include "test_listing_parsers.moc"
