/*
 * Checks the path helpers and the folder listings against expected strings and against real
 * temporary folders: joining and slash handling, the parent of a path, finding a free file name,
 * cutting over-long paths and name components, the per-user temp folder, and flat, date-ordered
 * and recursive listings. touch makes a one-byte file along with any missing parent folders, and
 * can backdate its modification time for the date ordering. tempFolder changes TMPDIR while it
 * runs and unsets it at the end.
 */
#include "support/file_listing.h"
#include "support/file_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace pictavo;

namespace {

// A non-zero ageSeconds reopens the file to set its modification time that many seconds back; with
// 0 it keeps the time of the write.
void touch(const QString &path, int ageSeconds = 0)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("x");
  f.close();
  if (ageSeconds) {
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
  }
}

} // namespace

class TestFilePaths : public QObject {
  Q_OBJECT
private slots:
  void joinAndSlashes();
  void parentFolder_data();
  void parentFolder();
  void uniqueFileName();
  void limitPathLength();
  void nameComponentsStayUnder255Bytes();
  void tempFolder();
  void listFiles();
  void listFilesByDate();
  void listFilesDeep();
};

void TestFilePaths::joinAndSlashes()
{
  QCOMPARE(JoinPath(u"/a"_qs, u"b"_qs), u"/a/b"_qs);
  QCOMPARE(JoinPath(u"/a/"_qs, u"b"_qs), u"/a/b"_qs);
  // An empty base gives the bare name, not "/b".
  QCOMPARE(JoinPath(QString(), u"b"_qs), u"b"_qs);
  QCOMPARE(JoinPath3(u"/a"_qs, u"s"_qs, u"n.txt"_qs), u"/a/s/n.txt"_qs);
  QCOMPARE(WithSlash(u"/a"_qs), u"/a/"_qs);
  QCOMPARE(WithSlash(u"/a/"_qs), u"/a/"_qs);
  // An empty path stays empty rather than becoming the root "/".
  QCOMPARE(WithSlash(QString()), QString());
  QCOMPARE(WithoutSlash(u"/a/"_qs), u"/a"_qs);
  QCOMPARE(WithoutSlash(u"/a"_qs), u"/a"_qs);
  QCOMPARE(WithoutSlash(QString()), QString());
  // Names holding a slash or a colon come back unchanged instead of being placed in the temp
  // folder.
  QCOMPARE(TempPath(u"sub/a.txt"_qs), u"sub/a.txt"_qs);
  QCOMPARE(TempPath(u"c:x"_qs), u"c:x"_qs);
}

void TestFilePaths::parentFolder_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("parent");
  // A parent keeps its trailing slash. A path with no folder above it, such as "/a", "/" or
  // "name", comes back as it is.
  QTest::newRow("file") << "/a/b/c.jpg" << "/a/b/";
  QTest::newRow("folder with slash") << "/a/b/" << "/a/";
  QTest::newRow("top folder") << "/a" << "/a";
  QTest::newRow("root") << "/" << "/";
  QTest::newRow("relative") << "a/b" << "a/";
  QTest::newRow("bare name") << "name" << "name";
}

void TestFilePaths::parentFolder()
{
  QFETCH(QString, path);
  QFETCH(QString, parent);
  QCOMPARE(ParentFolder(path), parent);
}

void TestFilePaths::uniqueFileName()
{
  QTemporaryDir dir;
  // Only the last extension is split off, so the counter goes between "a.jpg" and ".jpg".
  const QString p = dir.filePath(u"a.jpg.jpg"_qs);
  QCOMPARE(UniqueFileName(p), p);
  touch(p);
  QCOMPARE(UniqueFileName(p), dir.filePath(u"a.jpg_00001.jpg"_qs));
  touch(dir.filePath(u"a.jpg_00001.jpg"_qs));
  QCOMPARE(UniqueFileName(p), dir.filePath(u"a.jpg_00002.jpg"_qs));
  const QString noExt = dir.filePath(u"README"_qs);
  touch(noExt);
  // Without an extension the five-digit counter goes at the end.
  QCOMPARE(UniqueFileName(noExt), dir.filePath(u"README_00001"_qs));
  // A dangling link occupies its name too.
  const QString link = dir.filePath(u"l.png"_qs);
  QVERIFY(QFile::link(dir.filePath(u"nowhere"_qs), link));
  QCOMPARE(UniqueFileName(link), dir.filePath(u"l_00001.png"_qs));
}

void TestFilePaths::limitPathLength()
{
  const QString folder = u"/pictures/"_qs;
  // 10 characters of folder, 286 of name and 4 of extension make exactly 300.
  const QString longPath = folder + QString(300 - folder.size() - 4, u'n') + u".jpg"_qs;
  QCOMPARE(longPath.size(), 300);
  QString cut = LimitPathLength(longPath);
  // Cut to 258 characters, keeping the folder at the front and the extension at the end.
  QCOMPARE(cut.size(), 258);
  QVERIFY(cut.endsWith(u".jpg"));
  QVERIFY(cut.startsWith(folder));

  // 257 characters is below the limit and comes back unchanged.
  const QString shortPath = folder + QString(257 - folder.size(), u'x');
  QCOMPARE(LimitPathLength(shortPath), shortPath);

  // A cut never splits a surrogate pair: fill with a 4-byte character.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  QString wide = folder;
  // Each emoji is two UTF-16 units, so a cut at an arbitrary count could split a pair;
  // isValidUtf16 below shows it did not.
  while (wide.size() < 300)
    wide += emoji;
  wide += u".jpg"_qs;
  cut = LimitPathLength(wide);
  QVERIFY(cut.size() <= 258);
  QVERIFY(cut.endsWith(u".jpg"));
  QVERIFY(cut.isValidUtf16());
}

void TestFilePaths::nameComponentsStayUnder255Bytes()
{
  // 200 two-byte characters: 400 bytes of UTF-8 in a path of only ~215 characters.
  const QString name = QString(200, QChar(0xE9)) + u".jpg"_qs;
  const QString path = u"/p/"_qs + name;
  const QString cut = LimitPathLength(path);
  // Strips the three characters of "/p/" so only the name is measured.
  const QString component = cut.mid(3);
  QVERIFY(component.toUtf8().size() <= 255);
  QVERIFY(component.endsWith(u".jpg"));
  QCOMPARE(QString::fromUtf8(component.toUtf8()), component); // whole characters only
  QCOMPARE(component.toUtf8().size(), 255 - 1);                  // as long as fits: 125 * 2 + 4
  QCOMPARE(LimitNameBytes(u"short.txt"_qs), u"short.txt"_qs);
}

void TestFilePaths::tempFolder()
{
  QTemporaryDir tmp;
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  // The expected folder is TMPDIR plus "/pictavo-" plus the numeric user id, ending in a slash.
  const QString expected = tmp.path() + u"/pictavo-"_qs + QString::number(getuid()) + u'/';
  QCOMPARE(TempFolder(), expected);
  // No read permission for group or other and no write for other.
  QCOMPARE(QFileInfo(expected).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
           QFileDevice::Permissions());
  QCOMPARE(TempPath(u"temp.tmp"_qs), expected + QStringLiteral("temp.tmp"));

  // Someone planted a link under our name: we do not write through it.
  QTemporaryDir other;
  qputenv("TMPDIR", other.path().toLocal8Bit());
  QTemporaryDir elsewhere;
  const QString planted = other.path() + u"/pictavo-"_qs + QString::number(getuid());
  // The planted link points to a different temp folder.
  QVERIFY(QFile::link(elsewhere.path(), planted));
  const QString chosen = TempFolder();
  QVERIFY(!chosen.startsWith(WithSlash(planted)));
  QVERIFY(!chosen.startsWith(elsewhere.path()));
  // lstat does not follow links, so this shows the chosen path is a real folder with no group or
  // other permission bits.
  struct stat st {};
  QCOMPARE(lstat(QFile::encodeName(chosen).constData(), &st), 0);
  QVERIFY(S_ISDIR(st.st_mode));
  QCOMPARE(int(st.st_mode & 077), 0);
  QDir(chosen).removeRecursively();
  // Unset so later tests do not see this folder.
  qunsetenv("TMPDIR");
}

void TestFilePaths::listFiles()
{
  QTemporaryDir dir;
  touch(dir.filePath(u"a.jpg"_qs));
  touch(dir.filePath(u"B.JPG"_qs));
  touch(dir.filePath(u"noext"_qs));
  touch(dir.filePath(u".hidden.jpg"_qs));
  // A folder whose name looks like an image must not be listed as a file.
  QDir().mkpath(dir.filePath(u"folder.jpg"_qs));
  QStringList all = ListFiles(dir.path());
  all.sort();
  // Hidden files and folders are left out; the default mask and "*.*" both include a name without
  // an extension.
  QCOMPARE(all, QStringList({"B.JPG", "a.jpg", "noext"}));
  QStringList all2 = ListFiles(dir.path(), u"*.*"_qs);
  all2.sort();
  QCOMPARE(all2, all);
  QStringList jpgs = ListFiles(dir.path(), u"*.jpg"_qs);
  jpgs.sort();
  QCOMPARE(jpgs, QStringList({"B.JPG", "a.jpg"})); // masks ignore case
  QCOMPARE(ListFiles(dir.filePath(u"missing"_qs)), QStringList());
}

void TestFilePaths::listFilesByDate()
{
  QTemporaryDir dir;
  touch(dir.filePath(u"new.txt"_qs), 0);
  touch(dir.filePath(u"old.txt"_qs), 3600);
  touch(dir.filePath(u"mid.txt"_qs), 60);
  touch(dir.filePath(u"b_same.txt"_qs), 600);
  touch(dir.filePath(u"A_same.txt"_qs), 600);
  // Equal times: by path ignoring case.
  QFile f(dir.filePath(u"b_same.txt"_qs));
  f.open(QIODevice::ReadWrite);
  const QDateTime t = QFileInfo(dir.filePath(u"A_same.txt"_qs)).lastModified();
  f.setFileTime(t, QFileDevice::FileModificationTime);
  f.close();
  QCOMPARE(ListFilesByDate(dir.path(), u"*.txt"_qs),
           QStringList({"old.txt", "A_same.txt", "b_same.txt", "mid.txt", "new.txt"}));
}

void TestFilePaths::listFilesDeep()
{
  QTemporaryDir dir;
  touch(dir.filePath(u"a.jpg"_qs));
  touch(dir.filePath(u"thumbs/t.jpg"_qs));
  touch(dir.filePath(u"x/b.jpg"_qs));
  touch(dir.filePath(u"x/y/c.jpg"_qs));
  touch(dir.filePath(u"x/thumbsup/d.jpg"_qs));
  touch(dir.filePath(u".cache/e.jpg"_qs));
  touch(dir.filePath(u"x/note.txt"_qs));
  // Files under "thumbs" and ".cache" are left out but "thumbsup" is not, so the exclusion matches
  // whole folder names. note.txt fails the mask, and nothing under the "loop" link appears.
  QVERIFY(QFile::link(dir.path(), dir.filePath(u"x/loop"_qs))); // a link back up must not loop
  QStringList deep = ListFilesDeep(dir.path(), u"*.jpg"_qs);
  deep.sort();
  QCOMPARE(deep, QStringList({"a.jpg", "x/b.jpg", "x/thumbsup/d.jpg", "x/y/c.jpg"}));
}

QTEST_GUILESS_MAIN(TestFilePaths)
#include "test_file_paths.moc"
