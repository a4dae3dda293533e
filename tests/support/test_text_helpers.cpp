/*
 * Tests the string helpers: splitting, fragment extraction, replacing and counting, file-name
 * cleaning, URL, Base64 and hex encodings, reversible hex scrambling, timestamps, number
 * formatting and parsing, file time comparison, command-line parameter lookup and INI section
 * reading. Most test slots take rows from a matching _data slot and compare one helper call per
 * row. stamps and numbers change the default QLocale to show which helpers ignore it, and set it
 * back to C before their parsing checks. commandLine installs a fresh argument list for every row
 * through SetProgramArguments.
 */
#include "support/text.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

using namespace pictavo;

class TestTextHelpers : public QObject {
  Q_OBJECT
private slots:
  void splitText_data();
  void splitText();
  void fragments_data();
  void fragments();
  void replaceAll_data();
  void replaceAll();
  void countOccurrences_data();
  void countOccurrences();
  void countOccurrencesMatchesRepeatedDeletion();
  void smallConversions();
  void safeNames_data();
  void safeNames();
  void encodings();
  void scrambleRoundTrip();
  void stamps();
  void numbers();
  void fileTimes_data();
  void fileTimes();
  void commandLine_data();
  void commandLine();
  void iniSection_data();
  void iniSection();
};

void TestTextHelpers::splitText_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("separator");
  QTest::addColumn<bool>("trim");
  QTest::addColumn<QStringList>("expected");
  // Empty text yields no pieces at all, while text without a separator yields one piece.
  QTest::newRow("empty") << "" << "|" << false << QStringList{};
  QTest::newRow("no separator") << "abc" << "|" << false << QStringList{"abc"};
  // Empty pieces are kept wherever they occur: leading, doubled or trailing.
  QTest::newRow("leading") << "|a" << "|" << false << QStringList{"", "a"};
  QTest::newRow("double") << "a||b" << "|" << false << QStringList{"a", "", "b"};
  QTest::newRow("trailing") << "a|b|" << "|" << false << QStringList{"a", "b", ""};
  QTest::newRow("two-char") << "a<>b<>" << "<>" << false << QStringList{"a", "b", ""};
  QTest::newRow("trimmed") << " a | b " << "|" << true << QStringList{"a", "b"};
  // Trimming removes CR, LF and tab as well as spaces.
  QTest::newRow("trim control chars") << "\r\na\t= b\r\n" << "=" << true << QStringList{"a", "b"};
}

void TestTextHelpers::splitText()
{
  QFETCH(QString, text);
  QFETCH(QString, separator);
  QFETCH(bool, trim);
  QFETCH(QStringList, expected);
  QCOMPARE(SplitText(text, separator, trim), expected);
}

void TestTextHelpers::fragments_data()
{
  // function name, fragment, text, expected result
  QTest::addColumn<QString>("fn");
  QTest::addColumn<QString>("fragment");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // CopyAfter returns the rest after the first occurrence; when the fragment is absent, CopyAfter,
  // CopyBefore and CopyThrough all return the whole text.
  QTest::newRow("after") << "after" << "id=" << "x?id=5&y" << "5&y";
  QTest::newRow("after absent") << "after" << "zz" << "x?id=5&y" << "x?id=5&y";
  QTest::newRow("before") << "before" << "&" << "x?id=5&y" << "x?id=5";
  QTest::newRow("before absent") << "before" << "#" << "abc" << "abc";
  // CopyThrough keeps the fragment itself at the end of the result.
  QTest::newRow("through") << "through" << "id=" << "x?id=5" << "x?id=";
  QTest::newRow("through absent") << "through" << "#" << "abc" << "abc";
  QTest::newRow("after empty fragment") << "after" << "" << "abc" << "abc";
  QTest::newRow("contains") << "contains" << "Photo" << "a Photo b" << "1";
  QTest::newRow("contains case") << "contains" << "photo" << "a Photo b" << "0";
  // An empty fragment never counts as contained.
  QTest::newRow("contains empty") << "contains" << "" << "abc" << "0";
  QTest::newRow("containsNoCase") << "containsNoCase" << "</BODY>" << "x</body>" << "1";
  QTest::newRow("startsWith") << "startsWith" << "ab" << "abc" << "1";
  QTest::newRow("startsWith later") << "startsWith" << "bc" << "abc" << "0";
  QTest::newRow("trimSuffix") << "trimSuffix" << "." << "photo.jpg." << "photo.jpg";
  // Besides the trailing dot, the surrounding blanks are gone from the result.
  QTest::newRow("trimSuffix blanks") << "trimSuffix" << " ." << " a.jpg. " << "a.jpg";
  QTest::newRow("trimSuffix absent") << "trimSuffix" << "x" << "photo.jpg" << "photo.jpg";
  // Only one trailing occurrence is removed.
  QTest::newRow("trimSuffix once") << "trimSuffix" << "." << "a.." << "a.";
}

void TestTextHelpers::fragments()
{
  QFETCH(QString, fn);
  QFETCH(QString, fragment);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QString got;
  // Any name not listed leaves got empty, which then fails the comparison.
  if (fn == "after") got = CopyAfter(fragment, text).toString();
  else if (fn == "before") got = CopyBefore(fragment, text).toString();
  else if (fn == "through") got = CopyThrough(fragment, text).toString();
  else if (fn == "contains") got = Contains(fragment, text) ? "1" : "0";
  else if (fn == "containsNoCase") got = ContainsNoCase(fragment, text) ? "1" : "0";
  else if (fn == "startsWith") got = StartsWith(fragment, text) ? "1" : "0";
  else if (fn == "trimSuffix") got = TrimSuffix(text, fragment);
  QCOMPARE(got, expected);
}

void TestTextHelpers::replaceAll_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("search");
  QTest::addColumn<QString>("replacement");
  QTest::addColumn<bool>("noCase");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain") << "a&amp;b&amp;" << "&amp;" << "&" << false << "a&b&";
  // Replacement text is not searched again: each of the three a's becomes "aa", giving six.
  QTest::newRow("no rescan") << "aaa" << "a" << "aa" << false << "aaaaaa";
  QTest::newRow("case kept") << "A-a" << "a" << "x" << false << "A-x";
  QTest::newRow("empty search") << "abc" << "" << "x" << false << "abc";
  QTest::newRow("nocase") << "%WINDIR%\\x %windir%" << "%windir%" << "W" << true << "W\\x W";
  // Case is ignored for ASCII letters only, so the uppercase non-ASCII pair is not matched.
  QTest::newRow("nocase ascii only") << "ÄÄ ää" << "ää" << "x" << true << "ÄÄ x";
}

void TestTextHelpers::replaceAll()
{
  QFETCH(QString, text);
  QFETCH(QString, search);
  QFETCH(QString, replacement);
  QFETCH(bool, noCase);
  QFETCH(QString, expected);
  QCOMPARE(noCase ? ReplaceAllNoCase(text, search, replacement) : ReplaceAll(text, search, replacement),
           expected);
}

void TestTextHelpers::countOccurrences_data()
{
  QTest::addColumn<QString>("fragment");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");
  // Counting follows repeated deletion: removing the middle "ab" from "aabb" leaves "ab", which
  // counts again, so the result is 2.
  QTest::newRow("joined halves") << "ab" << "aabb" << 2;
  QTest::newRow("none") << "x" << "abc" << 0;
  QTest::newRow("separate") << "pc_" << "pc_ pc_ pc_" << 3;
  // Deleting "aa" from "aaa" leaves "a", so there is only one occurrence.
  QTest::newRow("overlap") << "aa" << "aaa" << 1;
  QTest::newRow("empty fragment") << "" << "abc" << 0;
}

void TestTextHelpers::countOccurrences()
{
  QFETCH(QString, fragment);
  QFETCH(QString, text);
  QFETCH(int, expected);
  QCOMPARE(CountOccurrences(fragment, text), expected);
}

// The one-pass count must agree with the literal "delete the first occurrence and count" rule.
void TestTextHelpers::countOccurrencesMatchesRepeatedDeletion()
{
  // The fixed seed keeps the texts reproducible: up to 29 letters drawn from a and b, checked
  // against the literal deletion loop below.
  QRandomGenerator rng(7);
  const QStringList fragments{"ab", "aba", "abab", "aab", "ba"};
  for (int round = 0; round < 2000; ++round) {
    QString text;
    const int len = rng.bounded(30);
    for (int i = 0; i < len; ++i)
      text += QChar(u'a' + rng.bounded(2));
    const QString fragment = fragments[rng.bounded(fragments.size())];
    QString rest = text;
    int naive = 0;
    for (qsizetype at = rest.indexOf(fragment); at >= 0; at = rest.indexOf(fragment)) {
      rest.remove(at, fragment.size());
      ++naive;
    }
    QVERIFY2(CountOccurrences(fragment, text) == naive, qPrintable(text + " / " + fragment));
  }
}

void TestTextHelpers::smallConversions()
{
  // All digits are joined, even when separated; text without any digit gives "-1".
  QCOMPARE(DigitsOnly(u"id=12ab3"), QString("123"));
  QCOMPARE(DigitsOnly(u"abc"), QString("-1"));
  QCOMPARE(PadZeros("7", 5), QString("00007"));
  // PadZeros only adds zeros and never shortens a longer number.
  QCOMPARE(PadZeros("123456", 5), QString("123456"));
  QCOMPARE(Unquote("\"a b\""), QString("a b"));
  // Quotes are removed only when both ends have one; a lone quote is left as it is.
  QCOMPARE(Unquote("\"a"), QString("\"a"));
  QCOMPARE(Unquote("\""), QString("\""));
  QCOMPARE(Unquote(""), QString(""));
  QCOMPARE(DoubleAmpersands("a&b"), QString("a&&b"));
  // '-' advances to '\\', '/' wraps round to '-', and any other character is returned unchanged.
  QCOMPARE(NextSpinnerChar(u'-'), QChar(u'\\'));
  QCOMPARE(NextSpinnerChar(u'/'), QChar(u'-'));
  QCOMPARE(NextSpinnerChar(u'x'), QChar(u'x'));
  // Positions are 1-based: the last '.' in "a.b.c" is at index 3, reported as 4. A result of 0
  // means not found.
  QCOMPARE(LastCharPos(u'.', u"a.b.c"), qsizetype(4));
  QCOMPARE(LastCharPos(u'#', u"abc"), qsizetype(0));
  QCOMPARE(CompareNoCase("abc", "ABD"), -1);
  QCOMPARE(CompareNoCase("ABC", "abc"), 0);
  const QString letters = RandomLetters(40);
  QCOMPARE(letters.size(), 40);
  for (QChar c : letters)
    QVERIFY(c >= u'A' && c <= u'Z');
  for (int i = 0; i < 200; ++i) {
    const int r = RandomBetween(3, 5);
    QVERIFY(r >= 3 && r <= 5);
  }
}

void TestTextHelpers::safeNames_data()
{
  QTest::addColumn<bool>("path");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // Each disallowed character becomes '_'.
  QTest::newRow("specials") << false << "a/b:c?.jpg" << "a_b_c_.jpg";
  // A run of underscores collapses into one.
  QTest::newRow("underscore run") << false << "x____y" << "x_y";
  QTest::newRow("non-ascii kept") << false << "Привет é.jpg" << "Привет é.jpg";
  QTest::newRow("allowed kept") << false << "a'b+c-d.[e]^_~ 9" << "a'b+c-d.[e]^_~ 9";
  // The quotes and the pipe each become '_', and the blanks around the pipe stay.
  QTest::newRow("quote and pipe") << false << "say \"hi\" | now" << "say _hi_ _ now";
  // SafeFilePath keeps '/' separators and drops trailing dots and blanks.
  QTest::newRow("path keeps slash") << true << "/pics/a:b..." << "/pics/a_b";
  QTest::newRow("path trailing blank dot") << true << "/pics/x. . " << "/pics/x";
}

void TestTextHelpers::safeNames()
{
  QFETCH(bool, path);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(path ? SafeFilePath(text) : SafeFileName(text), expected);
}

void TestTextHelpers::encodings()
{
  // Text is percent-encoded as UTF-8 bytes in uppercase hex; the unreserved characters in the next
  // row pass through.
  QCOMPARE(UrlEncode("a b/ü"), QString("a%20b%2F%C3%BC"));
  QCOMPARE(UrlEncode("A-z_0.9~"), QString("A-z_0.9~"));
  QCOMPARE(UrlEncode("100%"), QString("100%25"));
  QCOMPARE(Base64Encode("abc"), QString("YWJj"));
  QCOMPARE(Base64Encode("ab"), QString("YWI="));
  QCOMPARE(Base64Encode("a"), QString("YQ=="));
  QCOMPARE(HexEncode(QByteArray("\x01\xab", 2)), QByteArray("01AB"));
  // Hex input may be in either case; the invalid pair "zz" decodes to a zero byte, and the odd
  // final digit is dropped.
  QCOMPARE(HexDecode("01aBzz7"), QByteArray("\x01\xab\x00", 3));
  const QByteArray wrapped = WrapAt64(QByteArray(130, 'x'));
  // 130 bytes grow to 132, one byte per break: a '\r' after each full 64-byte run (at 64 and 129),
  // leaving 2 bytes on the last line.
  QCOMPARE(wrapped.size(), 132);
  QCOMPARE(wrapped[64], '\r');
  QCOMPARE(wrapped[129], '\r');
}

void TestTextHelpers::scrambleRoundTrip()
{
  const QString text = QStringLiteral("user ü 42|key");
  // The output differs from plain hex of the UTF-8 bytes, comes back with the same key, and does
  // not come back with a neighbouring key.
  const QString hex = ScrambleHex(text, 1234);
  QVERIFY(hex != QString::fromLatin1(HexEncode(text.toUtf8())));
  QCOMPARE(UnscrambleHex(hex, 1234), text);
  QVERIFY(UnscrambleHex(hex, 1235) != text);
}

void TestTextHelpers::stamps()
{
  const QDateTime t(QDate(2010, 5, 6), QTime(14, 3, 9, 250));
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // native digits must not leak in
  QCOMPARE(FormatStamp(t), QString("2010-05-06 14:03:09"));
  QCOMPARE(FormatStampMs(t), QString("2010-05-06 14:03:09.250"));
  // The file-name form packs date, time and milliseconds with no separators except underscores.
  QCOMPARE(FileNameStamp(t), QString("20100506_140309_250"));
  QLocale::setDefault(QLocale::c());
  // Either 'T' or a blank may separate date and time, and milliseconds are optional; other layouts
  // and empty text give nullopt.
  QCOMPARE(ParseStamp("2010-05-06T14:03:09"), std::optional(QDateTime(QDate(2010, 5, 6), QTime(14, 3, 9))));
  QCOMPARE(ParseStamp("2010-05-06 14:03:09.250"), std::optional(t));
  QVERIFY(!ParseStamp("06/05/2010").has_value());
  QVERIFY(!ParseStamp("").has_value());
  // The stamp goes before the extension; "clip_" gains no second underscore, and a bare extension
  // gets no leading one.
  const QString named = AddTimestamp("clip.jpg");
  QVERIFY2(QRegularExpression("^clip_\\d{8}_\\d{6}_\\d{3}\\.jpg$").match(named).hasMatch(), qPrintable(named));
  QVERIFY(QRegularExpression("^clip_\\d{8}_\\d{6}_\\d{3}$").match(AddTimestamp("clip_")).hasMatch());
  QVERIFY(QRegularExpression("^\\d{8}_\\d{6}_\\d{3}\\.jpg$").match(AddTimestamp(".jpg")).hasMatch());
}

void TestTextHelpers::numbers()
{
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // 1536000 bytes / 1024 = 1500, grouped as "1,500KB" under US English.
  QCOMPARE(FormatKB(1536000), QString("1,500KB"));
  QCOMPARE(FormatNumber(2, 1234.567), QString("1,234.57"));
  QCOMPARE(FormatCount(1234567), QString("1,234,567"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Under German defaults, FormatThousands still groups with commas and FloatToFixed still uses a
  // dot, so neither follows the locale.
  QCOMPARE(FormatThousands(1234567), QString("1,234,567"));
  QCOMPARE(FloatToFixed(2, 1234.5), QString("1234.50"));
  QLocale::setDefault(QLocale::c());
  // Only a dot decimal parses; a comma, letters or "inf" give 0.
  QCOMPARE(ToFloatOrZero("1.5"), 1.5);
  QCOMPARE(ToFloatOrZero(""), 0.0);
  QCOMPARE(ToFloatOrZero("1,5"), 0.0);
  QCOMPARE(ToFloatOrZero("abc"), 0.0);
  QCOMPARE(ToFloatOrZero("inf"), 0.0);
}

void TestTextHelpers::fileTimes_data()
{
  QTest::addColumn<int>("msApart");
  QTest::addColumn<bool>("same");
  // Times less than 2 s apart count as the same, as does an exact one-hour shift; 3602 s is one
  // hour plus 2 s and does not. Each row is checked in both orders.
  QTest::newRow("1.5 s") << 1500 << true;
  QTest::newRow("2 s") << 2000 << false;
  QTest::newRow("1 h") << 3600000 << true;
  QTest::newRow("3602 s") << 3602000 << false;
}

void TestTextHelpers::fileTimes()
{
  QFETCH(int, msApart);
  QFETCH(bool, same);
  const QDateTime a(QDate(2020, 1, 1), QTime(12, 0));
  QCOMPARE(SameFileTime(a, a.addMSecs(msApart)), same);
  QCOMPARE(SameFileTime(a.addMSecs(msApart), a), same);
}

void TestTextHelpers::commandLine_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("value");
  // ParamIndex is 1-based ("noinstall" is the second argument), accepts a leading '/', is
  // case-sensitive, and returns -1 when the name is absent or carries a value.
  QTest::newRow("plain") << QStringList{"x", "noinstall"} << "noinstall" << 2 << "";
  QTest::newRow("slash") << QStringList{"/noinstall"} << "noinstall" << 1 << "";
  QTest::newRow("case-sensitive") << QStringList{"NOINSTALL"} << "noinstall" << -1 << "";
  QTest::newRow("value =") << QStringList{"folder=c:\\x"} << "folder" << -1 << "c:\\x";
  // Only the first ':' separates name from value, so "c:\\x" stays whole.
  QTest::newRow("value :") << QStringList{"folder:c:\\x"} << "folder" << -1 << "c:\\x";
  QTest::newRow("value /=") << QStringList{"/folder=c:\\x"} << "folder" << -1 << "c:\\x";
  QTest::newRow("url with colon") << QStringList{"url=http://a/b"} << "url" << -1 << "http://a/b";
  // The name must match in full, so "urls" does not answer for "url".
  QTest::newRow("prefix only") << QStringList{"urls=x"} << "url" << -1 << "";
  // The first matching argument wins, and the name itself may be given with a leading '/'.
  QTest::newRow("first wins") << QStringList{"site=a", "site=b"} << "/site" << -1 << "a";
}

void TestTextHelpers::commandLine()
{
  QFETCH(QStringList, args);
  QFETCH(QString, name);
  QFETCH(int, index);
  QFETCH(QString, value);
  // Every row replaces the arguments the lookups read.
  SetProgramArguments(args);
  QCOMPARE(ParamIndex(name), index);
  QCOMPARE(HasParam(name), index != -1);
  QCOMPARE(ParamValue(name), value);
}

void TestTextHelpers::iniSection_data()
{
  const QStringList lines{"[a]", "x=1", "", "[Installation_Path]", "  /opt/pv  ", "y", "[c]", "z"};
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("section");
  QTest::addColumn<bool>("ignoreCase");
  QTest::addColumn<QStringList>("expected");
  // The empty line after x=1 is not returned.
  QTest::newRow("exact") << lines << "a" << false << QStringList{"x=1"};
  // A name given with brackets also works, and lines come back untrimmed.
  QTest::newRow("bracketed, untrimmed") << lines << "[Installation_Path]" << false
                                         << QStringList{"  /opt/pv  ", "y"};
  QTest::newRow("case differs") << lines << "installation_path" << false << QStringList{};
  QTest::newRow("ignore case") << lines << "installation_path" << true << QStringList{"  /opt/pv  ", "y"};
  QTest::newRow("missing") << lines << "q" << false << QStringList{};
  // The empty first [a] contributes nothing; the lines under the later [a] are returned.
  QTest::newRow("repeated header") << QStringList{"[a]", "[b]", "[a]", "k"} << "a" << false << QStringList{"k"};
}

void TestTextHelpers::iniSection()
{
  QFETCH(QStringList, lines);
  QFETCH(QString, section);
  QFETCH(bool, ignoreCase);
  QFETCH(QStringList, expected);
  QCOMPARE(ReadIniSection(section, lines, ignoreCase), expected);
  // ReadIniSectionText takes lines first and the section second, joins with CR LF and trims the
  // whole, so "  /opt/pv  \r\ny" becomes "/opt/pv  \r\ny".
  QCOMPARE(ReadIniSectionText(lines, section, ignoreCase), Trim(expected.join("\r\n")));
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
