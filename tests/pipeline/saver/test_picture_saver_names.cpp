// The picture file name, the description and q1 line a saved picture becomes, and the choice of the
// displayed picture among a page's img tags. Titles and tags come from pages, so the tables are
// full of text that would change a path's meaning if it got through.

#include "pipeline/queue_lines.h"
#include "pipeline/saver/img_src.h"
#include "pipeline/saver/picture_file_name.h"
#include "pipeline/saver/picture_queue_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

namespace {

// A name component that cannot leave its folder and that Linux accepts.
void verifySafeComponent(const QString &name)
{
  // The QtTest macros here return from this helper alone when a check fails. Together the checks
  // require a name with no slash, no NUL character, not "." or "..", so it stays one component
  // inside its folder, and a UTF-8 form that fits kPictureNameMaxBytes.
  QVERIFY2(!name.contains(u'/'), qPrintable(name));
  QVERIFY(!name.contains(QChar(0)));
  QVERIFY(name != u"." && name != u"..");
  // The limit is in UTF-8 bytes, not QString characters: 300 "é" are 300 characters but 600 bytes.
  // The failure message is the byte count.
  QVERIFY2(name.toUtf8().size() <= kPictureNameMaxBytes, qPrintable(QString::number(name.toUtf8().size())));
  // No cut character: the UTF-8 reads back to the same text.
  QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
  // Walks the UTF-16 units. Every high surrogate must be followed by a low one, and every low one
  // must follow a high one, so a cut inside a four-byte character would show here as a lone half.
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (name[i].isHighSurrogate())
      QVERIFY(i + 1 < name.size() && name[i + 1].isLowSurrogate());
    if (name[i].isLowSurrogate())
      QVERIFY(i > 0 && name[i - 1].isHighSurrogate());
  }
}

// Shorthand for QString::repeated, used to build long titles and paths; repeat(u"ab", 3) gives
// "ababab".
QString repeat(const QString &s, int n)
{
  return s.repeated(n);
}

} // namespace

// QtTest runs each name_data slot to fill a table, then runs the matching name slot once per row
// of it.
class TestPictureSaverNames : public QObject {
  Q_OBJECT
private slots:
  void fileName_data();
  void fileName();
  void longNamesKeepSuffixAndWholeCharacters_data();
  void longNamesKeepSuffixAndWholeCharacters();
  void folder_data();
  void folder();
  void description_data();
  void description();
  void queueLineSplitsBackIntoItsFields();
  void extractSrc_data();
  void extractSrc();
  void pictureSrcOfImagesStr_data();
  void pictureSrcOfImagesStr();
  void sizeLetterOfPage_data();
  void sizeLetterOfPage();
  void trimLongPath_data();
  void trimLongPath();
  void pathForWritingIsUniqueAndShort();
};

// Rows of description, size letter and picture address, each against the exact file name
// PictureFileName must give.
void TestPictureSaverNames::fileName_data()
{
  QTest::addColumn<QString>("description");
  QTest::addColumn<QString>("letter");
  QTest::addColumn<QString>("fileUrl");
  QTest::addColumn<QString>("expected");

  // The address decides the extension. Only the .png address below gives .png; a png folder in the
  // path, a .gif and an upper-case .JPG all give .jpg.
  const QString jpg = QStringLiteral("http://farm1.static.photos.localhost/1/123_abc_b.jpg");
  QTest::newRow("plain title, large") << "123_abc Sunset"
                                      << "L" << jpg << "123_abc Sunset_L.jpg";
  QTest::newRow("with tags") << "123_abc Sunset [tags] sea boats"
                             << "L" << jpg << "123_abc Sunset [tags] sea boats_L.jpg";
  QTest::newRow("shown size") << "123_abc Sunset"
                              << "x" << jpg << "123_abc Sunset_x.jpg";
  // An empty letter drops the underscore too, leaving the description plus the extension.
  QTest::newRow("no letter") << "123_abc Sunset"
                             << "" << jpg << "123_abc Sunset.jpg";
  QTest::newRow("png") << "123_abc a"
                       << "O"
                       << "http://farm2/9/123_abc_o.png"
                       << "123_abc a_O.png";
  QTest::newRow("jpg wins over png") << "k a"
                                     << "O"
                                     << "http://h/png/1_o.jpg"
                                     << "k a_O.jpg";
  QTest::newRow("neither: jpg") << "k a"
                                << "M"
                                << "http://h/1_o.gif"
                                << "k a_M.jpg";
  QTest::newRow("jpg is case-sensitive") << "k a"
                                         << "M"
                                         << "http://h/1.JPG"
                                         << "k a_M.jpg";
  QTest::newRow("slash") << "123_abc Before/After"
                         << "x" << jpg << "123_abc Before_After_x.jpg";
  // ".." alone becomes "..." once the extension is added, which is neither "." nor "..". In the
  // next row each slash becomes an underscore, so the result stays one component.
  QTest::newRow("dot dot") << ".."
                           << "" << jpg << "...jpg";
  QTest::newRow("dot dot slash") << "../../etc/passwd"
                                 << "" << jpg << ".._.._etc_passwd.jpg";
  QTest::newRow("colon") << "123_abc Time: 5 pm"
                         << "M" << jpg << "123_abc Time_ 5 pm_M.jpg";
  QTest::newRow("bar") << "123_abc North | South"
                       << "M" << jpg << "123_abc North _ South_M.jpg";
  QTest::newRow("quotes") << "123_abc The \"blue\" door's"
                          << "O" << jpg << "123_abc The _blue_ door's_O.jpg";
  // Tab and newline become underscores, and the trailing NUL leaves no character of its own in the
  // expected name.
  QTest::newRow("control characters") << QString("k a\tb\nc") + QChar(0) << "L" << jpg << "k a_b_c_L.jpg";
  QTest::newRow("non-ASCII stays") << "k Café 夕焼けの港 Ελληνικό"
                                   << "L" << jpg << "k Café 夕焼けの港 Ελληνικό_L.jpg";
  // The description's trailing underscore and the one before the letter come out as one: "k a_"
  // gives "k a_L.jpg", not "k a__L.jpg".
  QTest::newRow("underscore before the letter merges") << "k a_"
                                                       << "L" << jpg << "k a_L.jpg";
  // Shell characters are not replaced one for one; the expected name pins the exact result, which
  // has fewer underscores than replaced characters.
  QTest::newRow("shell characters") << "k $(rm -rf ~);`x`&*?<>"
                                    << "L" << jpg << "k _rm -rf ~_x__L.jpg";
}

void TestPictureSaverNames::fileName()
{
  QFETCH(QString, description);
  QFETCH(QString, letter);
  QFETCH(QString, fileUrl);
  QFETCH(QString, expected);
  const QString name = PictureFileName(description, letter, fileUrl);
  QCOMPARE(name, expected);
  // Every row, plain ones included, must also pass the component checks.
  verifySafeComponent(name);
}

// Titles far over the byte limit, made of characters of one to four UTF-8 bytes, with each kind of
// letter and with none.
void TestPictureSaverNames::longNamesKeepSuffixAndWholeCharacters_data()
{
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("letter");

  QTest::newRow("ASCII") << repeat(u"abcdefghij"_qs, 40) << "L";
  QTest::newRow("two-byte") << repeat(u"é"_qs, 300) << "O";
  QTest::newRow("three-byte") << repeat(u"夕焼けの港"_qs, 60) << "x";
  // The four-byte character is two UTF-16 units. The leading "a" or "ab" shifts where those pairs
  // fall against the byte limit, so the cut is tried at both alignments.
  QTest::newRow("four-byte, odd offset") << "a" + repeat(QString::fromUtf8("\xF0\x9F\x93\xB7"), 100) << "L";
  QTest::newRow("four-byte, even offset") << "ab" + repeat(QString::fromUtf8("\xF0\x9F\x93\xB7"), 100) << "L";
  QTest::newRow("mixed, no letter") << repeat(u"aé夕"_qs + QString::fromUtf8("\xF0\x9F\x8C\x85"), 50) << "";
  QTest::newRow("long tags") << "t [tags] " + repeat(u"Крыши "_qs, 80) << "M";
}

void TestPictureSaverNames::longNamesKeepSuffixAndWholeCharacters()
{
  QFETCH(QString, title);
  QFETCH(QString, letter);
  // The fixed key prefix must survive the cut whole, as must the letter and extension at the end;
  // only the title part may shorten.
  const QString description = "1234567890_abcdef0123 " + title;
  const QString name = PictureFileName(description, letter, u"http://farm1/1/x_b.jpg"_qs);
  verifySafeComponent(name);
  QVERIFY(name.startsWith(u"1234567890_abcdef0123 "));
  // With no letter the ending is just ".jpg", as in the no-letter row of fileName_data.
  const QString ending = letter.isEmpty() ? u".jpg"_qs : "_" + letter + ".jpg";
  QVERIFY2(name.endsWith(ending), qPrintable(name.right(10)));
  // Only as much was cut as needed: one more character would not have fitted.
  QVERIFY(name.toUtf8().size() > kPictureNameMaxBytes - 4);

  // And the name can really be created.
  QTemporaryDir dir;
  // Opening for writing shows the filesystem accepts the name's length and characters.
  // QTemporaryDir removes the folder and the file when it goes out of scope.
  QFile file(dir.filePath(name));
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
}

// Rows of the queue line's folder, the pictures folder and the subfolder, against the folder
// PictureFolder gives.
void TestPictureSaverNames::folder_data()
{
  QTest::addColumn<QString>("lineFolder");
  QTest::addColumn<QString>("pictures");
  QTest::addColumn<QString>("subfolder");
  QTest::addColumn<QString>("expected");

  // A folder named on the line is used as it is, and the other two arguments are ignored.
  QTest::newRow("line folder wins") << "/data/pics/trip"
                                    << "/home/u/Pictures/"
                                    << "other"
                                    << "/data/pics/trip";
  // With an empty subfolder the pictures folder is kept, trailing slash included; a subfolder is
  // joined to it with one slash.
  QTest::newRow("pictures folder") << ""
                                   << "/home/u/Pictures/"
                                   << ""
                                   << "/home/u/Pictures/";
  QTest::newRow("with subfolder") << ""
                                  << "/home/u/Pictures"
                                  << "trip"
                                  << "/home/u/Pictures/trip";
  // Colon, bar and star become underscores in folders too, so "a:b|c*" gives "a_b_c_".
  QTest::newRow("unsafe characters") << "/p/a:b|c*"
                                     << ""
                                     << ""
                                     << "/p/a_b_c_";
  // Trailing dots are dropped from a component: "trip.." gives "trip".
  QTest::newRow("trailing dots") << ""
                                 << "/p"
                                 << "trip.."
                                 << "/p/trip";
  // Folders are typed by the user, who may well mean a sibling folder.
  QTest::newRow("typed dot dot stays") << ""
                                       << "/p/Pictures"
                                       << "../Shared"
                                       << "/p/Pictures/../Shared";
  // An over-long component is cut on a whole character: 100 three-byte characters (300 bytes)
  // become 85 (255 bytes). The components around it stay as they are.
  QTest::newRow("long component cut") << "/p/" + repeat(u"夕"_qs, 100) + "/x"
                                      << ""
                                      << ""
                                      << "/p/" + repeat(u"夕"_qs, 85) + "/x";
}

void TestPictureSaverNames::folder()
{
  QFETCH(QString, lineFolder);
  QFETCH(QString, pictures);
  QFETCH(QString, subfolder);
  QFETCH(QString, expected);
  QCOMPARE(PictureFolder(lineFolder, pictures, subfolder), expected);
}

// Rows of title and tags against PictureDescription's "id_secret title [tags] tags" text, built
// here for id 123 and secret abc.
void TestPictureSaverNames::description_data()
{
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("tags");
  QTest::addColumn<QString>("expected");

  QTest::newRow("no tags") << "Sunset"
                           << ""
                           << "123_abc Sunset";
  QTest::newRow("tags") << "Sunset"
                        << "sea boats"
                        << "123_abc Sunset [tags] sea boats";
  // In tags, underscore, bar, slash and colon all become blanks. In the title only the bar is
  // replaced, by an underscore; slashes, colons and quotes are left for PictureFileName.
  QTest::newRow("underscore and bar in tags become blanks") << "Sunset"
                                                            << "a_b|c"
                                                            << "123_abc Sunset [tags] a b c";
  QTest::newRow("unsafe tags") << "Sunset"
                               << "x/y:z"
                               << "123_abc Sunset [tags] x y z";
  QTest::newRow("bar in title") << "North | South"
                                << ""
                                << "123_abc North _ South";
  QTest::newRow("title kept as typed otherwise") << "Before/After: \"x\""
                                                 << ""
                                                 << "123_abc Before/After: \"x\"";
}

void TestPictureSaverNames::description()
{
  QFETCH(QString, title);
  QFETCH(QString, tags);
  QFETCH(QString, expected);
  QCOMPARE(PictureDescription(u"123"_qs, u"abc"_qs, title, tags), expected);
}

// A queue line is five fields joined by bars: address, description, letter, page address and
// folder. The title's bars become underscores and the tag's bar a blank, so the line still splits
// into exactly those fields and rebuilds the same file name.
void TestPictureSaverNames::queueLineSplitsBackIntoItsFields()
{
  TImageData data;
  data.ImageId = u"123"_qs;
  data.ImageSecretID = u"abc"_qs;
  data.ImageName = u"a|b|c"_qs;
  data.PageUrl = u"http://www.photos.localhost/photos/x/123/in/set-1/"_qs;
  const QString line = BuildPictureQueueLine(u"http://farm1/1/123_abc_b.jpg"_qs, data, u"t|u"_qs,
                                             u"/p/Pictures/trip"_qs, u"L"_qs);
  QCOMPARE(line, u"http://farm1/1/123_abc_b.jpg|123_abc a_b_c [tags] t u|L|"
                 "http://www.photos.localhost/photos/x/123/in/set-1/|/p/Pictures/trip"_qs);
  const auto parsed = ParsePictureLine(line);
  // parsed.line is read only after parsed.ok() holds.
  QVERIFY(parsed.ok());
  QCOMPARE(parsed.line->sizeLetter, u"L"_qs);
  QCOMPARE(parsed.line->folder, u"/p/Pictures/trip"_qs);
  QCOMPARE(PictureFileName(parsed.line->description, parsed.line->sizeLetter, parsed.line->fileUrl),
           u"123_abc a_b_c [tags] t u_L.jpg"_qs);
}

// Rows of img tag text against the src value ExtractSrc returns, or empty text when there is none.
void TestPictureSaverNames::extractSrc_data()
{
  QTest::addColumn<QString>("tag");
  QTest::addColumn<QString>("expected");

  QTest::newRow("quoted") << R"(src="http://farm1.x/1/2_a.jpg" width="500")"
                          << "http://farm1.x/1/2_a.jpg";
  QTest::newRow("attributes before") << R"(class="p" alt="a b" src="http://farm1.x/1/2_a.jpg" />)"
                                     << "http://farm1.x/1/2_a.jpg";
  // The attribute name matches in upper case, and the value keeps its own case.
  QTest::newRow("upper-case SRC") << R"(SRC="http://farm1.x/1/2_A.jpg">)"
                                  << "http://farm1.x/1/2_A.jpg";
  QTest::newRow("no src") << R"(alt="farm" width="3")"
                          << "";
  QTest::newRow("empty text") << ""
                              << "";
  // With no closing quote, the value runs to the end of the text.
  QTest::newRow("unclosed quote") << R"(src="http://farm1.x/1/2_a.jpg)"
                                  << "http://farm1.x/1/2_a.jpg";
}

void TestPictureSaverNames::extractSrc()
{
  QFETCH(QString, tag);
  QFETCH(QString, expected);
  QCOMPARE(ExtractSrc(tag), expected);
}

// Rows of a page's img tags, one text each, against the src PictureSrcOfImagesStr picks.
void TestPictureSaverNames::pictureSrcOfImagesStr_data()
{
  QTest::addColumn<QStringList>("tags");
  QTest::addColumn<QString>("expected");

  // The buddy icon is served from a farm host too, yet it is passed over and the shown picture
  // after it is taken.
  const QString buddy = R"(src="http://farm1.x/buddyicons/9@N0.jpg" alt="")";
  const QString shown = R"(src="http://farm3.x/12/123_abc.jpg" alt="Sunset")";
  QTest::newRow("buddy icon skipped")
      << QStringList{u"src=\"/images/spacer.gif\""_qs, buddy, shown} << "http://farm3.x/12/123_abc.jpg";
  QTest::newRow("first farm tag wins")
      << QStringList{shown, R"(src="http://farm4.x/1/9_z.jpg")"} << "http://farm3.x/12/123_abc.jpg";
  // Only a lower-case "farm" marks a picture tag; "FARM3" matches nothing and gives empty text.
  QTest::newRow("farm is case-sensitive") << QStringList{R"(src="http://FARM3.x/1.jpg")"} << "";
  QTest::newRow("none") << QStringList{buddy, u"src=\"/a.gif\""_qs} << "";
  // The first tag has "farm" inside an attribute name, so it is the one picked. It has no src, so
  // the result is the text "image src not found" rather than the next tag's address.
  QTest::newRow("picked tag without src")
      << QStringList{u"data-farm=\"3\" alt=\"x\""_qs, shown} << "image src not found";
  QTest::newRow("empty") << QStringList{} << "";
}

void TestPictureSaverNames::pictureSrcOfImagesStr()
{
  QFETCH(QStringList, tags);
  QFETCH(QString, expected);
  QCOMPARE(PictureSrcOfImagesStr(tags), expected);
}

// Rows of page text against the size letter SizeLetterOfPage reads from the file names in it.
void TestPictureSaverNames::sizeLetterOfPage_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // An "_o" file name wins over a "_b" one in the same text; "_b" alone gives L.
  QTest::newRow("original jpg") << "farm1 1_a_o.jpg 1_a_b.jpg"
                                << "O";
  QTest::newRow("original png") << "1_a_o.png"
                                << "O";
  QTest::newRow("large") << "farm 1_a_b.png"
                         << "L";
  // A plain id_secret.jpg counts as medium only when "farm" also appears in the text. Without it,
  // or with no picture file at all, the letter is empty.
  QTest::newRow("medium") << "farm2 1_a.jpg"
                          << "M";
  QTest::newRow("medium needs farm") << "1_a.jpg"
                                     << "";
  QTest::newRow("nothing") << "<html>farm</html>"
                           << "";
}

void TestPictureSaverNames::sizeLetterOfPage()
{
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(SizeLetterOfPage(text), expected);
}

// Rows of a full path against the path TrimLongPicturePath gives and whether it cut anything.
// "/p/Pictures/" is 12 characters long.
void TestPictureSaverNames::trimLongPath_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<bool>("trimmed");

  const QString folder = u"/p/Pictures/"_qs;
  QTest::newRow("short stays") << folder + "1_a Sunset_L.jpg" << folder + "1_a Sunset_L.jpg" << false;
  // 12 folder characters, 232 letters and the 6 of "_L.jpg" make exactly 250, which is still kept
  // as it is.
  QTest::newRow("exactly 250 stays") << folder + repeat(u"a"_qs, 250 - 12 - 6) + "_L.jpg"
                                     << folder + repeat(u"a"_qs, 250 - 12 - 6) + "_L.jpg" << false;
  // 300 letters are cut back to 232, giving a 250-character path with "_L.jpg" intact.
  QTest::newRow("size suffix kept") << folder + repeat(u"a"_qs, 300) + "_L.jpg"
                                    << folder + repeat(u"a"_qs, 250 - 12 - 6) + "_L.jpg" << true;
  // Without a size suffix only the 4 characters of ".png" are kept at the end, leaving room for
  // 234 letters.
  QTest::newRow("no size suffix") << folder + repeat(u"a"_qs, 300) + ".png"
                                  << folder + repeat(u"a"_qs, 250 - 12 - 4) + ".png" << true;
  // A surrogate pair is never split: the cut steps back by one.
  QTest::newRow("pair at the cut") << folder + repeat(u"a"_qs, 231) +
                                          repeat(QString::fromUtf8("\xF0\x9F\x93\xB7"), 20) + "_x.jpg"
                                   << folder + repeat(u"a"_qs, 231) + "_x.jpg" << true;
  // The folder alone is too long: the name keeps its first character rather than the file going
  // into a cut-off folder.
  QTest::newRow("folder too long") << "/" + repeat(u"f"_qs, 260) + "/123_abc t_L.jpg"
                                   << "/" + repeat(u"f"_qs, 260) + "/1_L.jpg" << true;
}

void TestPictureSaverNames::trimLongPath()
{
  QFETCH(QString, path);
  QFETCH(QString, expected);
  QFETCH(bool, trimmed);
  // In the pair row, 12 + 231 characters leave 250 - 243 - 6 = 1 unit for two-unit characters, so
  // none of them is kept. In the folder row, the 262-character folder already passes 250, so the
  // name shrinks to its first character "1" plus "_L.jpg".
  const TrimmedPath result = TrimLongPicturePath(path);
  QCOMPARE(result.path, expected);
  QCOMPARE(result.trimmed, trimmed);
}

// PicturePathForWriting gives the trimmed path, or another free one when a file already exists
// there. The test creates each answer to force the next one.
void TestPictureSaverNames::pathForWritingIsUniqueAndShort()
{
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).absolutePath() + "/";
  const QString shortPath = folder + "1_a Sunset_L.jpg";
  QCOMPARE(PicturePathForWriting(shortPath).path, shortPath);
  // The temporary QFile creates an empty file and closes it when destroyed. The same path is then
  // taken, so the next call adds the counter "_00001" before the extension.
  QFile(shortPath).open(QIODevice::WriteOnly);
  QCOMPARE(PicturePathForWriting(shortPath).path, folder + "1_a Sunset_L_00001.jpg");

  // A long name that exists once trimmed: the counter still fits within 250 characters and the
  // existing file is not the answer.
  const QString longPath = folder + "1_a " + repeat(u"b"_qs, 300) + "_O.jpg";
  // The 300 letters force a trim: the answer is exactly kPicturePathMaxChars long and keeps
  // "_O.jpg".
  const TrimmedPath first = PicturePathForWriting(longPath);
  QVERIFY(first.trimmed);
  QCOMPARE(first.path.size(), kPicturePathMaxChars);
  QVERIFY(first.path.endsWith(u"_O.jpg"));
  QVERIFY(QFile(first.path).open(QIODevice::WriteOnly));
  // With the trimmed path taken, the next answer must be a different path that does not exist yet
  // and is still within the limit. Either ending is accepted.
  const TrimmedPath second = PicturePathForWriting(longPath);
  QVERIFY(second.path != first.path);
  QVERIFY(!QFile::exists(second.path));
  QVERIFY(second.path.size() <= kPicturePathMaxChars);
  QVERIFY(second.path.endsWith(u"_O.jpg") || second.path.endsWith(u"_O_00001.jpg"));
}

// Builds main around a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPictureSaverNames)
#include "test_picture_saver_names.moc"
