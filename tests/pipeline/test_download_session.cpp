/*
 * Exercises DownloadSession against real files and named mutexes. Each test function gets a fresh
 * data folder from init(), takes slots, queues picture lines in Q1 and page lines in Q2 through
 * WriteLine, then checks the files on disk and the finishing of lines by RemoveSessionFile. It
 * also checks how a later session finds, resumes or discards what an ended session left. Ending a
 * session by leaving its scope plays the part of a crash: its files stay while its mutex goes.
 * Started with --writer, the same binary runs as a writer child, so one test can kill a real
 * process in the middle of a write.
 */
#include "pipeline/download_session.h"
#include "session_test_env.h"
#include "support/file_listing.h"
#include "support/text_files.h"

#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace pictavo;

namespace {

// Builds a Q1 line of '|'-separated fields: file address, description, size letter O, page address
// and an empty last field. For n = 7 the description is "7_s Title 7" and the page address ends in
// /7/. The number can be read back from the text before the first underscore, which
// killedWriterLosesNoQueuedLine relies on.
QString pictureLine(int n)
{
  return u"http://farm1.example/%1_s_o.jpg|%1_s Title %1|O|http://site.example/photos/u/%1/|"_qs.arg(n);
}

// Builds a Q2 line whose first field is the same page address that pictureLine(n) carries, so one
// address text finishes a line in either queue.
QString pageLine(int n)
{
  return u"http://site.example/photos/u/%1/|id:1|2||"_qs.arg(n);
}

// Lists a queue folder's files that match mask, sorted by name. A base name such as
// flickrsession_1_1.txt sorts before its numbered twin flickrsession_1_1_00001.txt because '.'
// sorts before '_', which is why tests take first() as the oldest file.
QStringList queueFiles(const DownloadSession &s, QueueId q, const QString &mask = u"*"_qs)
{
  QStringList names = ListFiles(s.queueFolder(q), mask);
  names.sort();
  return names;
}

// Reads every file of a queue and returns the sorted texts, so comparisons do not depend on file
// names or write order.
QStringList contents(const DownloadSession &s, QueueId q)
{
  QStringList lines;
  for (const QString &name : queueFiles(s, q))
    lines.append(ReadTextFile(s.queueFolder(q) + u'/' + name));
  lines.sort();
  return lines;
}

} // namespace

// Each private slot is one test function, and QTest runs init() before each of them.
class TestDownloadSession : public QObject {
  Q_OBJECT
private slots:
  void init();
  void firstStartMakesFoldersAndMarker();
  void secondSessionTakesNextSlot();
  void allSlotsTaken();
  void queueFilesNamesAndContent();
  void finishingRemovesExactlyItsFile_data();
  void finishingRemovesExactlyItsFile();
  void finishingUsesTheIndexNotTheFiles();
  void crashThenResumeOwnSession();
  void crashThenResumeAnotherSession();
  void discardDeletesFilesKeepsMarker();
  void sessionWithOnlyPageFilesIsOffered();
  void liveLinesAreNotOffered();
  void halfWrittenTemporariesAreNeverLines();
  void deleteAllLeavesEarlierRunAlone();
  void plantedMarkersAreIgnored();
  void concurrentWritersAndFinishers();
  void killedWriterLosesNoQueuedLine();

private:
  // Built once with the test object, before any test function runs, so every session in this
  // program and in its writer child uses the private mutex folder.
  testing::PrivateMutexFolder mutexes_;
  // Replaced in init(), so each test function starts with an empty data folder and the previous
  // one is deleted.
  std::unique_ptr<QTemporaryDir> data_;
  QString dataFolder() const { return data_->path(); }
};

void TestDownloadSession::init()
{
  data_ = std::make_unique<QTemporaryDir>();
  QVERIFY(data_->isValid());
}

void TestDownloadSession::firstStartMakesFoldersAndMarker()
{
  DownloadSession s(dataFolder());
  QVERIFY(!s.hasSlot());
  // Without a slot there is no session name, so WriteLine refuses to queue.
  QVERIFY(!s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  QVERIFY(s.TakeSlot());
  QCOMPARE(s.slot(), 1);
  QCOMPARE(s.sessionName(), u"flickrsession_1"_qs);
  // Taking the slot creates flickr_sessions with this slot's .session marker and one folder per
  // queue.
  QVERIFY(QFileInfo(dataFolder() + u"/flickr_sessions/flickrsession_1.session"_qs).isFile());
  QVERIFY(QFileInfo(dataFolder() + u"/flickr_sessions/q1"_qs).isDir());
  QVERIFY(QFileInfo(dataFolder() + u"/flickr_sessions/q2"_qs).isDir());
  QVERIFY(s.TakeSlot()); // a second call keeps the slot
  QCOMPARE(s.slot(), 1);
}

void TestDownloadSession::secondSessionTakesNextSlot()
{
  DownloadSession first(dataFolder());
  QVERIFY(first.TakeSlot());
  // The first session still holds its mutex, so its queued page line stays its own.
  QVERIFY(first.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(1)));
  DownloadSession second(dataFolder());
  QVERIFY(second.TakeSlot());
  QCOMPARE(second.slot(), 2);
  // The first instance is running: its lines are its own, not an incomplete session.
  QVERIFY(!second.FindIncompleteSession());
}

void TestDownloadSession::allSlotsTaken()
{
  DownloadSession a(dataFolder()), b(dataFolder()), c(dataFolder());
  // The argument limits the slots tried. With two slots taken, the third session gets none and
  // stays without a slot.
  QVERIFY(a.TakeSlot(2));
  QVERIFY(b.TakeSlot(2));
  QVERIFY(!c.TakeSlot(2));
  QVERIFY(!c.hasSlot());
  QCOMPARE(kCouldNotInitializeSession, u"Could not initialize session"_qs);
}

void TestDownloadSession::queueFilesNamesAndContent()
{
  DownloadSession s(dataFolder());
  QVERIFY(s.TakeSlot());
  // File names follow the kind. SavedPicture lines go to <session>_1.txt, or to a numbered name
  // such as _1_00001.txt when that one exists. TakenOverQ1 uses _q1.txt, and PageLine uses _q2.txt
  // in Q2.
  QVERIFY(s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  QVERIFY(s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(2)));
  QVERIFY(s.WriteLine(QueueId::Q1, SessionFileKind::TakenOverQ1, pictureLine(3)));
  QVERIFY(s.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(1)));
  QCOMPARE(queueFiles(s, QueueId::Q1),
           (QStringList{u"flickrsession_1_1.txt"_qs, u"flickrsession_1_1_00001.txt"_qs,
                        u"flickrsession_1_q1.txt"_qs}));
  QCOMPARE(queueFiles(s, QueueId::Q2), QStringList{u"flickrsession_1_q2.txt"_qs});
  QFile f(s.queueFolder(QueueId::Q2) + u"/flickrsession_1_q2.txt"_qs);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Each file holds a UTF-8 byte order mark, the line and a CRLF.
  QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + pageLine(1).toUtf8() + "\r\n");
  // ownFileCount counts all three Q1 files, whatever their kind.
  QCOMPARE(s.ownFileCount(QueueId::Q1), 3);
}

void TestDownloadSession::finishingRemovesExactlyItsFile_data()
{
  QTest::addColumn<int>("queue");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("removed");
  QTest::addColumn<QStringList>("left");

  // Lines for pages 1, 10 and 1 again (a picture saved twice), oldest first.
  const int q1 = int(QueueId::Q1), q2 = int(QueueId::Q2);
  // Each row gives the text passed to RemoveSessionFile, whether it finds a file, and the sorted
  // contents left. A key is a whole address field or the whole line. A shorter prefix, the size
  // letter or empty text finds nothing and leaves all three lines.
  QTest::newRow("q1 by page address")
      << q1 << u"http://site.example/photos/u/1/"_qs << true << QStringList{pictureLine(1), pictureLine(10)};
  QTest::newRow("q1 by whole line") << q1 << pictureLine(10) << true
                                    << QStringList{pictureLine(1), pictureLine(1)};
  QTest::newRow("q1 by file address")
      << q1 << u"http://farm1.example/10_s_o.jpg"_qs << true << QStringList{pictureLine(1), pictureLine(1)};
  QTest::newRow("q1 part of an address") << q1 << u"http://site.example/photos/u/"_qs << false
                                         << QStringList{pictureLine(1), pictureLine(1), pictureLine(10)};
  QTest::newRow("q1 size letter is no key")
      << q1 << u"O"_qs << false << QStringList{pictureLine(1), pictureLine(1), pictureLine(10)};
  QTest::newRow("q1 empty text") << q1 << QString() << false
                                 << QStringList{pictureLine(1), pictureLine(1), pictureLine(10)};
  QTest::newRow("q2 by address") << q2 << u"http://site.example/photos/u/1/"_qs << true
                                 << QStringList{pageLine(1), pageLine(10)};
  QTest::newRow("q2 by whole line") << q2 << pageLine(10) << true << QStringList{pageLine(1), pageLine(1)};
}

void TestDownloadSession::finishingRemovesExactlyItsFile()
{
  QFETCH(int, queue);
  QFETCH(QString, text);
  QFETCH(bool, removed);
  QFETCH(QStringList, left);
  // contents() returns sorted text, so the expected list is sorted the same way.
  left.sort();
  const QueueId q = QueueId(queue);
  DownloadSession s(dataFolder());
  QVERIFY(s.TakeSlot());
  const auto kind = q == QueueId::Q1 ? SessionFileKind::SavedPicture : SessionFileKind::PageLine;
  // Writes pages 1, 10 and 1. The repeated line lands under a numbered name, which gives three
  // files.
  for (int n : {1, 10, 1})
    QVERIFY(s.WriteLine(q, kind, q == QueueId::Q1 ? pictureLine(n) : pageLine(n)));
  // Taken before the removal; queueFiles puts the first-written name first.
  const QString oldest = queueFiles(s, q).first();
  QCOMPARE(s.RemoveSessionFile(q, text), removed);
  QCOMPARE(contents(s, q), left);
  // With two matching files the oldest goes.
  if (removed && text.contains(u"/1/"))
    QVERIFY(!queueFiles(s, q).contains(oldest));
}

void TestDownloadSession::finishingUsesTheIndexNotTheFiles()
{
  DownloadSession s(dataFolder());
  QVERIFY(s.TakeSlot());
  QVERIFY(s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  // Someone scribbles over the file: finishing still finds it by the line it was written with.
  WriteTextFile(s.queueFolder(QueueId::Q1) + u"/flickrsession_1_1.txt"_qs, u"garbage"_qs);
  // HasSessionFile and RemoveSessionFile look the line up in the session's record of what it
  // wrote, not in the file contents.
  QVERIFY(s.HasSessionFile(QueueId::Q1, pictureLine(1)));
  QVERIFY(s.RemoveSessionFile(QueueId::Q1, pictureLine(1)));
  QVERIFY(queueFiles(s, QueueId::Q1).isEmpty());
  // The record entry went with the first removal, so a second removal finds nothing.
  QVERIFY(!s.RemoveSessionFile(QueueId::Q1, pictureLine(1)));
}

void TestDownloadSession::crashThenResumeOwnSession()
{
  {
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    for (int n = 1; n <= 3; ++n)
      QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(n)));
    for (int n = 1; n <= 2; ++n)
      QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(n)));
    QVERIFY(crashed.RemoveSessionFile(QueueId::Q1, pictureLine(2))); // finished before the crash
  } // gone without finishing the rest: its mutex vanishes, its files stay

  DownloadSession next(dataFolder());
  QVERIFY(next.TakeSlot());
  // Slot 1 was freed along with the crashed session's mutex, so the new session reuses the name
  // and found->own is true.
  QCOMPARE(next.slot(), 1);
  const auto found = next.FindIncompleteSession();
  QVERIFY(found);
  QCOMPARE(found->name, u"flickrsession_1"_qs);
  QVERIFY(found->own);
  // Q1 lines come before Q2 lines.
  QCOMPARE(found->lines(), (QStringList{pictureLine(1), pictureLine(3), pageLine(1), pageLine(2)}));
  const QStringList filesBefore = queueFiles(next, QueueId::Q1) + queueFiles(next, QueueId::Q2);

  // Resuming clears the offer, so foundSession() is empty afterwards.
  const FoundSession resumed = next.ResumeFoundSession();
  QCOMPARE(resumed.lines(), found->lines());
  QVERIFY(!next.foundSession());
  // The own session's files stay as they are and now belong to the resumed lines.
  QCOMPARE(queueFiles(next, QueueId::Q1) + queueFiles(next, QueueId::Q2), filesBefore);
  QCOMPARE(next.ownFileCount(QueueId::Q1), 2);
  // Finishing by page address 3 works because the resumed files were taken into this session's
  // record.
  QVERIFY(next.RemoveSessionFile(QueueId::Q1, u"http://site.example/photos/u/3/"_qs));
  QCOMPARE(contents(next, QueueId::Q1), QStringList{pictureLine(1)});
  QVERIFY(!next.FindIncompleteSession()); // nothing left behind any more: all lines are live
}

void TestDownloadSession::crashThenResumeAnotherSession()
{
  // Held in a unique_ptr so that reset() can end it while the survivor lives on; the two hold
  // slots 1 and 2.
  auto crashed = std::make_unique<DownloadSession>(dataFolder());
  QVERIFY(crashed->TakeSlot());
  DownloadSession survivor(dataFolder());
  QVERIFY(survivor.TakeSlot());
  QCOMPARE(survivor.slot(), 2);
  QVERIFY(crashed->WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  QVERIFY(crashed->WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(1)));
  QVERIFY(crashed->WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(2)));
  crashed.reset();

  const auto found = survivor.FindIncompleteSession();
  QVERIFY(found);
  QCOMPARE(found->name, u"flickrsession_1"_qs);
  QVERIFY(!found->own);
  // The found session is locked while offered: a third instance does not take its slot.
  QVERIFY(MutexExists(u"flickrsession_1"_qs));
  DownloadSession third(dataFolder());
  QVERIFY(third.TakeSlot());
  QCOMPARE(third.slot(), 3);
  // The survivor's offer holds slot 1's mutex, so the third session sees no incomplete session.
  QVERIFY(!third.FindIncompleteSession());

  // Resuming a foreign session frees its mutex and moves its lines under the survivor's name. The
  // picture line takes the TakenOverQ1 name _q1.txt, and the two page lines take _q2.txt and a
  // numbered _q2_00001.txt.
  const FoundSession resumed = survivor.ResumeFoundSession();
  QCOMPARE(resumed.lines(), (QStringList{pictureLine(1), pageLine(1), pageLine(2)}));
  QVERIFY(!MutexExists(u"flickrsession_1"_qs));
  // The lines are the survivor's own files now, under the taken-over names.
  QCOMPARE(queueFiles(survivor, QueueId::Q1), QStringList{u"flickrsession_2_q1.txt"_qs});
  QCOMPARE(queueFiles(survivor, QueueId::Q2),
           (QStringList{u"flickrsession_2_q2.txt"_qs, u"flickrsession_2_q2_00001.txt"_qs}));
  QCOMPARE(contents(survivor, QueueId::Q2), (QStringList{pageLine(1), pageLine(2)}));
  // Finishing by the whole line also works on the moved files.
  QVERIFY(survivor.RemoveSessionFile(QueueId::Q2, pageLine(2)));
  QCOMPARE(contents(survivor, QueueId::Q2), QStringList{pageLine(1)});
}

void TestDownloadSession::discardDeletesFilesKeepsMarker()
{
  {
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
    QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(1)));
  }
  DownloadSession next(dataFolder());
  QVERIFY(next.TakeSlot());
  QVERIFY(next.FindIncompleteSession());
  // Discarding deletes the found files from both queues but leaves the .session marker in place.
  next.DiscardFoundSession();
  QVERIFY(queueFiles(next, QueueId::Q1).isEmpty());
  QVERIFY(queueFiles(next, QueueId::Q2).isEmpty());
  QVERIFY(QFileInfo(dataFolder() + u"/flickr_sessions/flickrsession_1.session"_qs).isFile());
  QVERIFY(!next.FindIncompleteSession());
}

void TestDownloadSession::sessionWithOnlyPageFilesIsOffered()
{
  {
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(7)));
  }
  DownloadSession next(dataFolder());
  QVERIFY(next.TakeSlot());
  const auto found = next.FindIncompleteSession();
  QVERIFY(found);
  // A session is offered even when its Q1 list is empty.
  QVERIFY(found->q1.isEmpty());
  QCOMPARE(found->lines(), QStringList{pageLine(7)});
}

void TestDownloadSession::liveLinesAreNotOffered()
{
  {
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  }
  DownloadSession next(dataFolder());
  QVERIFY(next.TakeSlot());
  // This run queues a line before the search runs: only the crashed run's line is offered, and a
  // resume does not queue this run's line a second time.
  QVERIFY(next.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(2)));
  const auto found = next.FindIncompleteSession();
  QVERIFY(found);
  QCOMPARE(found->lines(), QStringList{pictureLine(1)});
  next.DiscardFoundSession();
  QCOMPARE(contents(next, QueueId::Q1), QStringList{pictureLine(2)});
}

void TestDownloadSession::halfWrittenTemporariesAreNeverLines()
{
  // next is built first but takes its slot second. So other gets slot 1, and its page line is what
  // gets left behind.
  DownloadSession next(dataFolder());
  {
    DownloadSession other(dataFolder());
    QVERIFY(other.TakeSlot()); // slot 1
    QVERIFY(next.TakeSlot());  // slot 2
    QVERIFY(other.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(1)));
  }
  // What an atomic write leaves behind when the process dies before the rename.
  const QString temporary = next.queueFolder(QueueId::Q1) + u"/flickrsession_1_1.txt.Ab12Cd"_qs;
  QFile f(temporary);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("http://farm1.example/half");
  f.close();

  // The temporary's name runs on past .txt, so the search does not read it as a Q1 line, and
  // resuming deletes it.
  const auto found = next.FindIncompleteSession();
  QVERIFY(found);
  QVERIFY(found->q1.isEmpty());
  QCOMPARE(found->lines(), QStringList{pageLine(1)});
  next.ResumeFoundSession();
  QVERIFY(!QFileInfo::exists(temporary));
}

void TestDownloadSession::deleteAllLeavesEarlierRunAlone()
{
  {
    DownloadSession crashed(dataFolder());
    QVERIFY(crashed.TakeSlot());
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  }
  DownloadSession s(dataFolder());
  QVERIFY(s.TakeSlot());
  for (int n = 2; n <= 4; ++n)
    QVERIFY(s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(n)));
  QVERIFY(s.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(5)));
  // Four files: three Q1 pictures and one Q2 page line. The earlier run's Q1 file is neither
  // counted nor deleted.
  QCOMPARE(s.DeleteAllOwnFiles(), 4);
  QCOMPARE(s.ownFileCount(QueueId::Q1), 0);
  QVERIFY(queueFiles(s, QueueId::Q2).isEmpty());
  // The earlier run's line still waits for the user's choice.
  QCOMPARE(contents(s, QueueId::Q1), QStringList{pictureLine(1)});
  QVERIFY(s.FindIncompleteSession());
}

void TestDownloadSession::plantedMarkersAreIgnored()
{
  DownloadSession running(dataFolder());
  QVERIFY(running.TakeSlot());
  QVERIFY(running.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(1)));
  DownloadSession other(dataFolder());
  QVERIFY(other.TakeSlot());
  // A marker whose name would be a mask over every session's files, and ones no session writes.
  for (const QString &name : {u"*.session"_qs, u"flickrsession_*.session"_qs, u"flickrsession_01.session"_qs})
    QVERIFY(EnsureFile(other.sessionFolder() + u'/' + name));
  // None of the planted names is read as the marker of an ended session, and the running session's
  // file stays.
  QVERIFY(!other.FindIncompleteSession());
  QCOMPARE(contents(running, QueueId::Q1), QStringList{pictureLine(1)});
}

void TestDownloadSession::concurrentWritersAndFinishers()
{
  DownloadSession s(dataFolder());
  QVERIFY(s.TakeSlot());
  // n = t * 1000 + i stays unique across threads because i < 1000. Lines with i % 3 == 0 go to Q2,
  // and odd i are finished again, so 75 even lines per thread, 300 in all, must remain.
  constexpr int kThreads = 4, kPerThread = 150;
  std::vector<std::thread> threads;
  // Counted from every thread and checked once after all of them are joined.
  std::atomic<int> failures = 0;
  // Each thread queues its lines and finishes every other one while the others do the same.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const int n = t * 1000 + i;
        const auto queue = i % 3 == 0 ? QueueId::Q2 : QueueId::Q1;
        const QString line = queue == QueueId::Q1 ? pictureLine(n) : pageLine(n);
        if (!s.WriteLine(queue,
                         queue == QueueId::Q1 ? SessionFileKind::SavedPicture : SessionFileKind::PageLine,
                         line))
          ++failures;
        if (i % 2 == 1 && !s.RemoveSessionFile(queue, line))
          ++failures;
      }
    });
  for (auto &t : threads)
    t.join();
  QCOMPARE(failures.load(), 0);
  // No two writers picked one name: every line not finished is on disk exactly once.
  QStringList expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; i += 2)
      expected.append((i % 3 == 0 ? pageLine(t * 1000 + i) : pictureLine(t * 1000 + i)));
  QStringList onDisk = contents(s, QueueId::Q1) + contents(s, QueueId::Q2);
  onDisk.sort();
  expected.sort();
  QCOMPARE(onDisk, expected);
  QCOMPARE(s.ownFileCount(QueueId::Q1) + s.ownFileCount(QueueId::Q2), int(expected.size()));
}

void TestDownloadSession::killedWriterLosesNoQueuedLine()
{
  // Another process queues lines as fast as it can and says which ones WriteLine confirmed; it is
  // killed (SIGKILL) in the middle of its writes.
  QProcess writer;
  // The child is this same program in writer mode. It inherits the environment, including the
  // XDG_RUNTIME_DIR set by mutexes_, so its mutex lands in the same private folder.
  writer.setProgram(QCoreApplication::applicationFilePath());
  writer.setArguments({u"--writer"_qs, dataFolder()});
  writer.start();
  QVERIFY(writer.waitForStarted());
  QByteArray out;
  // Reads until 300 confirmations have arrived or the writer stops, waiting up to 20 seconds for
  // each read.
  while (out.count('\n') < 300 && writer.state() == QProcess::Running) {
    writer.waitForReadyRead(20000);
    out += writer.readAllStandardOutput();
  }
  // kill() ends the writer at once, wherever in a write it has got to.
  writer.kill();
  QVERIFY(writer.waitForFinished(20000));
  out += writer.readAllStandardOutput();
  QList<QByteArray> confirmed = out.split('\n');
  confirmed.removeLast(); // a number cut off by the kill is no confirmation
  QVERIFY(confirmed.size() >= 300);

  // The killed writer's slot is free again, and its files are offered as an incomplete session.
  DownloadSession next(dataFolder());
  QVERIFY(next.TakeSlot());
  const auto found = next.FindIncompleteSession();
  QVERIFY(found);
  QSet<QString> left;
  for (const QString &line : found->lines()) {
    // Every file is a whole line: no half-written file under a queue file's name.
    const auto parsed = ParsePictureLine(line);
    QVERIFY2(parsed.ok(), qPrintable(line));
    // Rebuilding the line from the number before the first underscore of its description shows the
    // text is a complete, unchanged line.
    QCOMPARE(line, pictureLine(parsed.line->description.section(u'_', 0, 0).toInt()));
    left.insert(line);
  }
  // Every number the writer printed was confirmed by WriteLine, so its line must be on disk.
  for (const QByteArray &n : confirmed)
    QVERIFY2(left.contains(pictureLine(n.toInt())), n.constData());
  // At most the one line in flight when the kill came is on disk without its confirmation.
  QVERIFY(left.size() <= confirmed.size() + 1);
}

namespace {

// Writer mode: takes a slot and queues pictureLine(0), (1) and so on into Q1 until it is killed.
// It prints each n only after WriteLine confirms it, and flushes so the parent sees the number at
// once. Exit code 2 means no slot and 3 a failed write.
int runWriter(const QString &dataFolder)
{
  DownloadSession s(dataFolder);
  if (!s.TakeSlot())
    return 2;
  for (int n = 0;; ++n) {
    if (!s.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(n)))
      return 3;
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
}

} // namespace

// With exactly --writer and a folder it runs as the writer child. The child never builds the test
// object, whose PrivateMutexFolder would point XDG_RUNTIME_DIR at a new folder of its own.
int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  if (argc == 3 && qstrcmp(argv[1], "--writer") == 0)
    return runWriter(QString::fromLocal8Bit(argv[2]));
  TestDownloadSession test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_download_session.moc"
