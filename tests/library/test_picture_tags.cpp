/*
 * Checks how tags and titles are read from picture file names and how new tags are written back.
 * Tags may follow a "[tags]" marker placed before the trailing size part, as in "Sea [tags] blue
 * sky_L", or after it, as in "Sea _L[tags]blue sky"; PathWithTags always writes the second form.
 * RenameWithTags renames the file on disk to that path and reports ok, the new path, the tags and
 * a message.
 */
#include "library/picture_tags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

namespace {

// A failed QVERIFY here ends only this helper, after recording the failure.
void writeFile(const QString &path, const QByteArray &bytes)
{
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A missing file reads as empty, so comparisons against expected content fail instead of the test
// stopping.
QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPictureTags : public QObject {
  Q_OBJECT
private slots:
  void tags_data();
  void tags();
  void title_data();
  void title();
  void pathWithTags_data();
  void pathWithTags();
  void renameTwiceReplacesTags();
  void renameFailures_data();
  void renameFailures();
};

void TestPictureTags::tags_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("tags");
  // In the first form the blank after the marker stays in the tags.
  QTest::newRow("saver form") << "123_abc Sea [tags] blue sky_L.jpg" << " blue sky";
  QTest::newRow("editor form") << "123_abc Sea _L[tags]blue sky.jpg" << "blue sky";
  QTest::newRow("none") << "123_abc Sea_L.jpg" << "";
  QTest::newRow("editor form, empty tags") << "123_abc Sea _L[tags].jpg" << "";
  QTest::newRow("full path") << "/pics/sub/123_abc Sea [tags] red_O.png" << " red";
  // With two markers the texts after each are joined: " x " and " y" give " x  y".
  QTest::newRow("marker twice") << "1_a [tags] x [tags] y_L.jpg" << " x  y";
  // The extension starts at the last dot, so the dot inside "v1.2" stays in the tags.
  QTest::newRow("dots in tags") << "1_a _L[tags]v1.2.jpg" << "v1.2";
  QTest::newRow("no extension") << "1_a [tags] red_L" << " red";
  // Only the file name is searched; a marker in a folder name is ignored.
  QTest::newRow("marker in a folder") << "/p/[tags] x/1_a Sea_L.jpg" << "";
}

void TestPictureTags::tags()
{
  QFETCH(QString, name);
  QFETCH(QString, tags);
  QCOMPARE(GetTagsFromFileName(name), tags);
}

void TestPictureTags::title_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::newRow("title") << "123_abc Sea_L.jpg" << "Sea";
  // The title runs from after the first blank up to the size part, tags included.
  QTest::newRow("with tags") << "123_abc Sea [tags] blue sky_L.jpg" << "Sea [tags] blue sky";
  // Without a blank the title falls back to the name before the size part.
  QTest::newRow("no title") << "123_abc_L.jpg" << "123_abc";
  // A name with no underscore has no title at all.
  QTest::newRow("no underscore") << "holiday.jpg" << "";
  QTest::newRow("folder ignored") << "/my pics/a_b/123_abc Long title here_L.jpg" << "Long title here";
}

void TestPictureTags::title()
{
  QFETCH(QString, name);
  QFETCH(QString, title);
  QCOMPARE(GetTitleFromFileName(name), title);
}

void TestPictureTags::pathWithTags_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  // The old tags are dropped and the new ones go after "_L", which keeps the blank before it.
  QTest::newRow("saver form") << "/p/123_abc Sea [tags] blue sky_L.jpg" << "red" << "/p/123_abc Sea _L[tags]red.jpg";
  QTest::newRow("empty tags") << "/p/123_abc Sea [tags] blue sky_L.jpg" << "" << "/p/123_abc Sea _L[tags].jpg";
  QTest::newRow("no tags yet") << "/p/123_abc Sea_L.jpg" << "red" << "/p/123_abc Sea_L[tags]red.jpg";
  // Underscores, "/" and ":" in typed tags each become a blank.
  QTest::newRow("underscore and unsafe characters") << "/p/1_a_L.jpg" << "a_b c/d:e" << "/p/1_a_L[tags]a b c d e.jpg";
  QTest::newRow("typed marker removed") << "/p/1_a_L.jpg" << "x[tags]y" << "/p/1_a_L[tags]xy.jpg";
  QTest::newRow("jpeg keeps its extension") << "/p/1_a_L.jpeg" << "red" << "/p/1_a_L[tags]red.jpeg";
  QTest::newRow("folder with a marker untouched") << "/p/[tags] x/1_a_L.jpg" << "red" << "/p/[tags] x/1_a_L[tags]red.jpg";
}

void TestPictureTags::pathWithTags()
{
  QFETCH(QString, path);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  QCOMPARE(PathWithTags(path, typed), expected);
  // Round trip: the tags read back from the new name equal the typed tags as cleaned by
  // TagsForFileName, blanks at either end aside.
  QCOMPARE(GetTagsFromFileName(expected).trimmed(), TagsForFileName(typed).trimmed());
}

void TestPictureTags::renameTwiceReplacesTags()
{
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("123_abc Sea [tags] blue sky_L.jpg"));
  writeFile(first, "picture");
  TagRename r = RenameWithTags(first, QStringLiteral("red"));
  QVERIFY2(r.ok, qPrintable(r.message));
  QCOMPARE(r.newPath, dir.filePath(QStringLiteral("123_abc Sea _L[tags]red.jpg")));
  QCOMPARE(r.tags, QStringLiteral("red"));
  QVERIFY(!QFile::exists(first));
  r = RenameWithTags(r.newPath, QStringLiteral("green sea"));
  QVERIFY(r.ok);
  QCOMPARE(r.newPath, dir.filePath(QStringLiteral("123_abc Sea _L[tags]green sea.jpg")));
  QCOMPARE(readFile(r.newPath), QByteArray("picture"));
  // Each rename leaves one file, holding the original bytes, under its newest name.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  // The same tags again: nothing to do, and that is no failure.
  const TagRename same = RenameWithTags(r.newPath, QStringLiteral("green sea"));
  QVERIFY(same.ok);
  QCOMPARE(same.newPath, r.newPath);
}

void TestPictureTags::renameFailures_data()
{
  QTest::addColumn<QString>("situation");
  QTest::addColumn<QString>("messageStart");
  QTest::newRow("vanished") << "vanished" << "Picture file ";
  QTest::newRow("target exists") << "target exists" << "Cannot rename ";
  QTest::newRow("no file") << "no file" << "No file to edit";
}

void TestPictureTags::renameFailures()
{
  QFETCH(QString, situation);
  QFETCH(QString, messageStart);
  QTemporaryDir dir;
  // In "vanished" the source is never written; in "no file" its path is cleared below.
  QString source = dir.filePath(QStringLiteral("1_a Sea_L.jpg"));
  const QString target = dir.filePath(QStringLiteral("1_a Sea_L[tags]red.jpg"));
  if (situation == u"target exists") {
    writeFile(source, "mine");
    writeFile(target, "theirs");
  } else if (situation == u"no file") {
    source.clear();
  }
  const TagRename r = RenameWithTags(source, QStringLiteral("red"));
  QVERIFY(!r.ok);
  QVERIFY2(r.message.startsWith(messageStart), qPrintable(r.message));
  // On every failure the reported path is still the source path.
  QCOMPARE(r.newPath, source);
  if (situation == u"vanished")
    QCOMPARE(r.message, QStringLiteral("Picture file ") + source + QStringLiteral(" does not exist"));
  if (situation == u"target exists") { // both files kept, each with its own content
    // The message names the blocking file, and neither file is overwritten.
    QVERIFY(r.message.contains(target));
    QCOMPARE(readFile(source), QByteArray("mine"));
    QCOMPARE(readFile(target), QByteArray("theirs"));
  }
}

QTEST_GUILESS_MAIN(TestPictureTags)
#include "test_picture_tags.moc"
