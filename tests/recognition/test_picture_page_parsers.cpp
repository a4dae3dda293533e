/*
 * Tests how picture pages are recognised. It covers whole fixture pages, the version 1 reader of
 * script variables, the version 2 reader of link and meta tags, the img-tag extractor and the
 * closing-body check. The helpers in the anonymous namespace restate the version 1 and 2 rules by
 * reading every line in turn. A seeded page generator feeds the same random pages to those helpers
 * and to the real parsers so their results can be compared. A RecognitionContext carries state
 * between calls: the site user name, where the first one read is kept, and an optional notice
 * callback the tests use to count alerts.
 */
#include "fixture_pages.h"
#include "recognition/img_tags.h"
#include "recognition/page_recognition.h"
#include "recognition/picture_page_parser.h"

#include "support/text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace pictavo;
using pictavo::testing::readFixturePage;

namespace {

// Requires all three identity fields to be non-empty; both reference readers stop at the first
// line that fills no field once this holds.
bool complete(const TImageData &d)
{
  return !d.ImageId.isEmpty() && !d.ImageSecretID.isEmpty() && !d.ImageName.isEmpty();
}

QStringList linesOf(const QString &html)
{
  // The alternation tries "\r\n" first, so a CR LF pair is one break and not a break plus an empty
  // line; "\r\r\n" gives one empty line ("\r" then "\r\n").
  return html.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// The version 1 rules read literally, every line in turn: the reference for the faster reader.
void referenceV1(const QString &html, TImageData &d, QString &user)
{
  for (const QString &line : linesOf(html)) {
    // value(1) gives an empty string when the line has no " = ", so such a line leaves its field
    // empty and a later line can still fill it.
    const QString value = SplitText(line, u" = ", true).value(1);
    // The branches are tried in order, so each line fills at most one field. A field is read only
    // while it is still empty, so the first non-empty value wins. The stop test runs only when no
    // field branch matched.
    if (d.ImageId.isEmpty() && line.contains("page_photo_id = "))
      d.ImageId = DigitsOnly(value);
    else if (d.ImageSecretID.isEmpty() && line.contains("page_p.secret"))
      d.ImageSecretID = QuoteCleanUp(value);
    else if (d.ImageName.isEmpty() && line.contains("page_p.title"))
      d.ImageName = DecodeTitle(QuoteCleanUp(value));
    else if (user.isEmpty() && line.contains("global_name ="))
      user = QuoteCleanUp(SplitText(line, u"=", true).value(1).remove(','));
    else if (complete(d))
      break;
  }
}

// Takes id and secret from the image_src link's file name and the name from the title meta tag.
// Each malformed file name adds one alert and leaves id and secret empty, so a later link line is
// read again.
void referenceV2(const QString &html, TImageData &d, int &alerts)
{
  for (const QString &line : linesOf(html)) {
    if (d.ImageId.isEmpty() && line.contains("rel=\"image_src\"")) {
      const QString file = SplitText(SplitText(line, u"http://", true).value(1), u"/").value(2).remove("\">");
      const QStringList ar = SplitText(file, u"_", true);
      // Three pieces means id, secret and size suffix: "2_ab_m.jpg" gives "2" and "ab", while
      // "3_cd.jpg" gives only two pieces and counts an alert.
      if (ar.size() == 3) {
        d.ImageId = ar[0];
        d.ImageSecretID = ar[1];
      } else {
        ++alerts;
      }
    } else if (d.ImageName.isEmpty() && line.contains("<meta name=\"title\" content=\"")) {
      // Every double quote, semicolon and apostrophe goes: content="M2;'x'"> becomes "M2x" before
      // DecodeTitle.
      d.ImageName = DecodeTitle(
          SplitText(line, u"content=", true).value(1).remove("\">").remove('"').remove(';').remove('\''));
    } else if (complete(d)) {
      break;
    }
  }
}

// Builds a page of 0 to 13 lines from the pool, each followed by a randomly chosen break, and half
// the time adds one more line with no break.
QString randomPage(QRandomGenerator &random, const QStringList &pool)
{
  // Doubled breaks produce empty lines, and "\r\r\n" checks the CR then CR LF split.
  static const QStringList breaks{"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  QString html;
  const int count = random.bounded(14);
  for (int i = 0; i < count; ++i)
    html += pool[random.bounded(int(pool.size()))] + breaks[random.bounded(int(breaks.size()))];
  if (random.bounded(2))
    html += pool[random.bounded(int(pool.size()))]; // last line without a line break
  return html;
}

} // namespace

class TestPicturePageParsers : public QObject {
  Q_OBJECT
private slots:
  void recognisesFixturePages_data();
  void recognisesFixturePages();
  void versionOneLines_data();
  void versionOneLines();
  void versionOneStopsOnceComplete();
  void readersMatchTheLineByLineRules();
  void siteUserNameFirstReadWins();
  void versionTwoImageSource_data();
  void versionTwoImageSource();
  void versionTwoLaterImageSourceStillCounts();
  void noticesAreNotBuiltWithoutListener();
  void imgTags_data();
  void imgTags();
  void closingBodyLogLine_data();
  void closingBodyLogLine();
};

void TestPicturePageParsers::recognisesFixturePages_data()
{
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("secret");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("allSizes");
  QTest::addColumn<int>("version");
  QTest::addColumn<int>("imgTags");
  // Columns: page, id, secret, title, all-sizes flag, page version and number of img tags found.
  QTest::newRow("script variables") << "picture_v1.html"
                                    << "4711"
                                    << "f3e2d1c0"
                                    << "Harbour at dusk" << true << 1 << 2;
  // The title is UTF-8 on the page and must come out as the same characters.
  QTest::newRow("link and meta tags")
      << "picture_v2.html"
      << "5150"
      << "9a8b7c6d" << QString::fromUtf8("M\u00f6wen \u00fcber dem Kai") << true << 2 << 1;
  // A page with both markups is read as version 1, so the title comes from the script variables.
  QTest::newRow("both markups: script variables win") << "picture_v1_and_v2.html"
                                                      << "6060"
                                                      << "c0ffee12"
                                                      << "Script markup title" << false << 1 << 1;
  // No id is found here, so the expected key is empty while the version and img tags are still
  // reported.
  QTest::newRow("listing page: no picture") << "photostream.html"
                                            << ""
                                            << ""
                                            << "" << true << 2 << 3;
}

void TestPicturePageParsers::recognisesFixturePages()
{
  QFETCH(QString, page);
  QFETCH(QString, id);
  QFETCH(QString, secret);
  QFETCH(QString, title);
  QFETCH(bool, allSizes);
  QFETCH(int, version);
  QFETCH(int, imgTags);

  RecognitionContext context;
  const QString url = QStringLiteral("http://www.photos.localhost/photos/harbourlight/1/");
  // A fresh context per row, so no user name carries over between pages.
  const TImageData data = RecognisePicturePage(readFixturePage(page), url, context);
  QCOMPARE(data.ImageId, id);
  QCOMPARE(data.ImageSecretID, secret);
  QCOMPARE(data.ImageName, title);
  // The key is id, "_", secret: "4711" and "f3e2d1c0" give "4711_f3e2d1c0".
  QCOMPARE(data.ImageIdX, id.isEmpty() ? QString() : id + u'_' + secret);
  QCOMPARE(data.AllSizesAvailable, allSizes);
  QCOMPARE(data.PageVersion, version);
  QCOMPARE(data.ImagesStr.size(), imgTags);
  // PageUrl is the address passed in, not one read from the page.
  QCOMPARE(data.PageUrl, url);
}

void TestPicturePageParsers::versionOneLines_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("secret");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("allSizes");

  // Columns: page text, then the expected id, secret, title and all-sizes flag.
  QTest::newRow("quoted values")
      << "page_photo_id = '123';\npage_p.secret = 'ab9';\npage_p.title = 'Harbour at dusk';"
      << "123"
      << "ab9"
      << "Harbour at dusk" << false;
  QTest::newRow("CR LF and CR line ends")
      << "page_photo_id = '7';\r\npage_p.secret = 's';\rpage_p.title = 'T';"
      << "7"
      << "s"
      << "T" << false;
  // Every ";" and "'" goes, also inside the title; only \" is unescaped.
  QTest::newRow("escaped apostrophe keeps its backslash")
      << "page_photo_id = 1;\npage_p.secret = 'x;y';\npage_p.title = 'Sam\\'s \\\"boat\\\"';"
      << "1"
      << "xy"
      << "Sam\\s \"boat\"" << false;
  // A non-numeric id still counts as known, so with secret "z" the key becomes "-1_z" rather than
  // staying "kept".
  QTest::newRow("id without digits counts as -1") << "page_photo_id = 'none';\npage_p.secret = 'z';"
                                                  << "-1"
                                                  << "z"
                                                  << "" << false;
  // "page_p.secret='q';" has no " = ", so it yields an empty secret and the next line supplies
  // "r".
  QTest::newRow("separator without blanks gives empty secret")
      << "page_photo_id = 5;\npage_p.secret='q';\npage_p.secret = 'r';"
      << "5"
      << "r"
      << "" << false;
  // The first title decodes to an empty string, which leaves the field open for the second title
  // line.
  QTest::newRow("title that was not UTF-8 is empty, a later one is read")
      << QString::fromUtf8("page_photo_id = 9;\npage_p.secret = 's';\npage_p.title = 'bad \xef\xbf\xbd';\n"
                           "page_p.title = 'good';")
      << "9"
      << "s"
      << "good" << false;
  // One line takes one branch only: the secret on the id's line is not read.
  QTest::newRow("one field per line") << "x\npage_photo_id = 3; page_p.secret = 'x';\n\npage_p.title = 't';"
                                      << "3"
                                      << ""
                                      << "t" << false;
  // The only row with the all-sizes flag set: the button marker is matched whatever its letter
  // case.
  QTest::newRow("all-sizes button in any case") << "page_photo_id = 1;\n<A ID=\"PHOTO_GNE_BUTTON_ZOOM\">"
                                                << "1"
                                                << ""
                                                << "" << true;
}

void TestPicturePageParsers::versionOneLines()
{
  QFETCH(QString, html);
  QFETCH(QString, id);
  QFETCH(QString, secret);
  QFETCH(QString, title);
  QFETCH(bool, allSizes);

  RecognitionContext context;
  TImageData data;
  // A sentinel so the last check can tell an untouched key from one the parser wrote.
  data.ImageIdX = QStringLiteral("kept");
  ParsePicturePageV1(html, data, context);
  QCOMPARE(data.ImageId, id);
  QCOMPARE(data.ImageSecretID, secret);
  QCOMPARE(data.ImageName, title);
  QCOMPARE(data.AllSizesAvailable, allSizes);
  // The version is 1 even when no field was found.
  QCOMPARE(data.PageVersion, 1);
  // The key is written only when id and secret are both known; otherwise it is left alone.
  QCOMPARE(data.ImageIdX, id.isEmpty() || secret.isEmpty() ? QStringLiteral("kept") : id + u'_' + secret);
}

void TestPicturePageParsers::versionOneStopsOnceComplete()
{
  // With all three fields known the scan ends at the next line that is not a name to read, so
  // a name further down is never seen.
  const QString html = QStringLiteral("page_photo_id = 1;\npage_p.secret = 's';\npage_p.title = 't';\n"
                                      "var x = 0;\nglobal_name = 'late';");
  RecognitionContext context;
  TImageData data;
  ParsePicturePageV1(html, data, context);
  // "1_s" shows that all three fields were read before the stop.
  QCOMPARE(data.ImageIdX, QStringLiteral("1_s"));
  // The "late" name line comes after the stop, so the name stays empty.
  QVERIFY(context.siteUserName.isEmpty());

  // Right after the three fields the name line is still read (it comes before the stop test).
  ParsePicturePageV1(QStringLiteral("page_photo_id = 1;\npage_p.secret = 's';\npage_p.title = 't';\n"
                                    "global_name = 'near',"),
                     data, context);
  // The first call left the name empty, so this is the first name read and it is kept.
  QCOMPARE(context.siteUserName, QStringLiteral("near"));
}

void TestPicturePageParsers::readersMatchTheLineByLineRules()
{
  // The readers jump from marker line to marker line; on any mix of lines and line ends they
  // must give what reading every line in turn gives.
  const QStringList pool1{"page_photo_id = '12';",
                          "page_photo_id = 'x';",
                          "page_p.secret = 'ab';",
                          "page_p.secret='zz';",
                          "page_p.title = 'T1';",
                          QString::fromUtf8("page_p.title = 'bad \xef\xbf\xbd';"),
                          "global_name = 'u1',",
                          "global_name = '';",
                          "var a = 1;",
                          "",
                          "page_photo_id = 5; page_p.title = 'one line';",
                          "<p>text</p>",
                          "page_p.title = 'T2'; global_name = 'u2'"};
  const QStringList pool2{"<link rel=\"image_src\" href=\"http://f.example/1/2_ab_m.jpg\">",
                          "<link rel=\"image_src\" href=\"http://f.example/1/3_cd.jpg\">",
                          "<link rel=\"image_src\" href=\"/1/4_ef_s.jpg\">",
                          "<meta name=\"title\" content=\"M1\">",
                          "<meta name=\"title\" content=\"\">",
                          "<meta name=\"title\" content=\"M2;'x'\">",
                          "<div>",
                          ""};
  // A fixed seed keeps every round reproducible, and QVERIFY2 prints the failing page.
  QRandomGenerator random(20261215);
  for (int round = 0; round < 3000; ++round) {
    const QString page1 = randomPage(random, pool1);
    TImageData expected, actual;
    // In rounds 0, 3, 6, … a name is already known before the page is read, which checks that a
    // global_name line does not replace it.
    QString expectedUser = round % 3 ? QString() : QStringLiteral("earlier");
    RecognitionContext context;
    context.siteUserName = expectedUser;
    // The reference and the parser start from the same user name.
    referenceV1(page1, expected, expectedUser);
    ParsePicturePageV1(page1, actual, context);
    QVERIFY2(actual.ImageId == expected.ImageId && actual.ImageSecretID == expected.ImageSecretID &&
                 actual.ImageName == expected.ImageName && context.siteUserName == expectedUser,
             qPrintable(page1));

    const QString page2 = randomPage(random, pool2);
    TImageData expected2, actual2;
    int expectedAlerts = 0, alerts = 0;
    RecognitionContext context2;
    // Only the number of notices is compared with the reference's alert count.
    context2.notices = [&alerts](const ParseNotice &) { ++alerts; };
    referenceV2(page2, expected2, expectedAlerts);
    ParsePicturePageV2(page2, actual2, context2);
    QVERIFY2(actual2.ImageId == expected2.ImageId && actual2.ImageSecretID == expected2.ImageSecretID &&
                 actual2.ImageName == expected2.ImageName && alerts == expectedAlerts,
             qPrintable(page2));
  }
}

void TestPicturePageParsers::siteUserNameFirstReadWins()
{
  RecognitionContext context;
  TImageData data;
  ParsePicturePageV1(readFixturePage(QStringLiteral("picture_v1.html")), data, context);
  QCOMPARE(context.siteUserName, QStringLiteral("seagull_sam"));
  // The context already holds a name, so this page's name is ignored.
  ParsePicturePageV1(QStringLiteral("global_name = 'other_user';"), data, context);
  QCOMPARE(context.siteUserName, QStringLiteral("seagull_sam"));
}

void TestPicturePageParsers::versionTwoImageSource_data()
{
  QTest::addColumn<QString>("link");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("secret");
  QTest::addColumn<int>("alerts");
  // "345_abc_m.jpg" splits into id "345", secret "abc" and size "m.jpg".
  QTest::newRow("id, secret, size")
      << "<link rel=\"image_src\" href=\"http://farm1.example/12/345_abc_m.jpg\">"
      << "345"
      << "abc" << 0;
  // The slash of "/>" ends the file-name piece, leaving "345_abc_m.jpg\" "; the stray quote falls
  // into the unused size part, so id and secret still read.
  QTest::newRow("self-closing tag")
      << "<link rel=\"image_src\" href=\"http://farm1.example/12/345_abc_m.jpg\" />"
      << "345"
      << "abc" << 0;
  // Two pieces after the "_" split, so one alert and both fields stay empty.
  QTest::newRow("no size suffix: two pieces")
      << "<link rel=\"image_src\" href=\"http://farm1.example/12/345_abc.jpg\">"
      << ""
      << "" << 1;
  QTest::newRow("no http address") << "<link rel=\"image_src\" href=\"/12/345_abc_m.jpg\">"
                                   << ""
                                   << "" << 1;
}

void TestPicturePageParsers::versionTwoImageSource()
{
  QFETCH(QString, link);
  QFETCH(QString, id);
  QFETCH(QString, secret);
  QFETCH(int, alerts);

  QList<ParseNotice> notices;
  RecognitionContext context;
  // This address appears in the alert text checked below.
  context.navigatingUrl = QStringLiteral("http://www.photos.localhost/photos/x/345/");
  context.notices = [&notices](const ParseNotice &n) { notices << n; };
  TImageData data;
  // A title line is added so every row also checks that "Quay; 'east'" is cleaned to "Quay east".
  ParsePicturePageV2(link + QStringLiteral("\n<meta name=\"title\" content=\"Quay; 'east'\">"), data,
                     context);
  QCOMPARE(data.ImageId, id);
  QCOMPARE(data.ImageSecretID, secret);
  QCOMPARE(data.ImageName, QStringLiteral("Quay east"));
  // Version 2 pages report all sizes available even without a button line.
  QVERIFY(data.AllSizesAvailable);
  QCOMPARE(data.PageVersion, 2);
  QCOMPARE(notices.size(), alerts);
  for (const ParseNotice &n : notices) {
    QCOMPARE(n.kind, NoticeKind::Alert);
    // Each alert names the failed piece count and the navigating address.
    QCOMPARE(n.text, QStringLiteral("error: Length(ar) <> 3, url=http://www.photos.localhost/photos/x/345/"));
  }
}

// "bad.jpg" gives one piece and one alert; the id stays empty, so the second link is read and
// gives "77_fe".
void TestPicturePageParsers::versionTwoLaterImageSourceStillCounts()
{
  int alerts = 0;
  RecognitionContext context;
  context.notices = [&alerts](const ParseNotice &) { ++alerts; };
  TImageData data;
  // A leftover value to show the parser clears it; the page has no title line to refill it.
  data.ImageName = QStringLiteral("stale");
  ParsePicturePageV2(QStringLiteral("<link rel=\"image_src\" href=\"http://f.example/1/bad.jpg\">\n"
                                    "<link rel=\"image_src\" href=\"http://f.example/1/77_fe_s.jpg\">"),
                     data, context);
  QCOMPARE(alerts, 1);
  QCOMPARE(data.ImageIdX, QStringLiteral("77_fe"));
  QVERIFY(data.ImageName.isEmpty()); // the identity fields are emptied first
}

void TestPicturePageParsers::noticesAreNotBuiltWithoutListener()
{
  // No sink: the parse must still work (and must not call an empty function).
  RecognitionContext context;
  TImageData data;
  ParsePicturePageV2(QStringLiteral("<link rel=\"image_src\" href=\"http://f.example/1/bad.jpg\">"), data,
                     context);
  // The alert is dropped when no callback is set, and the field stays empty.
  QVERIFY(data.ImageId.isEmpty());
}

void TestPicturePageParsers::imgTags_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<QStringList>("tags");
  // Tag names match in any case; each CR and LF becomes one blank, so "\r\n" leaves two blanks.
  // The text from after "<img " up to ">" is returned.
  QTest::newRow("any case, line breaks become blanks") << "<p><IMG src=\"a.jpg\"\r\nalt=\"x\"><img src='b'>"
                                                       << QStringList{"src=\"a.jpg\"  alt=\"x\"", "src='b'"};
  // The "<" that breaks a partial match is consumed, not taken as the start of a new tag, so
  // neither "<img" here is found.
  QTest::newRow("mismatching character is not re-examined") << "<<img src=a><im<img src=b>" << QStringList{};
  // Only a blank after "img" counts: "<img\n" and "<image" both fail, and only "src=c" is
  // returned.
  QTest::newRow("blank is required") << "<img\nsrc=a><image src=b><img src=c>" << QStringList{"src=c"};
  // A tag with no closing ">" before the end of the text is not returned.
  QTest::newRow("unclosed last tag dropped") << "<img src=a><img src=b" << QStringList{"src=a"};
  // The returned text keeps the page's own letter case.
  QTest::newRow("original case kept") << "<iMg SRC=\"X.JPG\">" << QStringList{"SRC=\"X.JPG\""};
}

void TestPicturePageParsers::imgTags()
{
  QFETCH(QString, html);
  QFETCH(QStringList, tags);
  QCOMPARE(ExtractImgTags(html), tags);
}

void TestPicturePageParsers::closingBodyLogLine_data()
{
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("logged");
  // "</BODY>" counts as closed, so the tag is matched in any case.
  QTest::newRow("closed") << "<html><body></BODY></html>"
                          << "http://h/photos/x/" << false;
  QTest::newRow("missing") << "<html><body>"
                           << "http://h/photos/x/" << true;
  // Addresses under "/search/" are not checked, so no line is logged even though the tag is
  // missing.
  QTest::newRow("search page not checked") << "<html><body>"
                                           << "http://h/search/?q=a" << false;
}

void TestPicturePageParsers::closingBodyLogLine()
{
  QFETCH(QString, html);
  QFETCH(QString, address);
  QFETCH(bool, logged);
  // Returns a log line only when a checked page lacks the closing tag.
  const std::optional<QString> line = ClosingBodyLogLine(html, address);
  QCOMPARE(line.has_value(), logged);
  if (line)
    QCOMPARE(*line, QStringLiteral("Closing </body> not found"));
}

QTEST_GUILESS_MAIN(TestPicturePageParsers)
#include "test_picture_page_parsers.moc"
