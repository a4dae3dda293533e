/*
 * Tests the log writer and the worker message queue. TLog takes a file path and, optionally, a
 * QStringList, a TThreadStringList or a sink function; the tests read the file back through
 * logEntries, which checks the FF FE mark and the CR LF endings, and kStamp checks the time stamp
 * that starts each entry. The file tests cover creation on first write, text with a line break,
 * targets that cannot be written and eight threads writing at once. The WorkerMessages tests cover
 * draining in posting order and a post from another thread being held back until a running drain
 * returns.
 */
#include "support/log.h"
#include "support/worker_messages.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pictavo;

namespace {

QByteArray fileBytes(const QString &path)
{
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The entries of a log file: FF FE, then UTF-16 LE lines each ended by CR LF.
QStringList logEntries(const QString &path)
{
  const QByteArray bytes = fileBytes(path);
  // An odd byte count cannot be whole UTF-16 units.
  if (!bytes.startsWith("\xFF\xFE") || bytes.size() % 2 != 0)
    return {QStringLiteral("<bad framing>")};
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                          (bytes.size() - 2) / 2);
  if (!text.endsWith(u"\r\n"))
    return {QStringLiteral("<no final CR LF>")};
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // The final CR LF leaves an empty element after the split.
  lines.removeLast();
  return lines;
}

// "YYYY-MM-DD hh:mm:ss: " is 19 characters plus ": ", 21 in all, the offset used by mid(21) and by
// the byte check in firstWriteCreatesFileWithMark.
const QRegularExpression kStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: "));

} // namespace

class TestLog : public QObject {
  Q_OBJECT
private slots:
  void firstWriteCreatesFileWithMark();
  void messageWithLineBreakIsKeptAsItIs();
  void listsReceiveEntries();
  void unwritableLogChangesNothing_data();
  void unwritableLogChangesNothing();
  void listBoxRuleAsDocumented();
  void concurrentWritersKeepEntriesWhole();
  void workerMessagesDrainInOrder();
  void postingWaitsForTheDrain();

private:
  QTemporaryDir dir_;
};

void TestLog::firstWriteCreatesFileWithMark()
{
  const QString path = dir_.filePath(u"pictavo.log"_qs);
  TLog log(path);
  // Constructing a TLog does not create the file; only the first Write does.
  QVERIFY(!QFileInfo::exists(path));
  log.Write(QString::fromUtf8("first ü"));
  const QByteArray bytes = fileBytes(path);
  QVERIFY(bytes.startsWith("\xFF\xFE"));
  QCOMPARE(bytes.mid(2 + 21 * 2, 2), QByteArray("f\0", 2)); // stamp (19) + ": " then the text, UTF-16 LE
  log.Write(u"second"_qs);
  const QStringList entries = logEntries(path);
  QCOMPARE(entries.size(), 2);
  QVERIFY(kStamp.match(entries[0]).hasMatch());
  QVERIFY(entries[0].endsWith(QString::fromUtf8(": first ü")));
  QVERIFY(entries[1].endsWith(u": second"));
  // The mark is written once, when the file is created.
  QCOMPARE(fileBytes(path).count("\xFF\xFE"), 1); // one mark only
}

void TestLog::messageWithLineBreakIsKeptAsItIs()
{
  const QString path = dir_.filePath(u"break.log"_qs);
  TLog log(path);
  // The CR LF inside the text splits it into two file lines, the second without a stamp.
  log.Write(u"line one\r\nline two"_qs);
  const QStringList entries = logEntries(path);
  QCOMPARE(entries.size(), 2);
  QVERIFY(entries[0].endsWith(u": line one"));
  QCOMPARE(entries[1], u"line two"_qs);
}

void TestLog::listsReceiveEntries()
{
  QStringList tstr;
  // A plain QStringList gets each entry at the front, stamped and without CR LF.
  TLog top(dir_.filePath(u"tstr.log"_qs), &tstr);
  top.Write(u"a"_qs);
  top.Write(u"b"_qs);
  QCOMPARE(tstr.size(), 2);
  QVERIFY(tstr[0].endsWith(u": b")); // newest first
  QVERIFY(kStamp.match(tstr[1]).hasMatch());

  TThreadStringList tsl;
  TLog bottom(dir_.filePath(u"tsl.log"_qs), &tsl);
  bottom.Write(u"a"_qs);
  // From here entries go only to the list, so the file keeps one entry.
  bottom.setLogToFile(false);
  bottom.Write(u"b"_qs);
  QCOMPARE(tsl.Count(), 2);
  // TThreadStringList keeps the order of writing, not newest first.
  QVERIFY(tsl.Strings(0).endsWith(u": a\r\n")); // with CR LF while logging to the file
  QVERIFY(tsl.Strings(1).endsWith(u": b"));
  QCOMPARE(logEntries(dir_.filePath(u"tsl.log"_qs)).size(), 1);
}

void TestLog::unwritableLogChangesNothing_data()
{
  QTest::addColumn<int>("kind");
  QTest::newRow("read-only file") << 0;
  QTest::newRow("folder missing") << 1;
  QTest::newRow("a folder in the way") << 2;
}

void TestLog::unwritableLogChangesNothing()
{
  QFETCH(int, kind);
  QString path;
  if (kind == 0) {
    path = dir_.filePath(u"readonly.log"_qs);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xFE", 2);
    f.close();
    // Read-only for everyone; a process that can still write is skipped, since it would change the
    // file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
      QSKIP("running with rights that ignore file permissions");
  } else if (kind == 1) {
    path = dir_.filePath(u"no/such/folder/x.log"_qs);
  } else {
    path = dir_.filePath(u"folder.log"_qs);
    QDir().mkpath(path);
  }
  // For a missing path or a folder this is empty.
  const QByteArray before = fileBytes(path);
  QStringList tstr;
  int sinkCalls = 0;
  TThreadStringList tsl;
  // Three logs share the failing path, one per kind of target; none of the targets may receive an
  // entry the file did not get.
  TLog withList(path, &tstr);
  TLog withSink(path, [&](const QString &) { ++sinkCalls; });
  TLog withTsl(path, &tsl);
  withList.Write(u"lost"_qs);
  withSink.Write(u"lost"_qs);
  withTsl.Write(u"lost"_qs);
  QVERIFY(tstr.isEmpty());
  QCOMPARE(sinkCalls, 0);
  QCOMPARE(tsl.Count(), 0);
  QCOMPARE(fileBytes(path), before);
}

void TestLog::listBoxRuleAsDocumented()
{
  // What a list box attached through the sink does: newest on top, cleared past 1000 entries.
  QStringList listBox;
  // Each entry goes on top; once the box holds more than 1000 it is emptied.
  auto sink = [&](const QString &line) {
    listBox.prepend(line);
    if (listBox.size() > 1000)
      listBox.clear();
  };
  TLog log(dir_.filePath(u"box.log"_qs), sink);
  log.setLogToFile(false);
  // The 1001st entry makes 1001 lines, more than 1000, so the box is emptied to 0; the next entry
  // makes 1.
  for (int i = 0; i < 1001; ++i)
    log.Write(QString::number(i));
  QCOMPARE(listBox.size(), 0);
  log.Write(u"1002nd"_qs);
  QCOMPARE(listBox.size(), 1);
}

void TestLog::concurrentWritersKeepEntriesWhole()
{
  const QString path = dir_.filePath(u"threads.log"_qs);
  TThreadStringList tsl;
  TLog log(path, &tsl);
  constexpr int kThreads = 8;
  constexpr int kEntries = 300;
  // 200 filler characters make each entry long, so interleaved writes would break the stamp or the
  // ending check.
  const QString filler(200, u'w');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEntries; ++i)
        log.Write(QStringLiteral("t%1 e%2 ").arg(t).arg(i) + filler);
    });
  }
  for (std::thread &t : threads)
    t.join();
  const QStringList entries = logEntries(path);
  QCOMPARE(entries.size(), kThreads * kEntries);
  std::set<QString> unique;
  for (const QString &e : entries) {
    QVERIFY2(kStamp.match(e).hasMatch() && e.endsWith(filler), qPrintable(e.left(40)));
    // Dropping the 21-character stamp leaves "tN eM" plus filler, unique per thread and index, so
    // any lost or doubled entry lowers the count.
    unique.insert(e.mid(21));
  }
  QCOMPARE(unique.size(), size_t(kThreads * kEntries));
  QCOMPARE(tsl.Count(), kThreads * kEntries);
  // The list got the entries in the file's order: both are fed under the same lock.
  for (int i = 0; i < entries.size(); i += 97)
    QCOMPARE(tsl.Strings(i), entries[i] + QStringLiteral("\r\n"));
}

void TestLog::workerMessagesDrainInOrder()
{
  WorkerMessages messages;
  std::thread worker([&] {
    for (int i = 0; i < 10; ++i)
      messages.PostLogMessage(QStringLiteral("m%1").arg(i));
  });
  worker.join();
  QStringList memo;
  // Drain returns how many it passed on; prepending reverses the posting order.
  QCOMPARE(messages.Drain([&](const QString &s) { memo.prepend(s); }), 10);
  QCOMPARE(memo.first(), u"m9"_qs); // the last posted ends on top of the memo
  QCOMPARE(memo.last(), u"m0"_qs);
  // The drain empties the queue, so a second drain passes nothing.
  QCOMPARE(messages.workerMessages().Count(), 0);
  QCOMPARE(messages.Drain([](const QString &) {}), 0);
}

void TestLog::postingWaitsForTheDrain()
{
  WorkerMessages messages;
  messages.PostLogMessage(u"first"_qs);
  std::atomic<bool> posting{false};
  std::atomic<bool> posted{false};
  std::thread worker;
  QStringList shown;
  messages.Drain([&](const QString &s) {
    shown.append(s);
    // Started from inside the drain callback, while the drain is still running.
    worker = std::thread([&] {
      posting = true;
      messages.PostLogMessage(u"late"_qs);
      posted = true;
    });
    // Waits until the worker has begun posting before watching it.
    QTRY_VERIFY_WITH_TIMEOUT(posting.load(), 10000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // For 50 ms the post must not have returned.
    while (std::chrono::steady_clock::now() < until)
      QVERIFY(!posted.load()); // held back while the drain runs
  });
  // Joined only after Drain has returned, when the held post can finish.
  worker.join();
  QCOMPARE(shown, QStringList{u"first"_qs});
  // The late message waits in the queue for the next drain.
  QCOMPARE(messages.workerMessages().ToList(), QStringList{u"late"_qs});
}

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
