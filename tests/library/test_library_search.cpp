// Library search over a files list: what matches, what is shown, and the strip's limit.

#include "library/library_search.h"
#include "library/pictures_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

// QtTest runs initTestCase before the other slots, so the temporary folder and the files list it
// fills are shared by every row of matches; limit and snapshotOfDatabase add their own files to
// the same folder.
class TestLibrarySearch : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void matches_data();
  void matches();
  void limit();
  void snapshotOfDatabase();

private:
  // Creates an empty file at a path relative to the temporary folder, making any missing parent
  // folders first, and returns its full path; a file that cannot be opened stops the whole run,
  // since every expectation depends on the file being there.
  QString touch(const QString &relative);
  // The default name would hold the test's name, and "search" holds "sea".
  QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/pictavo-lib-XXXXXX")};
  // The search input: expected results keep this order, and its last entry names a file that was
  // never created.
  QStringList files;
};

QString TestLibrarySearch::touch(const QString &relative)
{
  const QString path = dir.filePath(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

void TestLibrarySearch::initTestCase()
{
  QVERIFY(dir.isValid());
  // Of these, the .gif and .jpeg files also hold "sea", yet the "SEA" row expects them left out,
  // along with the listed file that is missing from the disk.
  for (const char *name :
       {"pics/123_abc_Blue sea_L.jpg", "pics/456_def_seaside_L.jpg", "pics/789_aaa_Sea.PNG",
        "pics/Holiday/111_bbb_Beach_L.bmp", "pics/222_ccc_sea icon.ico", "pics/333_ddd_sea.gif",
        "pics/444_eee_sea.jpeg", "pics/555_fff_CAFÉ sea.jpg"})
    files.append(touch(QString::fromUtf8(name)));
  // Listed but gone from the disk.
  files.append(dir.filePath(QStringLiteral("pics/999_zzz_sea gone.jpg")));
}

void TestLibrarySearch::matches_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected"); // file names, in list order

  QTest::newRow("blanks only do nothing") << "   " << QStringList{};
  QTest::newRow("empty does nothing") << "" << QStringList{};
  // Worked example: " sea" needs a blank before "sea", which only "Blue sea" and "CAFÉ sea" have;
  // "_sea icon" and "_seaside" have an underscore there, and "sea gone" is not on disk.
  QTest::newRow("leading blank is kept")
      << " sea" << QStringList{"123_abc_Blue sea_L.jpg", "555_fff_CAFÉ sea.jpg"};
  QTest::newRow("case ignored, shown kinds only")
      << "SEA"
      << QStringList{"123_abc_Blue sea_L.jpg", "456_def_seaside_L.jpg", "789_aaa_Sea.PNG",
                     "222_ccc_sea icon.ico", "555_fff_CAFÉ sea.jpg"};
  // The Beach file's own name lacks the text, so this row shows that the folder part of the path
  // is searched as well.
  QTest::newRow("folder names match") << "holiday" << QStringList{"111_bbb_Beach_L.bmp"};
  QTest::newRow("picture key") << "456_DEF" << QStringList{"456_def_seaside_L.jpg"};
  // Only ASCII letters are folded: "é" does not match "É".
  QTest::newRow("non-ASCII compared as is") << "café" << QStringList{};
  QTest::newRow("non-ASCII exact") << "CAFÉ" << QStringList{"555_fff_CAFÉ sea.jpg"};
  QTest::newRow("no match") << "mountain" << QStringList{};
}

void TestLibrarySearch::matches()
{
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  // Only file names are compared, since the temporary folder's path differs on each run; no row
  // comes near the strip's limit, so neither the flag nor the slow notice may be set.
  const LibrarySearchResult r = SearchLibrary(files, text);
  QStringList names;
  for (const QString &p : r.paths)
    names.append(QFileInfo(p).fileName());
  QCOMPARE(names, expected);
  QVERIFY(!r.limitReached);
  QVERIFY(r.slowNotice.isEmpty());
}

void TestLibrarySearch::limit()
{
  QStringList many;
  // Names are zero-padded to four digits, e.g. many/0007_x_tree.jpg, and all 600 hold "tree".
  for (int i = 0; i < 600; ++i)
    many.append(touch(QStringLiteral("many/%1_x_tree.jpg").arg(i, 4, 10, QChar(u'0'))));
  LibrarySearchResult r = SearchLibrary(many, QStringLiteral("tree"));
  QCOMPARE(r.paths.size(), kSearchStripLimit);
  // The kept paths must be the first ones in list order.
  QCOMPARE(r.paths, many.mid(0, kSearchStripLimit));
  QVERIFY(r.limitReached);
  QCOMPARE(StripFullMessage(), QStringLiteral("cannot Add more than 500 frames"));

  // Exactly as many as the strip holds is no overflow.
  r = SearchLibrary(many.mid(0, kSearchStripLimit), QStringLiteral("tree"));
  QCOMPARE(r.paths.size(), kSearchStripLimit);
  QVERIFY(!r.limitReached);
}

void TestLibrarySearch::snapshotOfDatabase()
{
  // The database's files list never holds the "thumbs" folders, so the thumbnail cache is not found.
  QTemporaryDir data;
  const QString pictures = dir.filePath(QStringLiteral("lib"));
  touch(QStringLiteral("lib/100_aa_harbour.jpg"));
  touch(QStringLiteral("lib/thumbs/100_aa_harbour.jpg.png"));
  touch(QStringLiteral("lib/sub/200_bb_Harbour night.png"));
  PicturesDb db(data.path(), pictures);
  db.ResolvePicturesFolder();
  // Two pictures count; the file inside the thumbs folder is not listed.
  QCOMPARE(db.RescanPicturesFolder(), 2);
  QCOMPARE(SearchLibrary(db, QStringLiteral("thumbs")).paths, QStringList{});
  const QStringList found = SearchLibrary(db, QStringLiteral("HARBOUR")).paths;
  // Case is ignored here too: "HARBOUR" finds both "harbour" and "Harbour night", one of them in a
  // subfolder.
  QCOMPARE(found.size(), 2);
}

QTEST_GUILESS_MAIN(TestLibrarySearch)
#include "test_library_search.moc"
