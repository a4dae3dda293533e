/*
 * Checks PicturesDb, which keeps two text files in its data folder: pd_images.db, with a key, page
 * address and time stamp per line joined by "|", and pd_files.db, listing local picture paths.
 * Both start with the UTF-8 byte-order mark and end lines with CR LF; records are appended to the
 * file while the in-memory list stays sorted. Each Fixture builds instances over one folder, so
 * tests play several instances, threads or processes sharing a file, where ReloadImagesDbIfChanged
 * must take in only others' appends or reread a replaced file. CheckDatabase drops damaged lines
 * after a backup and refuses while the queue is not empty.
 */
#include "library/pictures_db.h"
#include "library/pictures_db_file.h"

#include "support/retry_policy.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pictavo;

namespace {

// The three UTF-8 byte-order mark bytes that begin each database file.
const QByteArray kBom("\xEF\xBB\xBF");

// Makes the parent folders first, since the fixture's data folder is only a path until something
// creates it, and truncates any earlier content.
void writeFile(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database over a fresh data folder, with its notices recorded instead of shown.
struct Fixture {
  // One temporary folder holds both the data folder and the pictures folder, so every instance
  // from make shares the same database files.
  QTemporaryDir dir;
  QString data = dir.path() + QStringLiteral("/data");
  QString pictures = dir.path() + QStringLiteral("/pics");
  QStringList notices;
  QStringList logged;

  std::unique_ptr<PicturesDb> make()
  {
    // The third argument is the home pictures folder under which the default pictures folder is
    // made, as the resolvePicturesFolder rows show.
    auto db = std::make_unique<PicturesDb>(data, pictures, dir.path() + QStringLiteral("/home/Pictures"));
    PicturesDb::Hooks hooks;
    // Tests compare these lists with the exact notices and log lines expected.
    hooks.showInfo = [this](const QString &t) { notices.append(t); };
    hooks.logMessage = [this](const QString &t) { logged.append(t); };
    db->SetHooks(hooks);
    return db;
  }
  QString imagesDb() const { return data + QStringLiteral("/pd_images.db"); }
  QString filesDb() const { return data + QStringLiteral("/pd_files.db"); }
};

QString pageOf(int i)
{
  return QStringLiteral("http://site.test/photos/user%1/%2/").arg(i % 7).arg(i);
}
QString keyOf(int i)
{
  // The key is i, then i * 31 % 1000 as three lower-case hex digits: i = 9 gives 279, which is
  // 0x117, so the key is 9_117.
  return QStringLiteral("%1_%2").arg(i).arg(i * 31 % 1000, 3, 16, QChar(u'0'));
}

} // namespace

class TestPicturesDb : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void firstStartCreatesBothFiles();
  void resolvePicturesFolder_data();
  void resolvePicturesFolder();
  void rescanSkipsThumbsFoldersOnly();
  void addedLinesAreWholeAndSorted();
  void appendAfterUnendedLastLine_data();
  void appendAfterUnendedLastLine();
  void findPictureRecord_data();
  void findPictureRecord();
  void findImageIdXByPageUrl_data();
  void findImageIdXByPageUrl();
  void damagedLineFoundFirstIsReported();
  void findLocalFileTakesFirstExisting();
  void imageDownloadedRecordsAndHandsOver();
  void savesFromThreadsWhileMainThreadLooksUp();
  void reloadTakesOnlyWhatOthersAppended();
  void reloadAfterAnotherProcessAppended();
  void reloadReadsAppendedLinesAsAWholeReadWould_data();
  void reloadReadsAppendedLinesAsAWholeReadWould();
  void interleavedAppendsOfTwoInstances();
  void checkRefusesWhileQueued();
  void repairKeepsEveryGoodLineAndABackup();
  void repairLosesNoConcurrentAppend();
  void unicodeAddressesSurvive();
};

void TestPicturesDb::initTestCase()
{
  // Short pauses between retries, set for the whole process, keep the tests that contend for the
  // files quick.
  RetryPolicy fast;
  fast.listPause = std::chrono::milliseconds(5);
  fast.readPause = std::chrono::milliseconds(5);
  SetRetryPolicy(fast);
}

void TestPicturesDb::firstStartCreatesBothFiles()
{
  Fixture f;
  writeFile(f.pictures + QStringLiteral("/1_a Sea_L.jpg"), "jpg");
  writeFile(f.pictures + QStringLiteral("/sub/2_b Hill_O.png"), "png");
  auto db = f.make();
  // On a first start Open writes an images file holding only the mark and a files list from
  // walking the pictures folder.
  db->Open();
  QCOMPARE(readFile(f.imagesDb()), kBom);
  QCOMPARE(db->ImagesDbCount(), 0);
  QVERIFY(db->ImagesDbFileTime().isValid());
  const QByteArray files = readFile(f.filesDb());
  QVERIFY(files.startsWith(kBom));
  // Sorted so the comparison does not depend on the walk's order.
  QStringList lines = QString::fromUtf8(files.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  lines.sort();
  QCOMPARE(lines, QStringList({f.pictures + QStringLiteral("/1_a Sea_L.jpg"),
                               f.pictures + QStringLiteral("/sub/2_b Hill_O.png")}));
  QCOMPARE(db->FilesDbCount(), 2);

  // The next start loads the files list from its file instead of walking the folder.
  writeFile(f.pictures + QStringLiteral("/3_c_L.jpg"), "jpg");
  auto again = f.make();
  again->Open();
  // 3_c_L.jpg, written after the first start, is not counted: the list comes from pd_files.db.
  QCOMPARE(again->FilesDbCount(), 2);
  QCOMPARE(readFile(f.imagesDb()), kBom);
}

void TestPicturesDb::resolvePicturesFolder_data()
{
  QTest::addColumn<QString>("setting"); // "@" stands for the temporary folder
  QTest::addColumn<QString>("expected");
  // Dots and blanks are trimmed from the end and blanks from the start; a setting empty after
  // trimming, or one that cannot become a folder, falls back to the default folder under
  // home/Pictures.
  QTest::newRow("trailing dots") << "@/Pics..."
                                 << "@/Pics";
  QTest::newRow("dots and blanks") << "  @/Pics . . "
                                   << "@/Pics";
  QTest::newRow("nested, created") << "@/a/b/c"
                                   << "@/a/b/c";
  QTest::newRow("empty") << ""
                         << "@/home/Pictures/flickr_images";
  QTest::newRow("only dots") << "..."
                             << "@/home/Pictures/flickr_images";
  QTest::newRow("under a file") << "@/file/sub"
                                << "@/home/Pictures/flickr_images";
}

void TestPicturesDb::resolvePicturesFolder()
{
  QFETCH(QString, setting);
  QFETCH(QString, expected);
  QTemporaryDir dir;
  // A plain file, so "@/file/sub" cannot be created as a folder.
  writeFile(dir.path() + QStringLiteral("/file"), "x");
  setting.replace(u'@', dir.path());
  expected.replace(u'@', dir.path());
  PicturesDb db(dir.path() + QStringLiteral("/data"), setting, dir.path() + QStringLiteral("/home/Pictures"));
  QCOMPARE(db.ResolvePicturesFolder(), expected);
  // The resolved folder exists afterwards, nested folders included.
  QVERIFY(QFileInfo(expected).isDir());
  QCOMPARE(db.PicturesFolder(), expected);
}

void TestPicturesDb::rescanSkipsThumbsFoldersOnly()
{
  Fixture f;
  // Eight files, four listed: folders named exactly "thumbs" at any depth are skipped while
  // "Thumbs" is kept, and the hidden folder and hidden file are left out too.
  for (const char *rel : {"1_a.jpg", "thumbs/1_a.png", "sub/thumbs/2_b.png", "sub/2_b.jpg", "Thumbs/3_c.jpg",
                          "sub/deep/4_d.gif", ".hidden/5_e.jpg", "sub/.6_f.jpg"})
    writeFile(f.pictures + u'/' + QString::fromLatin1(rel), "x");
  auto db = f.make();
  db->ResolvePicturesFolder();
  QCOMPARE(db->RescanPicturesFolder(), 4);
  QStringList got = db->FilesDbLines();
  got.sort();
  QStringList want;
  for (const char *rel : {"1_a.jpg", "Thumbs/3_c.jpg", "sub/2_b.jpg", "sub/deep/4_d.gif"})
    want << f.pictures + u'/' + QString::fromLatin1(rel);
  QCOMPARE(got, want);
  QCOMPARE(db->RescanReport(), QStringLiteral("Library files updated from ") + f.pictures +
                                   QStringLiteral("\r\nFiles located: 4"));

  // A rescan replaces what an earlier one found.
  QFile::remove(f.pictures + QStringLiteral("/1_a.jpg"));
  // A rescan writes its result to pd_files.db, so a fresh instance loading that file counts 3.
  QCOMPARE(db->RescanPicturesFolder(), 3);
  auto again = f.make();
  again->LoadFilesDb();
  QCOMPARE(again->FilesDbCount(), 3);
  // FindLocalFile looks keys up in the files list, so the removed file is no longer found.
  QVERIFY(again->FindLocalFile(QStringLiteral("1_a")).isEmpty());
  QCOMPARE(again->FindLocalFile(QStringLiteral("4_d")), f.pictures + QStringLiteral("/sub/deep/4_d.gif"));
}

void TestPicturesDb::addedLinesAreWholeAndSorted()
{
  Fixture f;
  auto db = f.make();
  db->Open();
  QVERIFY(db->AddPictureRecord(QStringLiteral("9_f"), QStringLiteral("http://h/photos/u/9/")));
  QVERIFY(db->AddPictureRecord(QStringLiteral("1_B"), QStringLiteral("http://h/photos/u/1/")));
  QVERIFY(db->AddPictureRecord(QStringLiteral("5_a"), QStringLiteral("http://h/photos/u/5/")));
  // In memory the lines are kept sorted, 1_B, 5_a, 9_f, whatever order they were added in.
  const QStringList lines = db->ImagesDbLines();
  QCOMPARE(lines.size(), 3);
  QVERIFY(lines[0].startsWith(u"1_B|") && lines[1].startsWith(u"5_a|") && lines[2].startsWith(u"9_f|"));

  // On disk: the start-up mark, then the lines in the order they were added, each ended by CR LF.
  const QByteArray bytes = readFile(f.imagesDb());
  QVERIFY(bytes.startsWith(kBom));
  // Splitting at LF gives the three lines, each still ending in CR, and an empty piece after the
  // final LF.
  const QList<QByteArray> onDisk = bytes.mid(3).split('\n');
  QCOMPARE(onDisk.size(), 4);
  QVERIFY(onDisk[0].startsWith("9_f|http://h/photos/u/9/|") && onDisk[0].endsWith('\r'));
  // The third piece is a date and time to the millisecond.
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\r$"));
  QVERIFY2(stamp.match(QString::fromUtf8(onDisk[1].split('|').last())).hasMatch(), onDisk[1].constData());
  QVERIFY(onDisk[3].isEmpty());

  // The own appends are not taken for another instance's.
  QCOMPARE(db->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);

  // Whatever an address holds, the record stays one line of three pieces.
  const QString odd = QStringLiteral("http://h/photos/u/6/?a=1|2\r\nx");
  // The address holds "|", CR and LF, yet a lookup by the same text still finds the key and
  // CheckDatabase finds no damaged line.
  QVERIFY(db->AddPictureRecord(QStringLiteral("6_b"), odd));
  QCOMPARE(db->FindImageIdXByPageUrl(odd), QStringLiteral("6_b"));
  QCOMPARE(db->CheckDatabase([] { return true; }).outcome, PicturesDb::CheckOutcome::NoProblems);
}

void TestPicturesDb::appendAfterUnendedLastLine_data()
{
  QTest::addColumn<QByteArray>("lastLine");
  QTest::newRow("plain") << QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000");
  // Its last three bytes are those of a byte-order mark, yet the file holds more than the mark.
  QTest::newRow("ends in U+FEFF") << QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000\xEF\xBB\xBF");
}

void TestPicturesDb::appendAfterUnendedLastLine()
{
  QFETCH(QByteArray, lastLine);
  Fixture f;
  // The file's last line has no CR LF; the append must still start a line of its own, as the
  // second instance's full read and CheckDatabase confirm.
  writeFile(f.imagesDb(), kBom + lastLine);
  auto db = f.make();
  db->LoadImagesDb();
  QVERIFY(db->AddPictureRecord(QStringLiteral("2_b"), QStringLiteral("http://h/photos/u/2/")));
  auto other = f.make();
  other->LoadImagesDb();
  QCOMPARE(other->ImagesDbLines(), db->ImagesDbLines());
  QCOMPARE(other->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/1/")), QStringLiteral("1_a"));
  QCOMPARE(other->CheckDatabase([] { return true; }).outcome, PicturesDb::CheckOutcome::NoProblems);
}

void TestPicturesDb::findPictureRecord_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expectedPage"); // empty: not found
  QTest::newRow("exact") << "123_ab"
                         << "http://h/photos/u/123/";
  QTest::newRow("longer secret is another picture") << "123_abc"
                                                    << "http://h/photos/u/1230/";
  QTest::newRow("shorter key is no match") << "123_a"
                                           << "";
  QTest::newRow("case matters at the end") << "123_AB"
                                           << "";
  QTest::newRow("absent") << "77_x"
                          << "";
  QTest::newRow("queued twice: one of both") << "2_b"
                                             << "http://h/photos/u/2/";
}

void TestPicturesDb::findPictureRecord()
{
  QFETCH(QString, key);
  QFETCH(QString, expectedPage);
  Fixture f;
  // Keys must match in full up to the "|": "123_a" is a prefix of two keys yet finds nothing,
  // "123_abc" is a picture of its own, and the empty line is not read as a record.
  writeFile(f.imagesDb(), kBom + QByteArray("500_z|http://h/photos/u/500/|2020-01-01 00:00:00.000\r\n"
                                            "123_abc|http://h/photos/u/1230/|2020-01-01 00:00:00.000\r\n"
                                            "\r\n"
                                            "123_ab|http://h/photos/u/123/|2020-01-01 00:00:00.000\r\n"
                                            "2_b|http://h/photos/u/2/|2020-01-01 00:00:00.000\r\n"
                                            "2_b|http://h/photos/u/2/|2021-01-01 00:00:00.000\r\n"));
  auto db = f.make();
  db->LoadImagesDb();
  QCOMPARE(db->ImagesDbCount(), 5); // both lines of a picture queued twice; the empty line is no record
  const QString line = db->FindPictureRecord(key);
  // Piece 1 of the record is its page address; a missing record gives an empty section.
  QCOMPARE(line.section(u'|', 1, 1), expectedPage);
  if (!expectedPage.isEmpty())
    QVERIFY(line.startsWith(key + u'|'));
}

void TestPicturesDb::findImageIdXByPageUrl_data()
{
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("key");
  // Lookups compare page addresses: a stored address with an "in/set-..." tail matches the plain
  // one, and a path only or an address without scheme still matches, while another scheme, another
  // case or a different id does not.
  QTest::newRow("the page address") << "http://h/photos/u/123/"
                                    << "123_ab";
  QTest::newRow("from a set, cut after the id") << "http://h/photos/u/123/in/set-77/"
                                                << "123_ab";
  QTest::newRow("stored from a set, asked plain") << "http://h/photos/u/456/"
                                                  << "456_cd";
  QTest::newRow("path only") << "/photos/u/123/"
                             << "123_ab";
  QTest::newRow("without scheme") << "h/photos/u/456/"
                                  << "456_cd";
  QTest::newRow("other scheme is another address") << "https://h/photos/u/123/"
                                                   << "";
  QTest::newRow("case-sensitive") << "http://h/photos/U/123/"
                                  << "";
  QTest::newRow("a longer id is not this one") << "http://h/photos/u/12/"
                                               << "";
  QTest::newRow("absent") << "http://h/photos/u/999/"
                          << "";
  QTest::newRow("empty") << ""
                         << "";
  // 7_b comes first in the file, yet 7_a is expected: the lookup takes the first match in the
  // sorted list.
  QTest::newRow("queued twice: the first") << "http://h/photos/v/7/"
                                           << "7_a";
}

void TestPicturesDb::findImageIdXByPageUrl()
{
  QFETCH(QString, address);
  QFETCH(QString, key);
  Fixture f;
  writeFile(f.imagesDb(),
            kBom + QByteArray("456_cd|http://h/photos/u/456/in/set-9/|2020-01-01 00:00:00.000\r\n"
                              "7_b|http://h/photos/v/7/|2021-01-01 00:00:00.000\r\n"
                              "123_ab|http://h/photos/u/123/|2020-01-01 00:00:00.000\r\n"
                              "7_a|http://h/photos/v/7/|2020-01-01 00:00:00.000\r\n"));
  auto db = f.make();
  db->LoadImagesDb();
  QCOMPARE(db->FindImageIdXByPageUrl(address), key);
  // None of these lookups raises a notice.
  QVERIFY(f.notices.isEmpty());
}

void TestPicturesDb::damagedLineFoundFirstIsReported()
{
  Fixture f;
  // The first line has only two pieces; sorted first, it is what a lookup for .../u/1/ reaches, so
  // the answer is empty even though 2_b holds the same address.
  writeFile(f.imagesDb(), kBom + QByteArray("1_a|http://h/photos/u/1/\r\n"
                                            "2_b|http://h/photos/u/1/|2020-01-01 00:00:00.000\r\n"
                                            "3_c|http://h/photos/u/3/|2020-01-01 00:00:00.000\r\n"));
  auto db = f.make();
  db->LoadImagesDb();
  QCOMPARE(db->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/1/")), QString());
  QCOMPARE(db->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/1/")), QString());
  // Every lookup that hits the damaged line shows the notice again.
  QCOMPARE(f.notices,
           QStringList({QStringLiteral("Images DB is corrupt"), QStringLiteral("Images DB is corrupt")}));
  QCOMPARE(db->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/3/")), QStringLiteral("3_c"));
  // A lookup that does not reach the damaged line adds no notice.
  QCOMPARE(f.notices.size(), 2);
}

void TestPicturesDb::findLocalFileTakesFirstExisting()
{
  Fixture f;
  const QString gone = f.pictures + QStringLiteral("/old/123_AB Sea_L.jpg");
  const QString second = f.pictures + QStringLiteral("/b/123_ab Sea_O.jpg");
  const QString third = f.pictures + QStringLiteral("/a/123_ab Sea_L.jpg");
  const QString other = f.pictures + QStringLiteral("/a/1234_ab Hill_L.jpg");
  for (const QString &p : {second, third, other})
    writeFile(p, "x");
  // The missing file is listed first; list order, not folder order, decides which existing file is
  // returned.
  writeFile(f.filesDb(), kBom + (QStringList{gone, other, second, third}.join(QStringLiteral("\r\n")) +
                                 QStringLiteral("\r\n"))
                                    .toUtf8());
  auto db = f.make();
  db->LoadFilesDb();
  // Key case is ignored, and a listed file that is missing is passed over.
  QCOMPARE(db->FindLocalFile(QStringLiteral("123_AB")), second); // the first in list order that exists
  QCOMPARE(db->FindLocalFile(QStringLiteral("1234_")), other);
  // Text with a folder part matches too: "a/123_ab" picks the file in folder a.
  QCOMPARE(db->FindLocalFile(QStringLiteral("a/123_ab")), third);
  QCOMPARE(db->FindLocalFile(QStringLiteral("99_x")), QString());
  QFile::remove(second);
  QCOMPARE(db->FindLocalFile(QStringLiteral("123_ab")), third);
}

void TestPicturesDb::imageDownloadedRecordsAndHandsOver()
{
  Fixture f;
  QDir().mkpath(f.pictures);
  auto db = f.make();
  QStringList shown;
  PicturesDb::Hooks hooks;
  hooks.showDownloaded = [&](const QString &fn, const QImage &preview) {
    shown << fn + u' ' + QString::number(preview.width());
  };
  db->SetHooks(hooks);
  db->Open();
  QCOMPARE(db->FilesDbCount(), 0);
  const QString fn = f.pictures + QStringLiteral("/555_abc Été_L.jpg");
  writeFile(fn, "x");
  // Each call appends the path to the files list and passes the preview to the hook; the call
  // without a preview passes an empty picture, width 0.
  db->ImageDownloaded(fn, QImage(8, 6, QImage::Format_RGB32));
  db->ImageDownloaded(fn); // saved twice: both entries kept
  QCOMPARE(shown, QStringList({fn + QStringLiteral(" 8"), fn + QStringLiteral(" 0")}));
  QCOMPARE(db->LastSavedFn(), fn);
  QCOMPARE(db->FindLocalFile(QStringLiteral("555_ABC")), fn);
  QCOMPARE(PicturesDb::ImageIdOfFileName(fn), QStringLiteral("555"));
  // Both saves are also appended to pd_files.db, one CR LF line each after the mark.
  QCOMPARE(readFile(f.filesDb()),
           kBom + (fn + QStringLiteral("\r\n") + fn + QStringLiteral("\r\n")).toUtf8());
  auto again = f.make();
  again->LoadFilesDb();
  QCOMPARE(again->FilesDbLines(), QStringList({fn, fn}));
}

void TestPicturesDb::savesFromThreadsWhileMainThreadLooksUp()
{
  Fixture f;
  auto db = f.make();
  db->Open();
  // Four threads append 150 records each while the main thread keeps looking records up.
  constexpr int kThreads = 4;
  constexpr int kEach = 150;
  std::atomic<int> started{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&, t] {
      ++started;
      for (int i = 0; i < kEach; ++i) {
        const int n = t * kEach + i;
        if (!db->AddPictureRecord(keyOf(n), pageOf(n)))
          qFatal("append failed");
      }
    });
  }
  // The main thread looks up meanwhile; every answer must be whole (never a half-filed line).
  int seen = 0;
  // Loops until the count shows every record, checking every 37th key on each pass.
  while (seen < kThreads * kEach) {
    seen = 0;
    for (int n = 0; n < kThreads * kEach; n += 37) {
      const QString key = db->FindImageIdXByPageUrl(pageOf(n));
      // A lookup may miss a record not yet added, but what it returns must belong to that page.
      QVERIFY(key.isEmpty() || key == keyOf(n));
      const QString line = db->FindPictureRecord(keyOf(n));
      QVERIFY(line.isEmpty() || line.startsWith(keyOf(n) + u'|' + pageOf(n) + u'|'));
    }
    seen = db->ImagesDbCount();
  }
  for (std::thread &t : savers)
    t.join();
  const QStringList lines = db->ImagesDbLines();
  QCOMPARE(lines.size(), kThreads * kEach);
  // However the threads interleaved, the in-memory list stays sorted, ignoring case.
  for (int i = 1; i < lines.size(); ++i)
    QVERIFY(QString::compare(lines[i - 1], lines[i], Qt::CaseInsensitive) <= 0);
  for (int n = 0; n < kThreads * kEach; ++n)
    QCOMPARE(db->FindImageIdXByPageUrl(pageOf(n)), keyOf(n));
  // Appends made by this instance do not count as a change on disk.
  QCOMPARE(db->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
  auto fresh = f.make();
  // A fresh read of the file gives the same lines, so no append was lost or split.
  fresh->LoadImagesDb();
  QCOMPARE(fresh->ImagesDbLines(), lines);
}

void TestPicturesDb::reloadTakesOnlyWhatOthersAppended()
{
  Fixture f;
  auto a = f.make();
  auto b = f.make();
  // Before any load there is nothing to compare the file with.
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::NotLoaded);
  a->Open();
  b->Open();
  QVERIFY(a->AddPictureRecord(QStringLiteral("1_a"), QStringLiteral("http://h/photos/u/1/")));
  // a's own append is no change for a, while b sees the record only after reloading.
  QCOMPARE(a->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
  QCOMPARE(b->FindPictureRecord(QStringLiteral("1_a")), QString());
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Appended);
  QCOMPARE(b->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/1/")), QStringLiteral("1_a"));
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
  QCOMPARE(b->ImagesDbLines(), a->ImagesDbLines());

  // A file replaced from outside (a repair by an instance of an older kind) is read whole again.
  writeFile(f.imagesDb() + QStringLiteral(".new"),
            kBom + QByteArray("2_b|http://h/photos/u/2/|2020-01-01 00:00:00.000\r\n"));
  QVERIFY(::rename(QFile::encodeName(f.imagesDb() + QStringLiteral(".new")).constData(),
                   QFile::encodeName(f.imagesDb()).constData()) == 0);
  // The file replaced in one step is read whole, so b now holds only its one record.
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Reloaded);
  QCOMPARE(b->ImagesDbCount(), 1);
  QVERIFY(!b->FindPictureRecord(QStringLiteral("2_b")).isEmpty());

  QFile::remove(f.imagesDb());
  // With the file gone, b keeps what it had loaded.
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Missing);
  QCOMPARE(b->ImagesDbCount(), 1); // kept in memory
}

void TestPicturesDb::reloadAfterAnotherProcessAppended()
{
  Fixture f;
  auto db = f.make();
  db->Open();
  // A child process appends 50 records through AppendDbLine and reports success by its exit code;
  // _exit ends it without running the test runner's exit handling.
  const pid_t child = fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    bool ok = true;
    for (int i = 0; i < 50; ++i)
      ok = AppendDbLine(f.imagesDb(),
                        (keyOf(i) + u'|' + pageOf(i) + QStringLiteral("|2020-01-01 00:00:00.000")).toUtf8())
               .ok &&
           ok;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  QCOMPARE(waitpid(child, &status, 0), child);
  QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent's instance must take in all 50 lines written by the other process.
  QCOMPARE(db->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Appended);
  QCOMPARE(db->ImagesDbCount(), 50);
  QCOMPARE(db->FindImageIdXByPageUrl(pageOf(42)), keyOf(42));
}

void TestPicturesDb::reloadReadsAppendedLinesAsAWholeReadWould_data()
{
  QTest::addColumn<QByteArray>("file"); // as found at the start; empty: made by the start
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("page");
  // The appended bytes begin like a byte-order mark, yet inside the file they are a character.
  QTest::newRow("key begins with U+FEFF") << QByteArray() << u"\uFEFF7_x"_qs << u"http://h/photos/u/7/"_qs;
  // Without the mark the whole file decides how it is read: here as Latin-1, the appended line too.
  QTest::newRow("Latin-1 file") << QByteArray("1_a|http://h/caf\xE9/|2020-01-01 00:00:00.000\r\n") << u"2_b"_qs
                                << u"http://h/\u00FC/"_qs;
}

void TestPicturesDb::reloadReadsAppendedLinesAsAWholeReadWould()
{
  QFETCH(QByteArray, file);
  QFETCH(QString, key);
  QFETCH(QString, page);
  Fixture f;
  // With no file given, Open creates it; otherwise the prepared file is in place before either
  // instance opens.
  if (!file.isEmpty()) {
    QDir().mkpath(f.data);
    writeFile(f.imagesDb(), file);
  }
  auto a = f.make();
  auto b = f.make();
  a->Open();
  b->Open();
  QVERIFY(a->AddPictureRecord(key, page));
  // After reloading, b must hold exactly what a full fresh read of the file gives.
  QVERIFY(b->ReloadImagesDbIfChanged() != PicturesDb::ReloadResult::Unchanged);
  auto fresh = f.make();
  fresh->LoadImagesDb();
  QCOMPARE(b->ImagesDbLines(), fresh->ImagesDbLines());
}

void TestPicturesDb::interleavedAppendsOfTwoInstances()
{
  Fixture f;
  auto a = f.make();
  auto b = f.make();
  a->Open();
  b->Open();
  // b appends after a did, before b has read a's line: b's own line must not come back twice.
  QVERIFY(a->AddPictureRecord(QStringLiteral("1_a"), QStringLiteral("http://h/photos/u/1/")));
  QVERIFY(b->AddPictureRecord(QStringLiteral("2_b"), QStringLiteral("http://h/photos/u/2/")));
  QVERIFY(a->AddPictureRecord(QStringLiteral("3_c"), QStringLiteral("http://h/photos/u/3/")));
  QVERIFY(b->AddPictureRecord(QStringLiteral("4_d"), QStringLiteral("http://h/photos/u/4/")));
  // b takes in 1_a and 3_c but not its own 2_b and 4_d again, and a the reverse, so both end with
  // the same four lines.
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Appended);
  QCOMPARE(a->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Appended);
  QCOMPARE(a->ImagesDbCount(), 4);
  QCOMPARE(a->ImagesDbLines(), b->ImagesDbLines());
  QCOMPARE(a->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
  QCOMPARE(b->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
}

void TestPicturesDb::checkRefusesWhileQueued()
{
  Fixture f;
  const QByteArray damaged = kBom + QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000\r\n"
                                               "2_b|http://h/photos/u/2/\r\n");
  writeFile(f.imagesDb(), damaged);
  auto db = f.make();
  db->LoadImagesDb();
  // The queue-check callback returns false, so nothing is written: the damaged line is only
  // logged, the file keeps its bytes and no backup is left.
  const PicturesDb::CheckResult r = db->CheckDatabase([] { return false; });
  QCOMPARE(r.outcome, PicturesDb::CheckOutcome::QueueNotEmpty);
  QCOMPARE(r.message, QStringLiteral("Please make sure the queue is empty before repairing the database"));
  QCOMPARE(f.logged, QStringList({QStringLiteral("removing line: 2_b|http://h/photos/u/2/")}));
  QCOMPARE(readFile(f.imagesDb()), damaged);
  QCOMPARE(QDir(f.data).entryList(QDir::Files), QStringList({QStringLiteral("pd_images.db")}));

  // This instance never loaded the file; CheckDatabase reads the file on disk, and a trailing
  // empty line is no problem.
  auto clean = f.make();
  writeFile(f.imagesDb(), kBom + QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000\r\n\r\n"));
  QCOMPARE(clean->CheckDatabase([] { return true; }).message, QStringLiteral("No problems found."));
  QFile::remove(f.imagesDb());
  QCOMPARE(clean->CheckDatabase([] { return true; }).outcome, PicturesDb::CheckOutcome::NoFile);
}

void TestPicturesDb::repairKeepsEveryGoodLineAndABackup()
{
  Fixture f;
  // Two lines are damaged, one with two pieces and one with four; the empty line is dropped but
  // not counted as a problem.
  const QByteArray damaged = kBom + QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000\r\n"
                                               "2_b|http://h/photos/u/2/\r\n"
                                               "\r\n"
                                               "3_c|http://h/photos/u/3/|x|y\r\n"
                                               "4_d|http://h/photos/u/4/|2020-01-01 00:00:00.000\r\n");
  writeFile(f.imagesDb(), damaged);
  auto db = f.make();
  auto other = f.make();
  db->LoadImagesDb();
  other->LoadImagesDb();
  const PicturesDb::CheckResult r = db->CheckDatabase([] { return true; });
  QCOMPARE(r.outcome, PicturesDb::CheckOutcome::Repaired);
  QCOMPARE(r.message, QStringLiteral("Database repaired. Problems found: 2"));
  QCOMPARE(f.logged, QStringList({QStringLiteral("removing line: 2_b|http://h/photos/u/2/"),
                                  QStringLiteral("removing line: 3_c|http://h/photos/u/3/|x|y")}));
  // The backup holds the damaged file byte for byte.
  QCOMPARE(readFile(r.backupPath), damaged);
  QVERIFY(QFileInfo(r.backupPath).fileName().startsWith(u"pd_images_"));
  QCOMPARE(readFile(f.imagesDb()), kBom + QByteArray("1_a|http://h/photos/u/1/|2020-01-01 00:00:00.000\r\n"
                                                     "4_d|http://h/photos/u/4/|2020-01-01 00:00:00.000\r\n"));
  // The repairing instance keeps its list and does not reload its own repair; the other one does.
  QCOMPARE(db->ImagesDbCount(), 4);
  QCOMPARE(db->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Unchanged);
  QCOMPARE(other->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Reloaded);
  // The other instance now holds only the two good records.
  QCOMPARE(other->ImagesDbCount(), 2);
  // Appends go on in the repaired file.
  QVERIFY(db->AddPictureRecord(QStringLiteral("5_e"), QStringLiteral("http://h/photos/u/5/")));
  // other takes the new record as an append to the repaired file rather than rereading it.
  QCOMPARE(other->ReloadImagesDbIfChanged(), PicturesDb::ReloadResult::Appended);
  QCOMPARE(other->FindImageIdXByPageUrl(QStringLiteral("http://h/photos/u/5/")), QStringLiteral("5_e"));
}

void TestPicturesDb::repairLosesNoConcurrentAppend()
{
  Fixture f;
  // The file starts damaged, so the first check already has a line to remove.
  writeFile(f.imagesDb(), kBom + QByteArray("0_x|broken\r\n"));
  auto repairer = f.make();
  auto saver = f.make();
  repairer->LoadImagesDb();
  saver->LoadImagesDb();
  constexpr int kLines = 300;
  std::atomic<bool> go{false};
  std::atomic<bool> done{false};
  std::atomic<int> appended{0};
  // The saver thread starts appending only once go is set.
  std::thread writer([&] {
    while (!go)
      std::this_thread::yield();
    for (int i = 0; i < kLines; ++i) {
      if (!saver->AddPictureRecord(keyOf(i), pageOf(i)))
        qFatal("append failed");
      ++appended;
    }
    done = true;
  });
  go = true;
  int repairs = 0;
  // Repairs for as long as the saver writes; fresh damage each time gives every check work to do.
  // A repair is a user's command, never back to back: the next one waits until the saver has
  // written again (repairs in a tight loop would starve the appender, which no user can do).
  int seen = -1;
  while (!done || repairs == 0) {
    // Waits for at least one new append since the previous check, unless the saver is done.
    while (!done && appended.load() == seen)
      std::this_thread::yield();
    seen = appended.load();
    if (repairer->CheckDatabase([] { return true; }).outcome == PicturesDb::CheckOutcome::Repaired)
      ++repairs;
    // Fresh damage for the next check, appended outside either instance.
    AppendDbLine(f.imagesDb(), "broken line");
  }
  writer.join();
  QVERIFY(repairs >= 1);
  // Each repair left its own backup, however quickly they followed one another.
  QCOMPARE(QDir(f.data).entryList({QStringLiteral("pd_images_*.db")}, QDir::Files).size(), repairs);
  auto reader = f.make();
  reader->LoadImagesDb();
  // Every appended record is still in the file after all the repairs.
  for (int i = 0; i < kLines; ++i)
    QVERIFY2(!reader->FindPictureRecord(keyOf(i)).isEmpty(), qPrintable(keyOf(i)));
  // The repairer's list after reloading must also hold every record.
  QCOMPARE(repairer->ReloadImagesDbIfChanged() != PicturesDb::ReloadResult::Missing, true);
  for (int i = 0; i < kLines; ++i)
    QVERIFY(!repairer->FindPictureRecord(keyOf(i)).isEmpty());
}

void TestPicturesDb::unicodeAddressesSurvive()
{
  Fixture f;
  auto db = f.make();
  db->Open();
  const QString page = QStringLiteral("http://h/photos/jürgen/8/");
  QVERIFY(db->AddPictureRecord(QStringLiteral("8_e"), page));
  // A damaged line written straight to the file makes the check rewrite it.
  QVERIFY(AppendDbLine(f.imagesDb(), "9_f|only two").ok);
  QCOMPARE(db->CheckDatabase([] { return true; }).outcome, PicturesDb::CheckOutcome::Repaired);
  auto again = f.make();
  again->LoadImagesDb();
  // The repaired file keeps the non-ASCII address intact, so a lookup by it still finds 8_e.
  QCOMPARE(again->FindImageIdXByPageUrl(page), QStringLiteral("8_e"));
  QVERIFY(again->FindPictureRecord(QStringLiteral("8_e")).contains(page));
}

QTEST_GUILESS_MAIN(TestPicturesDb)
#include "test_pictures_db.moc"
