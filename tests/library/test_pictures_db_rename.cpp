// The files list follows a picture renamed by the tag editor, in memory and in "pd_files.db".
#include "library/pictures_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

class TestPicturesDbRename : public QObject {
  Q_OBJECT
private slots:
  void renamedFileIsFoundUnderItsNewName_data();
  void renamedFileIsFoundUnderItsNewName();
};

// The "listed twice" row puts the old name in the list twice, so the rename must replace both
// entries; the "not listed yet" row renames a name the list never held.
void TestPicturesDbRename::renamedFileIsFoundUnderItsNewName_data()
{
  QTest::addColumn<bool>("listed");
  QTest::newRow("listed twice") << true;
  QTest::newRow("not listed yet") << false;
}

void TestPicturesDbRename::renamedFileIsFoundUnderItsNewName()
{
  QFETCH(bool, listed);
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  const QString pictures = dir.filePath(QStringLiteral("pics"));
  QDir().mkpath(pictures);
  PicturesDb db(data, pictures, dir.filePath(QStringLiteral("home")));
  db.Open();
  // Only the other file and the new name are created on disk; the old name never exists as a file,
  // since the tag editor has already renamed it.
  const QString other = pictures + QStringLiteral("/9_zz Hill_L.jpg");
  const QString oldPath = pictures + QStringLiteral("/123_ab Sea [tags] blue_L.jpg");
  const QString newPath = pictures + QStringLiteral("/123_ab Sea _L[tags]red.jpg");
  for (const QString &p : {other, newPath}) {
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  db.ImageDownloaded(other);
  if (listed) {
    db.ImageDownloaded(oldPath);
    db.ImageDownloaded(oldPath);
  }

  // The rename is expected to succeed in both rows, including when the old name was never listed.
  QVERIFY(db.RenameFile(oldPath, newPath));
  QVERIFY(!db.FilesDbLines().contains(oldPath));
  // The key is upper case while the file name is lower case, so the lookup is expected to ignore
  // case.
  QCOMPARE(db.FindLocalFile(QStringLiteral("123_AB")), newPath);
  QCOMPARE(db.FindLocalFile(QStringLiteral("9_zz")), other);
  // The last saved name follows the rename only when the old name was the last one downloaded;
  // otherwise it stays on the other file.
  QCOMPARE(db.LastSavedFn(), listed ? newPath : other);

  // The next start reads the new name, and never the old one.
  PicturesDb again(data, pictures, dir.filePath(QStringLiteral("home")));
  // This second instance is never opened; it only loads the list the first instance wrote.
  again.LoadFilesDb();
  QVERIFY(!again.FilesDbLines().contains(oldPath));
  QVERIFY(again.FilesDbLines().contains(newPath));
  QCOMPARE(again.FindLocalFile(QStringLiteral("123_ab")), newPath);
}

QTEST_MAIN(TestPicturesDbRename)
#include "test_pictures_db_rename.moc"
