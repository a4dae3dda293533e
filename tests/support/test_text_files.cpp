/*
 * Tests the file helpers: decoding text bytes, writing whole files (with folder creation, atomic
 * replacement, permissions and failure handling), reading with retries, appending lines from
 * threads and processes, loading and saving lists, keeping case-insensitive sorted lists, and
 * wrapping bytes in buffers. Before each test function, init installs a retry policy with three
 * attempts and 1 ms pauses so failing retry paths finish quickly. cleanup puts back a
 * default-constructed policy. Most tests create uniquely named files in dir_, a temporary
 * directory shared for the test object's lifetime, and check exact bytes through fileBytes.
 */
#include "support/file_error.h"
#include "support/line_appends.h"
#include "support/line_lists.h"
#include "support/retry_policy.h"
#include "support/text_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pictavo;

namespace {

// The open result is not checked, so a file that cannot be opened shows up as a content mismatch
// in the caller's comparison.
QByteArray fileBytes(const QString &path)
{
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Writes fixture bytes with plain QFile rather than the library writers, so the setup does not
// depend on the code under test. A failed QVERIFY here returns from this helper only.
void putBytes(const QString &path, const QByteArray &bytes)
{
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// This is the UTF-8 byte order mark that the library's text writers and line appends put at the
// front of a file.
const QByteArray kBom("\xEF\xBB\xBF");

// Lines of an appended UTF-8 file: one BOM at the very start, every line ended by CR LF.
QStringList appendedLines(const QString &path)
{
  const QByteArray bytes = fileBytes(path);
  // A file that is framed wrongly yields one sentinel line, so the caller's size or content check
  // fails visibly.
  if (!bytes.startsWith(kBom) || !bytes.endsWith("\r\n"))
    return {QStringLiteral("<bad framing>")};
  // mid(3) skips the BOM. Splitting BOM + "a\r\nb\r\n" gives "a", "b" and a trailing empty piece
  // after the last terminator, which removeLast drops.
  QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
  lines.removeLast();
  return lines;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot named X_data supplies rows for X,
// which is then run once per row.
class TestTextFiles : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void decode_data();
  void decode();
  void writeTextFileFormat();
  void writeBytesFileCreatesFoldersAndEmptyFiles();
  void wholeFileWritesAreAtomic_data();
  void wholeFileWritesAreAtomic();
  void writtenFilesHaveOrdinaryPermissions();
  void failedWriteThrowsAndKeepsOldContent_data();
  void failedWriteThrowsAndKeepsOldContent();
  void readTextFile();
  void readRetriedThenThrows();
  void appendLineFormat();
  void concurrentAppendsKeepLinesWhole();
  void appendsFromTwoProcesses();
  void loadListRetry();
  void saveLists();
  void sortedLists_data();
  void sortedLists();
  void streams();

private:
  // The directory is removed when the test object is destroyed. Test functions avoid clashes by
  // using distinct names inside it.
  QTemporaryDir dir_;
};

void TestTextFiles::init()
{
  // The policy set here governs the library's retried reads and list loads in the test that
  // follows.
  RetryPolicy fast;
  fast.attempts = 3;
  fast.listPause = std::chrono::milliseconds(1);
  fast.readPause = std::chrono::milliseconds(1);
  SetRetryPolicy(fast);
}

// Resets the policy so the fast settings do not carry over beyond this test function.
void TestTextFiles::cleanup() { SetRetryPolicy(RetryPolicy()); }

void TestTextFiles::decode_data()
{
  // Rows are grouped by the decoding case they exercise: a BOM selects UTF-8 or UTF-16; without
  // one, valid UTF-8 is decoded as UTF-8 and anything else falls back to Latin-1.
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9") << QString::fromUtf8("été");
  // The UTF-16 rows pass an explicit length of 6 because the data contains NUL bytes, which would
  // otherwise end the literal early.
  QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE\xE9\x00t\x00", 6) << QString::fromUtf8("ét");
  QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\x00\xE9\x00t", 6) << QString::fromUtf8("ét");
  QTest::newRow("valid utf-8, no bom") << QByteArray("\xC3\xA9t\xC3\xA9") << QString::fromUtf8("été");
  QTest::newRow("latin-1 fallback") << QByteArray("\xE9t\xE9") << QString::fromUtf8("été");
  QTest::newRow("empty") << QByteArray() << QString();
  // The mark is taken off once; a text beginning with U+FEFF keeps it.
  QTest::newRow("utf-8 bom, text begins with U+FEFF")
      << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << u"\uFEFFx"_qs;
  QTest::newRow("utf-16 le bom, text begins with U+FEFF")
      << QByteArray("\xFF\xFE\xFF\xFEx\x00", 6) << u"\uFEFFx"_qs;
  // Because the BOM fixes the encoding to UTF-8, the truncated sequence becomes U+FFFD instead of
  // triggering the Latin-1 fallback.
  QTest::newRow("utf-8 bom, cut inside a character") << QByteArray("\xEF\xBB\xBF" "a\xC3") << u"a\uFFFD"_qs;
}

void TestTextFiles::decode()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(DecodeText(bytes), text);
}

void TestTextFiles::writeTextFileFormat()
{
  // Folders a and b do not exist yet, so the write must create them.
  const QString path = dir_.filePath(u"a/b/t.txt"_qs);
  WriteTextFile(path, QString::fromUtf8("one\ntwo ü\r\nthree"));
  // Lone LF and CR LF both come out as CR LF, a BOM is prepended, and a terminator is added after
  // the last line.
  QCOMPARE(fileBytes(path), kBom + "one\r\ntwo \xC3\xBC\r\nthree\r\n");
  // Reading strips the BOM and the final line end but keeps the inner CR LF.
  QCOMPARE(ReadTextFile(path), QString::fromUtf8("one\r\ntwo ü\r\nthree"));
  // Only the written BOM is removed on read, so a text that itself starts with U+FEFF comes back
  // unchanged.
  WriteTextFile(path, u"\uFEFFfirst"_qs);
  QCOMPARE(ReadTextFile(path), u"\uFEFFfirst"_qs);
}

void TestTextFiles::writeBytesFileCreatesFoldersAndEmptyFiles()
{
  const QString path = dir_.filePath(u"x/y/empty.bin"_qs);
  // Empty content still creates the file and its parent folders.
  WriteBytesFile(path, QByteArray());
  QVERIFY(QFileInfo(path).isFile());
  QCOMPARE(QFileInfo(path).size(), 0);
  WriteBytesFile(path, QByteArray("\x00\x01", 2));
  QCOMPARE(fileBytes(path), QByteArray("\x00\x01", 2));
  // EnsureFile creates a missing file together with its folders and returns true.
  QVERIFY(EnsureFile(dir_.filePath(u"e/f/g.txt"_qs)));
  QVERIFY(EnsureFile(path)); // existing file is kept as it is
  QCOMPARE(fileBytes(path), QByteArray("\x00\x01", 2));
}

void TestTextFiles::wholeFileWritesAreAtomic_data()
{
  // failedWriteThrowsAndKeepsOldContent reuses these rows through its own _data slot.
  QTest::addColumn<FileSync>("sync");
  QTest::newRow("to disk") << FileSync::ToDisk;
  QTest::newRow("cache only") << FileSync::CacheOnly;
}

void TestTextFiles::wholeFileWritesAreAtomic()
{
  // A reader racing a writer that keeps replacing the file must always see one whole version.
  QFETCH(FileSync, sync);
  // A private directory lets the final listing prove that nothing but the target remains.
  QTemporaryDir local;
  const QString path = local.filePath(u"settings.ini"_qs);
  // Each version is 1 MiB, so an in-place rewrite would probably be caught half-written.
  const QByteArray a(1 << 20, 'a');
  const QByteArray b(1 << 20, 'b');
  // The file exists before the reader starts, so a failed open is counted as a torn read.
  WriteBytesFile(path, a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) {
        ++torn; // the file must never be missing
        continue;
      }
      const QByteArray got = f.readAll();
      if (got != a && got != b)
        ++torn;
      ++reads;
    }
  });
  // With i % 2, odd iterations write a and even ones write b, so every write changes the content;
  // the last write (i = 199) leaves a.
  for (int i = 0; i < 200; ++i)
    WriteBytesFile(path, i % 2 ? a : b, sync);
  // Waits up to 10 s until at least one read has happened, so a zero torn count means something.
  QTRY_VERIFY_WITH_TIMEOUT(reads.load() > 0, 10000);
  stop = true;
  reader.join();
  QCOMPARE(torn.load(), 0);
  // The Hidden flag makes dot-prefixed temporary files count as leftovers.
  QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{u"settings.ini"_qs}); // no temporary file left behind
}

void TestTextFiles::writtenFilesHaveOrdinaryPermissions()
{
  // A new file gets what any new file of the user gets, not the temporary file's owner-only mode,
  // and a replaced one keeps its own.
  const QString plain = dir_.filePath(u"plain"_qs);
  // This file is made by plain QFile and serves as the reference for the default mode a new file
  // receives.
  putBytes(plain, "x");
  const QString fresh = dir_.filePath(u"fresh"_qs);
  WriteBytesFile(fresh, "y", FileSync::CacheOnly);
  QCOMPARE(QFileInfo(fresh).permissions(), QFileInfo(plain).permissions());
  // On Unix, Qt reports the owner bits under both the Owner and User flags, so all four are set to
  // match what QFileInfo returns.
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser;
  QVERIFY(QFile::setPermissions(plain, ownerOnly));
  // Replacing an existing file must carry over its owner-only mode rather than reset it.
  WriteBytesFile(plain, "z");
  QCOMPARE(QFileInfo(plain).permissions(), ownerOnly);
}

void TestTextFiles::failedWriteThrowsAndKeepsOldContent_data() { wholeFileWritesAreAtomic_data(); }

void TestTextFiles::failedWriteThrowsAndKeepsOldContent()
{
  QFETCH(FileSync, sync);
  const QString blocker = dir_.filePath(u"plainfile"_qs);
  putBytes(blocker, "x");
  // A path inside a regular file cannot be created, so the write throws FileError instead of
  // returning.
  QVERIFY_THROWS_EXCEPTION(FileError, WriteTextFile(blocker + QStringLiteral("/inside.txt"), u"t"_qs, sync));
  // The target is a folder: the write fails and the folder is not replaced.
  const QString folder = dir_.filePath(u"afolder"_qs);
  QDir().mkpath(folder + QStringLiteral("/keep"));
  // The target is an existing directory; the write throws, and the directory and its contents stay
  // in place.
  QVERIFY_THROWS_EXCEPTION(FileError, WriteBytesFile(folder, "data", sync));
  QVERIFY(QFileInfo(folder + QStringLiteral("/keep")).isDir());
  // Nothing of the failed write stays beside it.
  QCOMPARE(QDir(dir_.path()).entryList({u".afolder*"_qs}, QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestTextFiles::readTextFile()
{
  const QString path = dir_.filePath(u"r.txt"_qs);
  // ReadTextFile drops the BOM, then trims the surrounding blanks and trailing empty lines.
  putBytes(path, "\xEF\xBB\xBF  hello \r\n\r\n");
  QCOMPARE(ReadTextFile(path), u"hello"_qs);
  // TryReadTextFile reports a missing file as nullopt, whereas ReadTextFile throws.
  QCOMPARE(TryReadTextFile(path), std::optional<QString>(u"hello"_qs));
  QCOMPARE(TryReadTextFile(dir_.filePath(u"none.txt"_qs)), std::nullopt);
  QVERIFY_THROWS_EXCEPTION(FileError, ReadTextFile(dir_.filePath(u"none.txt"_qs)));
  QCOMPARE(ReadFromFileW_s_5x(path), u"hello"_qs);
}

void TestTextFiles::readRetriedThenThrows()
{
  const QString missing = dir_.filePath(u"never.txt"_qs);
  try {
    // With the fast policy from init, the three attempts fail within milliseconds before the error
    // is raised.
    ReadFromFileW_s_5x(missing);
    QFAIL("no exception");
  } catch (const FileError &e) {
    // The message has the form "<function name> failed: <path>", and path() returns the same path.
    QCOMPARE(e.message(), u"ReadFromFileW_s_5x failed: "_qs + missing);
    QCOMPARE(e.path(), missing);
  }
}

void TestTextFiles::appendLineFormat()
{
  const QString path = dir_.filePath(u"h.log"_qs);
  // A BOM is written only when the file is created; the second append adds just the line and CR
  // LF.
  QVERIFY(AppendLine(path, QString::fromUtf8("first ü")));
  QCOMPARE(fileBytes(path), kBom + "first \xC3\xBC\r\n");
  QVERIFY(AppendLine(path, u"second"_qs));
  QCOMPARE(fileBytes(path), kBom + "first \xC3\xBC\r\nsecond\r\n");

  const QString raw = dir_.filePath(u"raw.bin"_qs);
  // AppendBytesLine writes no BOM, and an empty line still produces its CR LF.
  QVERIFY(AppendBytesLine(raw, "abc"));
  QVERIFY(AppendBytesLine(raw, QByteArray()));
  QCOMPARE(fileBytes(raw), QByteArray("abc\r\n\r\n"));

  QVERIFY(!AppendLine(dir_.filePath(u"no/such/folder.log"_qs), u"x"_qs)); // swallowed, reported

  const QString stamped = dir_.filePath(u"deep/er/s.log"_qs);
  // Unlike the plain append above, which failed on a missing folder, the stamped append creates
  // deep/er itself.
  QVERIFY(AppendStampedLineTo(stamped, u"hello"_qs));
  const QStringList lines = appendedLines(stamped);
  QCOMPARE(lines.size(), 1);
  // The stamp has the form "YYYY-MM-DD hh:mm:ss" followed by ": " and the text.
  QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: hello$"_qs).match(lines[0]).hasMatch(),
           qPrintable(lines[0]));
}

void TestTextFiles::concurrentAppendsKeepLinesWhole()
{
  // Eight threads × 400 lines gives 3200 lines of about 310 characters each; interleaved writes
  // would split or merge lines.
  const QString path = dir_.filePath(u"concurrent.log"_qs);
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  const QString filler(300, u'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        AppendLine(path, QStringLiteral("t%1 i%2 ").arg(t).arg(i) + filler);
    });
  }
  for (std::thread &t : threads)
    t.join();
  const QStringList lines = appendedLines(path);
  QCOMPARE(lines.size(), kThreads * kLines);
  std::set<QString> unique;
  for (const QString &line : lines) {
    QVERIFY2(line.endsWith(filler) && line.startsWith(u't'), qPrintable(line.left(40)));
    unique.insert(line);
  }
  // Distinct lines equal to 3200 shows that no line was lost, doubled or merged.
  QCOMPARE(unique.size(), size_t(kThreads * kLines));
}

void TestTextFiles::appendsFromTwoProcesses()
{
  const QString path = dir_.filePath(u"two_processes.log"_qs);
  const QString filler(500, u'y');
  constexpr int kLines = 500;
  // The child appends alongside the parent and leaves with _exit, so the test framework's exit
  // path does not run in the child; only the parent asserts.
  const pid_t child = fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    for (int i = 0; i < kLines; ++i)
      AppendLine(path, QStringLiteral("child %1 ").arg(i) + filler);
    _exit(0);
  }
  for (int i = 0; i < kLines; ++i)
    AppendLine(path, QStringLiteral("parent %1 ").arg(i) + filler);
  int status = 0;
  // The child is reaped before reading, so all of its lines are in the file.
  QCOMPARE(waitpid(child, &status, 0), child);
  QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const QStringList lines = appendedLines(path);
  // Expects 2 × 500 = 1000 whole lines.
  QCOMPARE(lines.size(), 2 * kLines);
  for (const QString &line : lines)
    QVERIFY2(line.endsWith(filler) && (line.startsWith(u"child ") || line.startsWith(u"parent ")),
             qPrintable(line.left(40)));
}

void TestTextFiles::loadListRetry()
{
  QStringList list{"keep"};
  // A missing file returns false and leaves the caller's list untouched.
  QVERIFY(!LoadListRetry(list, dir_.filePath(u"missing.txt"_qs)));
  QCOMPARE(list, QStringList{"keep"});

  // Unreadable (a folder sits there): every attempt fails, the list stays.
  const QString folder = dir_.filePath(u"isfolder.txt"_qs);
  QDir().mkpath(folder);
  QVERIFY(!LoadListRetry(list, folder));
  QCOMPARE(list, QStringList{"keep"});

  const QString path = dir_.filePath(u"list.txt"_qs);
  // A UTF-16 LE file with a BOM; the explicit length of 10 keeps the NULs. On success the loaded
  // lines replace the old list contents.
  putBytes(path, QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10));
  QVERIFY(LoadListRetry(list, path));
  QCOMPARE(list, QStringList({"a", "b"}));
}

void TestTextFiles::saveLists()
{
  const QString path = dir_.filePath(u"saved.txt"_qs);
  // The input list is taken by value or const: its size is still 3 after the save.
  const QStringList list{"a", "b", ""};
  SaveListUtf8(list, path);
  QCOMPARE(fileBytes(path), kBom + "a\r\nb\r\n"); // the empty last line is not written
  QCOMPARE(list.size(), 3);

  QVERIFY(SaveListRetry({"c"}, path));
  QCOMPARE(fileBytes(path), kBom + "c\r\n");
  const QString blocked = dir_.filePath(u"blocker"_qs);
  putBytes(blocked, "x");
  // A path that cannot be created gives false rather than an exception.
  QVERIFY(!SaveListRetry({"c"}, blocked + QStringLiteral("/x.txt")));

  const QString ansi = dir_.filePath(u"ansi.txt"_qs);
  SaveListAnsi({QString::fromUtf8("é"), QString::fromUtf8("€")}, ansi);
  // é fits in one byte, while the character outside the single-byte set is written as '?'.
  QCOMPARE(fileBytes(ansi), QByteArray("\xE9\r\n?\r\n"));
}

void TestTextFiles::sortedLists_data()
{
  QTest::addColumn<QStringList>("unsorted");
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("pos");
  QTest::addColumn<QString>("prefixHit");
  // '|' sorts after the letters, so '123_abc|...' comes before '123_ab|...'.
  const QStringList db{"123_abc|x", "999_z|q", "123_ab|first", "001_a|b"};
  // pos is where key would be inserted in the sorted list: after "001_a|b" and "123_abc|x", and
  // before "123_ab|first", which is also the first line starting with key.
  QTest::newRow("prefix present") << db << "123_ab|" << 2 << "123_ab|first";
  // The line at index 1, "123_AB|y", matches only without case, so the case-sensitive prefix
  // search finds nothing.
  QTest::newRow("prefix differs in case") << QStringList{"123_abc|x", "123_AB|y"} << "123_ab|" << 1 << "";
  QTest::newRow("another case sorts first")
      << QStringList{"123_ab|b", "123_AB|a", "123_abc|x"} << "123_ab|" << 1 << "123_ab|b";
  QTest::newRow("only longer key") << QStringList{"123_abc|x", "001|a"} << "123_ab|" << 2 << "";
  QTest::newRow("empty list") << QStringList{} << "k" << 0 << "";
  QTest::newRow("after all") << QStringList{"a", "b"} << "zz" << 2 << "";
  // Sorted, this gives a, b, b; the position for "b" is 3, after all equal lines, so SortedInsert
  // appends the new copy last.
  QTest::newRow("equal lines") << QStringList{"b", "a", "b"} << "b" << 3 << "";
}

void TestTextFiles::sortedLists()
{
  QFETCH(QStringList, unsorted);
  QFETCH(QString, key);
  QFETCH(int, pos);
  QFETCH(QString, prefixHit);
  QStringList list = unsorted;
  SortNoCase(list);
  for (int i = 1; i < list.size(); ++i)
    QVERIFY(QString::compare(list[i - 1], list[i], Qt::CaseInsensitive) <= 0);
  QCOMPARE(SortedFindPos(list, key), pos);
  QCOMPARE(SortedFindPrefix(list, key), prefixHit);
  SortedInsert(list, key);
  // SortedInsert places key exactly at the position SortedFindPos reported, and the list stays
  // sorted.
  QCOMPARE(list.at(pos), key);
  for (int i = 1; i < list.size(); ++i)
    QVERIFY(QString::compare(list[i - 1], list[i], Qt::CaseInsensitive) <= 0);
}

void TestTextFiles::streams()
{
  std::unique_ptr<QBuffer> stream = BytesToStream("hello");
  // BytesToStream returns a buffer positioned at its start, ready to read.
  QCOMPARE(stream->pos(), 0);
  QCOMPARE(stream->readAll(), QByteArray("hello"));
  QCOMPARE(StreamToBytes(*stream), QByteArray("hello")); // from the start again
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "test_text_files.moc"
