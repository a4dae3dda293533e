/*
 * Tests for the text format of queue lines and the status texts built from queue counts. A picture
 * line has five "|"-separated fields: file address, title, a third field, page address and folder.
 * A page line has address, kind ("id:2" is a listing, anything else a picture), size index, tags
 * and folder. ParsePictureLine and ParsePageLine return an error, a field count and the line only
 * on success. The Format functions build lines that parse back into the same values, replacing "|"
 * and line breaks in user text so fields stay apart.
 */
#include "pipeline/queue_lines.h"
#include "pipeline/queue_status_text.h"

#include <QtTest>

using namespace pictavo;

class TestQueueLines : public QObject {
  Q_OBJECT
private slots:
  void pictureLine_data();
  void pictureLine();
  void pageLine_data();
  void pageLine();
  void formatRoundTrips();
  void formatKeepsFieldsApart();
  void pageLineEnding();
  void errorsDescribeTheLine();
  void statusText_data();
  void statusText();
  void cancelQuestion_data();
  void cancelQuestion();
};

// The error is compared as an int, since the column holds the enum's integer value.
void TestQueueLines::pictureLine_data()
{
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("error");
  QTest::addColumn<int>("fields");
  QTest::addColumn<QString>("fileUrl");
  QTest::addColumn<QString>("pageUrl");
  QTest::addColumn<QString>("folder");

  const int none = int(QueueLineError::None);
  const int count = int(QueueLineError::WrongFieldCount);
  const int empty = int(QueueLineError::EmptyAddress);
  QTest::newRow("whole")
      << u"http://farm1/1_a_o.jpg|1_a Sunset [tags] sea|O|http://site/photos/u/1/|/pics/sub"_qs << none << 5
      << u"http://farm1/1_a_o.jpg"_qs << u"http://site/photos/u/1/"_qs << u"/pics/sub"_qs;
  QTest::newRow("empty folder") << u"http://f/x.jpg|d|x|http://p/|"_qs << none << 5 << u"http://f/x.jpg"_qs
                                << u"http://p/"_qs << QString();
  // Four fields give WrongFieldCount, and fieldCount still reports the 4 found.
  QTest::newRow("field missing") << u"http://f/x.jpg|d|x|http://p/"_qs << count << 4 << QString() << QString()
                                 << QString();
  // A "|" inside a field is not escaped on parsing; it makes six fields and the line is rejected.
  QTest::newRow("bar in a field") << u"http://f/x.jpg|a|b|x|http://p/|"_qs << count << 6 << QString()
                                  << QString() << QString();
  QTest::newRow("no separator") << u"http://f/x.jpg"_qs << count << 1 << QString() << QString() << QString();
  // An empty line counts 0 fields, not 1.
  QTest::newRow("empty line") << QString() << count << 0 << QString() << QString() << QString();
  QTest::newRow("no address") << u"|d|x|http://p/|"_qs << empty << 5 << QString() << QString() << QString();
  // An address of spaces only counts as empty, the same as a missing one.
  QTest::newRow("blank address") << u"  |d|x|http://p/|"_qs << empty << 5 << QString() << QString()
                                 << QString();
}

void TestQueueLines::pictureLine()
{
  QFETCH(QString, line);
  QFETCH(int, error);
  QFETCH(int, fields);
  const ParsedLine<PictureLine> parsed = ParsePictureLine(line);
  QCOMPARE(int(parsed.error), error);
  QCOMPARE(parsed.fieldCount, fields);
  QCOMPARE(parsed.ok(), error == int(QueueLineError::None));
  // line holds a value only when parsing succeeded, so the field checks stop here for errors.
  if (!parsed.ok())
    return;
  QTEST(parsed.line->fileUrl, "fileUrl");
  QTEST(parsed.line->pageUrl, "pageUrl");
  QTEST(parsed.line->folder, "folder");
}

void TestQueueLines::pageLine_data()
{
  QTest::addColumn<QString>("line");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("sizeIndex");
  QTest::addColumn<QString>("tags");

  const int picture = int(PageKind::Picture);
  const int listing = int(PageKind::Listing);
  QTest::newRow("picture, original") << u"http://s/photos/u/1/|id:1|2||/pics"_qs << true << picture << 2
                                     << QString();
  QTest::newRow("listing with tags") << u"http://s/photos/u/|id:2|1|sea sky|"_qs << true << listing << 1
                                     << u"sea sky"_qs;
  // Any kind text other than "id:2" reads as a picture, so "id:7" and even "ID:2" give a picture.
  QTest::newRow("unknown kind reads as picture")
      << u"http://s/p|id:7|0||"_qs << true << picture << 0 << QString();
  QTest::newRow("kind case matters") << u"http://s/p|ID:2|0||"_qs << true << picture << 0 << QString();
  // A size that is not a number, or is empty, reads as 0 rather than failing.
  QTest::newRow("size no number reads 0")
      << u"http://s/p|id:1|large||"_qs << true << picture << 0 << QString();
  QTest::newRow("size empty reads 0") << u"http://s/p|id:1|||"_qs << true << picture << 0 << QString();
  // Page lines need exactly five fields; four or six are rejected.
  QTest::newRow("four fields") << u"http://s/p|id:1|0|"_qs << false << 0 << 0 << QString();
  QTest::newRow("six fields") << u"http://s/p|id:1|0|a|b|c"_qs << false << 0 << 0 << QString();
  QTest::newRow("no address") << u"|id:1|0||"_qs << false << 0 << 0 << QString();
}

void TestQueueLines::pageLine()
{
  QFETCH(QString, line);
  QFETCH(bool, ok);
  const ParsedLine<PageLine> parsed = ParsePageLine(line);
  QCOMPARE(parsed.ok(), ok);
  if (!ok) {
    QVERIFY(parsed.error != QueueLineError::None);
    return;
  }
  QTEST(int(parsed.line->kind), "kind");
  QTEST(parsed.line->sizeIndex, "sizeIndex");
  QTEST(parsed.line->tags, "tags");
}

void TestQueueLines::formatRoundTrips()
{
  const PictureLine picture{u"http://farm/1_a_b.jpg"_qs, u"1_a Title"_qs, u"L"_qs, u"http://s/photos/u/1/"_qs,
                            QString()};
  // An empty folder still leaves its trailing "|", so the line keeps five fields.
  QCOMPARE(FormatPictureLine(picture), u"http://farm/1_a_b.jpg|1_a Title|L|http://s/photos/u/1/|"_qs);
  QCOMPARE(*ParsePictureLine(FormatPictureLine(picture)).line, picture);

  const PageLine page{u"http://s/photos/u/"_qs, PageKind::Listing, 2, u"a b"_qs, u"/p/x"_qs};
  QCOMPARE(FormatPageLine(page), u"http://s/photos/u/|id:2|2|a b|/p/x"_qs);
  QCOMPARE(*ParsePageLine(FormatPageLine(page)).line, page);
}

void TestQueueLines::formatKeepsFieldsApart()
{
  // User-typed text with "|" must not shift the fields of the line built from it.
  const PageLine page{u"http://s/p/1/"_qs, PageKind::Picture, 1, u"a|b"_qs, u"x|y"_qs};
  const QString line = FormatPageLine(page);
  // Each "|" in tags and folder becomes "_": "a|b" becomes "a_b".
  QCOMPARE(line, u"http://s/p/1/|id:1|1|a_b|x_y"_qs);
  QVERIFY(ParsePageLine(line).ok());
  const PictureLine picture{u"http://f/1.jpg"_qs, u"1_a Title | more"_qs, u"x"_qs, u"http://p/"_qs,
                            QString()};
  // A " | " in a title still yields exactly five fields.
  QCOMPARE(QueueLineFields(FormatPictureLine(picture)).size(), 5);
  const PictureLine titled{u"http://f/2.jpg"_qs, u"2_b Two\r\nlines"_qs, u"x"_qs, u"http://p/"_qs, QString()};
  // "\r" and "\n" each become a space, so "Two\r\nlines" becomes "Two  lines" with two spaces.
  QCOMPARE(FormatPictureLine(titled), u"http://f/2.jpg|2_b Two  lines|x|http://p/|"_qs);
}

void TestQueueLines::pageLineEnding()
{
  // The ending a listing's picture pages share: the listing's own fields with the kind set to "id:1".
  QCOMPARE(PageLineEnding(2, QString(), u"/pics/f"_qs), u"|id:1|2||/pics/f"_qs);
  QCOMPARE(u"http://s/photos/u/5/"_qs + PageLineEnding(0, u"t|u"_qs, QString()),
           u"http://s/photos/u/5/|id:1|0|t_u|"_qs);
  // The address is the text before the first "|", or the whole text when there is none.
  QCOMPARE(QueueLineAddress(u"http://a|b"_qs), u"http://a"_qs);
  QCOMPARE(QueueLineAddress(u"no bars"_qs), u"no bars"_qs);
}

void TestQueueLines::errorsDescribeTheLine()
{
  const auto parsed = ParsePictureLine(u"http://f/x.jpg|d"_qs);
  const QString text = DescribeQueueLineError(parsed.error, parsed.fieldCount, u"http://f/x.jpg|d"_qs);
  QVERIFY(text.contains(u"2 fields"));
  QVERIFY(text.endsWith(u"http://f/x.jpg|d"));
  QVERIFY(DescribeQueueLineError(QueueLineError::None, 5, u"x"_qs).isEmpty());
}

void TestQueueLines::statusText_data()
{
  QTest::addColumn<QString>("transfer");
  QTest::addColumn<int>("q1");
  QTest::addColumn<int>("q2");
  QTest::addColumn<bool>("paused");
  QTest::addColumn<QString>("expected");

  QTest::newRow("one picture") << u"100 of 200 (50%)"_qs << 1 << 0 << false
                               << u"Downloading: 100 of 200 (50%)"_qs;
  QTest::newRow("pictures and pages") << u"1 of 2 (50%)"_qs << 3 << 4 << false
                                      << u"Downloading: 1 of 2 (50%) (3 images left) (+4 pending pages)"_qs;
  // In these rows a count of 1 adds no suffix in either queue, while 3 images and 4 pages show in
  // full.
  QTest::newRow("one page does not count") << QString() << 0 << 1 << false << u"Downloading: "_qs;
  // Paused swaps the prefix, and the empty transfer text leaves a double space before the counts.
  QTest::newRow("paused") << QString() << 2 << 2 << true
                          << u"-PAUSED-:  (2 images left) (+2 pending pages)"_qs;
}

void TestQueueLines::statusText()
{
  QFETCH(QString, transfer);
  QFETCH(int, q1);
  QFETCH(int, q2);
  QFETCH(bool, paused);
  QTEST(DownloadStatusText(transfer, q1, q2, paused), "expected");
}

void TestQueueLines::cancelQuestion_data()
{
  QTest::addColumn<int>("q1");
  QTest::addColumn<int>("q2");
  QTest::addColumn<QString>("expected");
  QTest::newRow("pictures only") << 7 << 0 << u"Are you sure you want to stop downloading 7 images?"_qs;
  // Unlike the status text, the question shows a single pending page and words 0 images as they
  // are.
  QTest::newRow("with pages") << 0 << 1
                              << u"Are you sure you want to stop downloading 0 images? (+1 pending pages)"_qs;
}

void TestQueueLines::cancelQuestion()
{
  QFETCH(int, q1);
  QFETCH(int, q2);
  QTEST(CancelQuestion(q1, q2), "expected");
  // The button caption names the action it will take, so a paused queue shows "resume".
  QCOMPARE(PauseButtonCaption(true), u"resume"_qs);
  QCOMPARE(PauseButtonCaption(false), u"pause"_qs);
  QCOMPARE(PreparingQueueText(true), u"--PAUSED-- click resume..."_qs);
  QCOMPARE(PreparingQueueText(false), u"preparing queue.."_qs);
}

QTEST_GUILESS_MAIN(TestQueueLines)
#include "test_queue_lines.moc"
