// The text of the settings files without any window: escaping, list view items, positions lines
// and the readers of the bare values.

#include "support/orvane_project.h"
#include "support/orvane_project_text.h"

#include <QtTest>

using namespace pictavo;

// Data-driven QtTest cases: each *_data slot fills named columns and rows, and the slot of the
// same name runs once per row, reading that row through QFETCH or QTEST.
class TestOrvaneProjectText : public QObject {
  Q_OBJECT
private slots:
  void escaping_data();
  void escaping();
  void listViewItems_data();
  void listViewItems();
  void positionsLine_data();
  void positionsLine();
  void valueReaders();
};

void TestOrvaneProjectText::escaping_data()
{
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("escaped");
  QTest::addColumn<QString>("readBack");
  // Escape puts a '>' before each line and joins the lines with CRLF, and Unescape takes one '>'
  // off each line, so a CRLF b becomes >a CRLF >b and reads back unchanged.
  QTest::newRow("two lines") << "a\r\nb"
                             << ">a\r\n>b"
                             << "a\r\nb";
  // A bare LF is written as CRLF, so this value reads back with CRLF rather than byte for byte.
  QTest::newRow("LF lines") << "a\nb"
                            << ">a\r\n>b"
                            << "a\r\nb";
  // Blanks at both ends are trimmed before escaping and are not restored on reading.
  QTest::newRow("blanks around") << " x "
                                 << ">x"
                                 << "x";
  QTest::newRow("empty") << ""
                         << ""
                         << "";
  // An empty line inside the value survives as a lone '>', unlike the empty lines at its ends in
  // the next row.
  QTest::newRow("empty middle line") << "a\r\n\r\nb"
                                     << ">a\r\n>\r\n>b"
                                     << "a\r\n\r\nb";
  // Both leading breaks and the trailing one vanish, so only the line x is written.
  QTest::newRow("leading break dropped") << "\r\n\r\nx\r\n"
                                         << ">x"
                                         << "x";
  // The prefix is added to a value shaped like a section header just as to any other value, and
  // reading gives back the bare value.
  QTest::newRow("value looking like a header") << "[edURL.Text]"
                                               << ">[edURL.Text]"
                                               << "[edURL.Text]";
  // A leading '>' of the value is kept: escaping adds a second one and unescaping strips only one.
  QTest::newRow("value starting with >") << ">q"
                                         << ">>q"
                                         << ">q";
}

void TestOrvaneProjectText::escaping()
{
  QFETCH(QString, value);
  QFETCH(QString, escaped);
  QFETCH(QString, readBack);
  // Unescape is checked on the expected escaped text, so each direction is tested against the
  // table on its own.
  QCOMPARE(TOrvaneProject::Escape(value), escaped);
  QCOMPARE(TOrvaneProject::Unescape(escaped), readBack);
}

void TestOrvaneProjectText::listViewItems_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("checked");
  QTest::addColumn<QStringList>("subItems");
  // The current form is a <checked> flag, then <caption>, then sub-items separated by <FF>, and
  // the item ends in CRLF.
  QTest::newRow("current form") << "<checked>1<caption>http://a/b<FF>nice<FF>2010-01-02 03:04:05\r\n"
                                << "http://a/b" << true << QStringList{"nice", "2010-01-02 03:04:05"};
  QTest::newRow("unchecked, no sub-items") << "<checked>0<caption>cap\r\n"
                                           << "cap" << false << QStringList{};
  // Only the caption's trailing blank goes, so " cap " reads as " cap", while the sub-item " c "
  // is trimmed on both sides to "c".
  QTest::newRow("blanks around fields trimmed") << "<checked>0<caption> cap <FF> c \r\n"
                                                << " cap" << false << QStringList{"c"};
  // The older form ends the caption with #1 or #0 for the check mark, and with no mark the item
  // reads as unchecked.
  QTest::newRow("older form checked") << "old caption#1"
                                      << "old caption" << true << QStringList{};
  QTest::newRow("older form unchecked") << "old#0"
                                        << "old" << false << QStringList{};
  QTest::newRow("older form no mark") << "old"
                                      << "old" << false << QStringList{};
}

void TestOrvaneProjectText::listViewItems()
{
  QFETCH(QString, text);
  QFETCH(QString, caption);
  QFETCH(bool, checked);
  QFETCH(QStringList, subItems);
  // Empty lines follow the item before decoding, and exactly one item must come back, so they add
  // no item.
  const QList<ListViewItemText> items = DecodeListViewItems(text + "\r\n\r\n");
  QCOMPARE(items.size(), 1);
  QCOMPARE(items[0].caption, caption);
  QCOMPARE(items[0].checked, checked);
  QCOMPARE(items[0].subItems, subItems);
  // The round trip is checked only for rows in the current form with no blank anywhere. The date
  // in the first row has a blank, so of these rows only "unchecked, no sub-items" is encoded again
  // and compared.
  if (text.contains("<caption>") && !text.contains(" "))
    QCOMPARE(EncodeListViewItems(items), text);
}

void TestOrvaneProjectText::positionsLine_data()
{
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<bool>("maximized");
  // The fields are left, top, width and height, then Max for maximized, while Norm, like a missing
  // fifth field, reads as not maximized.
  QTest::newRow("normal") << "10,20,800,600,Norm" << 10 << 20 << 800 << 600 << false;
  QTest::newRow("blanks") << " 10 , 20 ,800, 600 , Max" << 10 << 20 << 800 << 600 << true;
  // Missing fields read as 0, and the window reads as not maximized.
  QTest::newRow("short line padded") << "5,6" << 5 << 6 << 0 << 0 << false;
  // Each field is read on its own: x and y read as 0, while -7 and 3 beside them are kept.
  QTest::newRow("not numbers") << "x,-7,y,3,Norm" << 0 << -7 << 0 << 3 << false;
  // Beyond any window (a place and size that would overflow when added) reads as not a number.
  QTest::newRow("beyond any window") << "2147483647,-2147483648,16777216,100,Norm" << 0 << 0 << 0 << 100
                                     << false;
  // At these extremes the values are kept as written: left and width 16777215, top -16777215.
  QTest::newRow("largest window") << "16777215,-16777215,16777215,1,Norm" << 16777215 << -16777215 << 16777215
                                  << 1 << false;
}

void TestOrvaneProjectText::positionsLine()
{
  QFETCH(QString, line);
  const FormPlacement p = ParsePositionsLine(line);
  QTEST(p.left, "left");
  QTEST(p.top, "top");
  QTEST(p.width, "width");
  QTEST(p.height, "height");
  QTEST(p.maximized, "maximized");
}

void TestOrvaneProjectText::valueReaders()
{
  // When the window is not maximized, its own rectangle is written, followed by Norm.
  QCOMPARE(FormatPositionsLine(QRect(10, 20, 800, 600), false, QRect(0, 0, 1600, 900)), "10,20,800,600,Norm");
  // x = 1600/16, y = 900/8 (integer division), w = 1600 - 2x, h = 900 - 2y
  QCOMPARE(FormatPositionsLine(QRect(10, 20, 800, 600), true, QRect(0, 0, 1600, 900)),
           "100,112,1400,676,Max");
  // An empty or non-numeric index reads as -1, not 0.
  QCOMPARE(ParseItemIndexValue(""), -1);
  QCOMPARE(ParseItemIndexValue("x"), -1);
  QCOMPARE(ParseItemIndexValue("2"), 2);
  // Only "1" means checked, and "true" reads as false.
  QCOMPARE(ParseCheckedValue("1"), true);
  QCOMPARE(ParseCheckedValue("true"), false);
  // Floats are written with five decimals.
  QCOMPARE(FormatFloatValue(700), "700.00000");
  QCOMPARE(FormatFloatValue(0.1), "0.10000");
  QCOMPARE(ParseFloatValue("x"), 0.0);
  QCOMPARE(FormatColumnWidths({230, 70, 50}), "230,70,50");
  // A bad width reads as 0 in its own place, so the list keeps its length of three.
  QCOMPARE(ParseColumnWidths("230,x,50"), (QList<int>{230, 0, 50}));
  const QDateTime now(QDate(2011, 3, 4), QTime(15, 16, 17));
  // An unreadable date falls back to midnight of the day of now, so 15:16:17 on 2011-03-04 becomes
  // 00:00 on that day.
  QCOMPARE(ParseDateValue("junk", now), QDateTime(QDate(2011, 3, 4), QTime(0, 0)));
  // The milliseconds after the seconds are kept.
  QCOMPARE(ParseDateValue("2010-05-06 14:03:09.250", now),
           QDateTime(QDate(2010, 5, 6), QTime(14, 3, 9, 250)));
}

QTEST_GUILESS_MAIN(TestOrvaneProjectText)
#include "test_orvane_project_text.moc"
