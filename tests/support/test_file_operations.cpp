/*
 * Exercises the file helpers on real files in one shared temporary folder: size and time queries,
 * content comparison, deletion with and without a report, copying, moving, touching, the
 * replaceable message handler and the scan of a binary for version and build-time markers. Files
 * are written with putBytes and read back with fileBytes. MessageRecorder installs a handler that
 * collects every shown text and puts the previous handler back when it goes out of scope, so a
 * test that checks reports creates one first. Since dir_ is shared by all tests, each test uses
 * its own file names.
 */
#include "support/file_markers.h"
#include "support/file_operations.h"
#include "support/user_messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

namespace {

// Makes the missing parent folders first, so nested paths such as tree/sub/deeper/c.txt need one
// call; Truncate lets a file be rewritten shorter.
void putBytes(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Collects what the helpers would show the user.
struct MessageRecorder {
  QStringList shown;
  MessageHandler previous;
  MessageRecorder()
  {
    // Kept so the destructor can restore it.
    previous = SetMessageHandler([this](MessageKind, const QString &text) { shown.append(text); });
  }
  ~MessageRecorder() { SetMessageHandler(previous); }
};

} // namespace

class TestFileOperations : public QObject {
  Q_OBJECT
private slots:
  void timesAndSizes();
  void sameFileContents();
  void deleteFileIfExistsRemovesLinksNotTargets();
  void deleteFileReport();
  void deleteFolderTreeStaysInside();
  void deleteFolderReport();
  void copyAndMove();
  void touchFileNow();
  void messageHandlerIsReplaceable();
  void markers_data();
  void markers();
  void markerAcrossChunkBoundary();

private:
  QTemporaryDir dir_;
};

void TestFileOperations::timesAndSizes()
{
  const QString p = dir_.filePath(u"five.bin"_qs);
  putBytes(p, "12345");
  // A missing file reports size 0 and an invalid time instead of failing.
  QCOMPARE(FileSize64(p), 5);
  QVERIFY(FileDateTime(p).isValid());
  QCOMPARE(FileSize64(dir_.filePath(u"none"_qs)), 0);
  QVERIFY(!FileDateTime(dir_.filePath(u"none"_qs)).isValid());
}

void TestFileOperations::sameFileContents()
{
  // 4 MiB plus 10 bytes, so the one differing byte at 4 MiB + 5 lies past the first 4 MiB.
  const QByteArray big(4'194'304 + 10, 'q');
  QByteArray other = big;
  other[4'194'304 + 5] = 'r'; // differs in the second block only
  putBytes(dir_.filePath(u"s1"_qs), big);
  putBytes(dir_.filePath(u"s2"_qs), big);
  putBytes(dir_.filePath(u"s3"_qs), other);
  putBytes(dir_.filePath(u"s4"_qs), "short");
  QVERIFY(SameFileContents(dir_.filePath(u"s1"_qs), dir_.filePath(u"s2"_qs)));
  QVERIFY(!SameFileContents(dir_.filePath(u"s1"_qs), dir_.filePath(u"s3"_qs)));
  // Different sizes, or a missing file, count as different contents.
  QVERIFY(!SameFileContents(dir_.filePath(u"s1"_qs), dir_.filePath(u"s4"_qs)));
  QVERIFY(!SameFileContents(dir_.filePath(u"s1"_qs), dir_.filePath(u"missing"_qs)));
}

void TestFileOperations::deleteFileIfExistsRemovesLinksNotTargets()
{
  // A missing file counts as deleted.
  QVERIFY(DeleteFileIfExists(dir_.filePath(u"missing"_qs)));
  const QString target = dir_.filePath(u"target_dir"_qs);
  putBytes(target + u"/keep.txt"_qs, "k");
  const QString link = dir_.filePath(u"dirlink"_qs);
  // On Unix QFile::link makes a symbolic link, here to a folder.
  QVERIFY(QFile::link(target, link));
  // The link itself goes; the folder it pointed to and its file stay.
  QVERIFY(DeleteFileIfExists(link));
  QVERIFY(!QFileInfo(link).isSymLink());
  QVERIFY(QFileInfo::exists(target + u"/keep.txt"_qs));
  const QString file = dir_.filePath(u"f.txt"_qs);
  putBytes(file, "x");
  QVERIFY(DeleteFileIfExists(file));
  QVERIFY(!QFileInfo::exists(file));
  QVERIFY(!DeleteFileIfExists(target)); // a real folder is not a file
}

void TestFileOperations::deleteFileReport()
{
  MessageRecorder messages;
  const QString ro = dir_.filePath(u"ro.txt"_qs);
  putBytes(ro, "r");
  // The file is made read-only for its owner; deletion is still expected to succeed.
  QFile::setPermissions(ro, QFile::ReadOwner);
  QVERIFY(DeleteFileReport(ro, true));
  QVERIFY(!QFileInfo::exists(ro));

  const QString folder = dir_.filePath(u"cannot_delete"_qs);
  QDir().mkpath(folder);
  // A folder is not a file, so deletion fails, and with the second argument true it is reported.
  QVERIFY(!DeleteFileReport(folder, true));
  QCOMPARE(messages.shown, QStringList{u"Could not delete file: "_qs + folder});
  messages.shown.clear();
  // With false the failure is silent.
  QVERIFY(!DeleteFileReport(folder, false));
  // With the control-key query answering true, no report is shown even when one is asked for;
  // passing nullptr afterwards keeps later tests from seeing this answer.
  SetControlKeyQuery([] { return true; });
  QVERIFY(!DeleteFileReport(folder, true));
  SetControlKeyQuery(nullptr);
  QVERIFY(messages.shown.isEmpty());
}

void TestFileOperations::deleteFolderTreeStaysInside()
{
  const QString outside = dir_.filePath(u"outside"_qs);
  putBytes(outside + u"/precious.txt"_qs, "p");
  const QString tree = dir_.filePath(u"tree"_qs);
  putBytes(tree + u"/a.txt"_qs, "a");
  putBytes(tree + u"/.hidden"_qs, "h");
  putBytes(tree + u"/sub/b.txt"_qs, "b");
  putBytes(tree + u"/sub/deeper/c.txt"_qs, "c");
  // The link inside the tree points at a folder outside it.
  QVERIFY(QFile::link(outside, tree + u"/sub/link_out"_qs));
  QVERIFY(DeleteFolderTree(tree));
  QVERIFY(!QFileInfo::exists(tree));
  QVERIFY(QFileInfo::exists(outside + u"/precious.txt"_qs)); // links are removed, not followed
  // A folder that does not exist counts as deleted.
  QVERIFY(DeleteFolderTree(dir_.filePath(u"never_was"_qs)));
}

void TestFileOperations::deleteFolderReport()
{
  MessageRecorder messages;
  const QString tree = dir_.filePath(u"tree2"_qs);
  putBytes(tree + u"/x/y.txt"_qs, "y");
  QVERIFY(DeleteFolderReport(tree, true));
  QVERIFY(!QFileInfo::exists(tree));
  QVERIFY(messages.shown.isEmpty());
  // A file where a folder should be is refused and reported.
  const QString notFolder = dir_.filePath(u"plain.txt"_qs);
  putBytes(notFolder, "z");
  // A plain file passed as a folder is left in place and reported.
  QVERIFY(!DeleteFolderReport(notFolder, true));
  QVERIFY(QFileInfo::exists(notFolder));
  QCOMPARE(messages.shown, QStringList{u"Could not delete directory: "_qs + notFolder});
}

void TestFileOperations::copyAndMove()
{
  const QString src = dir_.filePath(u"src.bin"_qs);
  putBytes(src, "source");
  QFile f(src);
  // The source is backdated three days so the copy's time can be told from now.
  f.open(QIODevice::ReadWrite);
  const QDateTime old = QDateTime::currentDateTime().addDays(-3);
  f.setFileTime(old, QFileDevice::FileModificationTime);
  f.close();

  const QString target = dir_.filePath(u"new/folder/copy.bin"_qs);
  // The existing target is longer than the source, so stale trailing bytes would show if the copy
  // did not replace it whole.
  putBytes(target, "previous contents, longer");
  QVERIFY(CopyFileTo(src, target));
  QCOMPARE(fileBytes(target), QByteArray("source"));
  QVERIFY(qAbs(QFileInfo(target).lastModified().secsTo(old)) <= 1); // keeps the source's time
  // A failed copy leaves the previous target contents as they were.
  QVERIFY(!CopyFileTo(dir_.filePath(u"missing"_qs), target));
  QCOMPARE(fileBytes(target), QByteArray("source"));

  const QString moved = dir_.filePath(u"elsewhere/moved.bin"_qs);
  // The move makes the missing "elsewhere" folder itself.
  QVERIFY(MoveFileTo(target, moved));
  QVERIFY(!QFileInfo::exists(target));
  QCOMPARE(fileBytes(moved), QByteArray("source"));
  QVERIFY(!MoveFileTo(src, moved)); // the target exists: nothing is replaced
  QCOMPARE(fileBytes(src), QByteArray("source"));
}

void TestFileOperations::touchFileNow()
{
  const QString p = dir_.filePath(u"touch.txt"_qs);
  putBytes(p, "t");
  QFile f(p);
  f.open(QIODevice::ReadWrite);
  // Backdated ten days, so a touch shows as a time within 60 seconds of now.
  f.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime);
  f.close();
  QVERIFY(TouchFileNow(p));
  QVERIFY(qAbs(QFileInfo(p).lastModified().secsTo(QDateTime::currentDateTime())) < 60);
  QVERIFY(!TouchFileNow(dir_.filePath(u"missing"_qs)));
}

void TestFileOperations::messageHandlerIsReplaceable()
{
  QStringList seen;
  // The E: or I: prefix records which kind each call passed.
  MessageHandler previous = SetMessageHandler([&](MessageKind kind, const QString &text) {
    seen.append((kind == MessageKind::Error ? u"E:"_qs : u"I:"_qs) + text);
  });
  ShowInfo(u"one"_qs);
  ShowError(u"two"_qs);
  SetMessageHandler(previous);
  QCOMPARE(seen, QStringList({"I:one", "E:two"}));
}

void TestFileOperations::markers_data()
{
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("built");
  // 5000 filler bytes around the markers, so each marker is found at an offset and not at the
  // start.
  const QByteArray junk(5000, '\x90');
  QTest::newRow("both") << junk + QByteArray("PICTAVO_VERSION_MARKER:1.0.0.10\0", 32) + junk +
                               QByteArray("PICTAVO_BUILD_TIME_MARKER:2010-05-06T11:03:09Z\0", 47)
                        << "1.0.0 build:10" << "2010-05-06T11:03:09Z";
  // With no marker the text falls back to "debug build:0" and the time is invalid.
  QTest::newRow("none") << junk << "debug build:0" << "";
  // A prefix with an empty value is skipped and the scan goes on to the next one.
  QTest::newRow("bare prefix first, then the real one")
      << QByteArray("PICTAVO_VERSION_MARKER:\0PICTAVO_VERSION_MARKER:2.3.4.5\0", 55) << "2.3.4 build:5" << "";
  // Values that do not parse count as no marker at all.
  QTest::newRow("malformed only") << QByteArray("PICTAVO_VERSION_MARKER:1.x.0.1\0PICTAVO_BUILD_TIME_MARKER:soon\0", 61)
                                  << "debug build:0" << "";
  // A value running to the end of the file with no NUL is still read.
  QTest::newRow("at end of file without NUL") << junk + "PICTAVO_VERSION_MARKER:7.8.9.10" << "7.8.9 build:10" << "";
}

void TestFileOperations::markers()
{
  QFETCH(QByteArray, content);
  QFETCH(QString, version);
  QFETCH(QString, built);
  const QString p = dir_.filePath(u"marked.bin"_qs);
  putBytes(p, content);
  QCOMPARE(FileVersionText(p), version);
  const QDateTime t = ExeLinkDate(p);
  if (built.isEmpty()) {
    QVERIFY(!t.isValid());
  } else {
    QCOMPARE(t, QDateTime::fromString(built, Qt::ISODate));
    // The build time is expected in UTC, not converted to local time.
    QCOMPARE(t.timeSpec(), Qt::UTC);
  }
  QCOMPARE(FileVersionText(dir_.filePath(u"no_such_file"_qs)), u"debug build:0"_qs);
}

void TestFileOperations::markerAcrossChunkBoundary()
{
  // The scanner reads 1 MiB at a time; a marker straddling two reads must still be found.
  for (const int before : {(1 << 20) - 10, (1 << 20) - 30, (1 << 20) + 3}) {
    QByteArray content(before, 'z');
    content += QByteArray("PICTAVO_VERSION_MARKER:3.1.4.15\0", 32);
    content += QByteArray(100, 'z');
    const QString p = dir_.filePath(u"chunked.bin"_qs);
    putBytes(p, content);
    QCOMPARE(FileVersionText(p), u"3.1.4 build:15"_qs);
  }
}

QTEST_GUILESS_MAIN(TestFileOperations)
#include "test_file_operations.moc"
