/*
 * Tests for the queue commands that tie together the picture queue (Q1), the page queue (Q2), the
 * session's per-line files and the list model of rows. Before every test, init builds a fresh
 * temporary data folder, fresh queues, a session that holds a slot and an empty list. The queue
 * helper then writes each line through EnqueueLine and adds its row, as a worker would. Each test
 * drives one command and checks queue contents, the session's own file count and the row statuses
 * that result. A table-driven test places a user's cancel at each point of a worker's enqueue, and
 * a threaded test runs savers against one download worker.
 */
#include "pipeline/queue_commands.h"
#include "pipeline/queue_logs.h"
#include "pipeline/queue_status_text.h"
#include "recording_pipeline_host.h"
#include "session_test_env.h"
#include "support/file_listing.h"
#include "support/text_files.h"

#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

using namespace pictavo;

namespace {

QString pictureLine(const QString &name)
{
  return u"http://farm1.example/%1.jpg|%1 title|x|http://site.example/photos/u/%1/|"_qs.arg(name);
}

// Caption of a picture row: the first field of pictureLine alone.
QString pictureAddress(const QString &name)
{
  return u"http://farm1.example/%1.jpg"_qs.arg(name);
}

// Page line of kind "id:1", size 0, no tags and no folder, so still five fields.
QString pageLine(const QString &name)
{
  return u"http://site.example/photos/u/%1/|id:1|0||"_qs.arg(name);
}

QString pageCaption(const QString &name)
{
  return u"Q2: http://site.example/photos/u/%1/"_qs.arg(name);
}

// "<missing>" differs from both the empty and the canceled status, so a row that vanished fails
// the comparison instead of reading row(-1).
QString statusOf(QueueListModel &list, const QString &caption)
{
  const int row = list.FindQueueRow(caption);
  return row < 0 ? u"<missing>"_qs : list.row(row).status;
}

} // namespace

// Each slot runs after init, so no queue, file or row carries over between tests.
class TestQueueCommands : public QObject {
  Q_OBJECT
private slots:
  void init();
  void enqueueWritesTheFileFirst();
  void membership_data();
  void membership();
  void headAndRemoveLine();
  void deleteBySubstring();
  void deleteWithEmptySubstringDeletesNothing();
  void cancel();
  void workerLineAgainstCancel_data();
  void workerLineAgainstCancel();
  void requeue();
  void requeueRefusedWhileCanceling();
  void resumeQueuesWithRows();
  void queueLogs();
  void concurrentQueueingAndFinishing();

private:
  // Chooses the file kind from the queue id, SavedPicture for Q1 and PageLine otherwise; a failed
  // QVERIFY returns only from this helper, so the calling test goes on.
  void queue(QueueId id, const QString &line, const QString &caption);

  testing::PrivateMutexFolder mutexes_;
  // Recreated by init, so every test writes its session files into an empty folder.
  std::unique_ptr<QTemporaryDir> data_;
  std::unique_ptr<PipelineQueues> queues_;
  std::unique_ptr<DownloadSession> session_;
  std::unique_ptr<QueueListModel> list_;
};

void TestQueueCommands::init()
{
  list_.reset();
  session_.reset(); // releases the slot before the next test takes one
  data_ = std::make_unique<QTemporaryDir>();
  queues_ = std::make_unique<PipelineQueues>();
  session_ = std::make_unique<DownloadSession>(data_->path());
  // A session must hold a slot before it writes lines; the resume test relies on this one holding
  // slot 1.
  QVERIFY(session_->TakeSlot());
  list_ = std::make_unique<QueueListModel>();
}

void TestQueueCommands::queue(QueueId id, const QString &line, const QString &caption)
{
  QVERIFY(EnqueueLine(*queues_, session_.get(), id,
                      id == QueueId::Q1 ? SessionFileKind::SavedPicture : SessionFileKind::PageLine, line));
  list_->AddToListViewQueue(caption, line);
}

void TestQueueCommands::enqueueWritesTheFileFirst()
{
  queue(QueueId::Q2, pageLine(u"a"_qs), pageCaption(u"a"_qs));
  queue(QueueId::Q2, pageLine(u"c"_qs), pageCaption(u"c"_qs));
  // A listing's pages go right behind the head.
  QVERIFY(
      EnqueueLine(*queues_, session_.get(), QueueId::Q2, SessionFileKind::PageLine, pageLine(u"b"_qs), 1));
  // A position past the end appends: a,c → a,b,c after inserting at 1 → a,b,c,z after inserting at
  // 99.
  QVERIFY(
      EnqueueLine(*queues_, session_.get(), QueueId::Q2, SessionFileKind::PageLine, pageLine(u"z"_qs), 99));
  QCOMPARE(queues_->q2.ToList(),
           (QStringList{pageLine(u"a"_qs), pageLine(u"b"_qs), pageLine(u"c"_qs), pageLine(u"z"_qs)}));
  // One session file per queued line, four lines giving four files.
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 4);

  // Without a session the line is still queued.
  QVERIFY(!EnqueueLine(*queues_, nullptr, QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(u"p"_qs)));
  // EnqueueLine reports false without a session, yet the line still counts in q1.
  QCOMPARE(queues_->q1.Count(), 1);

  // A worker waiting for lines wakes up when one is queued.
  const QueueFlags::Ticket before = queues_->flags.ticket();
  // Only the ticket change matters here; a worker that took the earlier ticket is woken by it.
  EnqueueLine(*queues_, session_.get(), QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(u"q"_qs));
  QVERIFY(queues_->flags.ticket() != before);
}

// q1 holds a cat picture line, q2 a dog page line and queue_temp the bare cat page address, so
// each row names the queues that should report a match.
void TestQueueCommands::membership_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("inQ1");
  QTest::addColumn<bool>("inQ2");
  QTest::addColumn<bool>("inTemp");
  QTest::newRow("picture page") << u"photos/u/cat/"_qs << true << false << true;
  QTest::newRow("listing page") << u"photos/u/dog/"_qs << false << true << false;
  QTest::newRow("case matters") << u"PHOTOS/U/CAT/"_qs << false << false << false;
  QTest::newRow("empty text") << QString() << false << false << false;
}

// All three queues are filled the same way for every row; only the searched text changes.
void TestQueueCommands::membership()
{
  QFETCH(QString, text);
  queues_->q1.Add(pictureLine(u"cat"_qs));
  queues_->q2.Add(pageLine(u"dog"_qs));
  queues_->queue_temp.Add(u"http://site.example/photos/u/cat/"_qs);
  QTEST(queues_->Q1Contains(text), "inQ1");
  QTEST(queues_->Q2Contains(text), "inQ2");
  QTEST(queues_->QueueTempContains(text), "inTemp");
}

void TestQueueCommands::headAndRemoveLine()
{
  // HeadLine gives an empty optional on an empty queue rather than an empty string.
  QVERIFY(!HeadLine(queues_->q1));
  queues_->q1.AddStrings({u"a"_qs, u"b"_qs, u"a"_qs});
  QCOMPARE(*HeadLine(queues_->q1), u"a"_qs);
  // Only the first matching entry goes: {a,b,a} becomes {b,a}.
  QVERIFY(RemoveLine(queues_->q1, u"a"_qs));
  QCOMPARE(queues_->q1.ToList(), (QStringList{u"b"_qs, u"a"_qs}));
  // Taken meanwhile by a delete: nothing else goes.
  QVERIFY(!RemoveLine(queues_->q1, u"c"_qs));
  // A line already removed, for instance by a delete, makes RemoveLine return false and leaves the
  // queue unchanged.
  QCOMPARE(queues_->q1.Count(), 2);
}

void TestQueueCommands::deleteBySubstring()
{
  queue(QueueId::Q1, pictureLine(u"cat1"_qs), pictureAddress(u"cat1"_qs));
  queue(QueueId::Q1, pictureLine(u"dog1"_qs), pictureAddress(u"dog1"_qs));
  queue(QueueId::Q1, pictureLine(u"cat2"_qs), pictureAddress(u"cat2"_qs));
  queue(QueueId::Q2, pageLine(u"cat3"_qs), pageCaption(u"cat3"_qs));
  queue(QueueId::Q2, pageLine(u"dog2"_qs), pageCaption(u"dog2"_qs));
  // The cat1 row is in work, yet a delete still marks it canceled, unlike CancelQueues below.
  list_->setRowStatus(list_->FindQueueRow(pictureAddress(u"cat1"_qs)), kStatusWorking);

  // "cat" matches cat1 and cat2 in q1 and cat3 in q2, so the count spans both queues: 3.
  QCOMPARE(DeleteFromQueues(*queues_, session_.get(), *list_, u"cat"_qs), 3);
  QCOMPARE(queues_->q1.ToList(), QStringList{pictureLine(u"dog1"_qs)});
  QCOMPARE(queues_->q2.ToList(), QStringList{pageLine(u"dog2"_qs)});
  for (const QString &caption :
       {pictureAddress(u"cat1"_qs), pictureAddress(u"cat2"_qs), pageCaption(u"cat3"_qs)})
    QCOMPARE(statusOf(*list_, caption), kStatusCanceled);
  // Rows whose lines survive keep their empty (waiting) status.
  QCOMPARE(statusOf(*list_, pictureAddress(u"dog1"_qs)), QString());
  // Exactly the deleted lines' files went.
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 1);
  QVERIFY(session_->HasSessionFile(QueueId::Q1, pictureLine(u"dog1"_qs)));
  QVERIFY(session_->HasSessionFile(QueueId::Q2, pageLine(u"dog2"_qs)));
  // Case-sensitive.
  QCOMPARE(DeleteFromQueues(*queues_, session_.get(), *list_, u"DOG"_qs), 0);
}

// An empty substring is expected to match no line: counts and files stay at 2.
void TestQueueCommands::deleteWithEmptySubstringDeletesNothing()
{
  queue(QueueId::Q1, pictureLine(u"a"_qs), pictureAddress(u"a"_qs));
  queue(QueueId::Q2, pageLine(u"b"_qs), pageCaption(u"b"_qs));
  QCOMPARE(DeleteFromQueues(*queues_, session_.get(), *list_, QString()), 0);
  QCOMPARE(queues_->q1.Count() + queues_->q2.Count(), 2);
  QCOMPARE(session_->ownFileCount(QueueId::Q1) + session_->ownFileCount(QueueId::Q2), 2);
}

void TestQueueCommands::cancel()
{
  queue(QueueId::Q1, pictureLine(u"a"_qs), pictureAddress(u"a"_qs));
  queue(QueueId::Q1, pictureLine(u"b"_qs), pictureAddress(u"b"_qs));
  queue(QueueId::Q2, pageLine(u"c"_qs), pageCaption(u"c"_qs));
  list_->setRowStatus(list_->FindQueueRow(pictureAddress(u"a"_qs)), kStatusWorking);
  // The question is built from the two counts: 2 images, and pages suffixed as "(+1 pending
  // pages)".
  QCOMPARE(CancelQuestion(queues_->q1.Count(), queues_->q2.Count()),
           u"Are you sure you want to stop downloading 2 images? (+1 pending pages)"_qs);

  // Raises both cancel flags, deletes every session file and marks waiting rows, but leaves the
  // queue entries to the workers.
  CancelQueues(*queues_, session_.get(), *list_);
  QVERIFY(queues_->flags.cancelQ1() && queues_->flags.cancelQ2());
  QCOMPARE(session_->ownFileCount(QueueId::Q1) + session_->ownFileCount(QueueId::Q2), 0);
  QVERIFY(ListFiles(session_->queueFolder(QueueId::Q1)).isEmpty());
  QVERIFY(ListFiles(session_->queueFolder(QueueId::Q2)).isEmpty());
  // The line in work keeps its status until its worker reports; waiting rows are canceled.
  QCOMPARE(statusOf(*list_, pictureAddress(u"a"_qs)), kStatusWorking);
  QCOMPARE(statusOf(*list_, pictureAddress(u"b"_qs)), kStatusCanceled);
  QCOMPARE(statusOf(*list_, pageCaption(u"c"_qs)), kStatusCanceled);
  // The queues themselves are the workers' to empty.
  QCOMPARE(queues_->q1.Count(), 2);
}

// "when" places the cancel, "mayQueue" is what MayQueueSince should answer, and "kept" says
// whether the new line's file, queue entry and empty row status survive.
void TestQueueCommands::workerLineAgainstCancel_data()
{
  QTest::addColumn<QString>("when");
  QTest::addColumn<bool>("mayQueue");
  QTest::addColumn<bool>("kept");
  // Where the user's cancel (on the window's thread) falls against a worker queueing one line.
  QTest::newRow("no cancel") << u"none"_qs << true << true;
  QTest::newRow("cancel once the line is whole") << u"after"_qs << true << false;
  QTest::newRow("cancel between the file and the row") << u"between"_qs << true << false;
  QTest::newRow("cancel between the worker's note and its look") << u"beforeLook"_qs << false << false;
  QTest::newRow("cancel still deleting, flags lowered") << u"running"_qs << false << false;
  QTest::newRow("cancel over before the worker began") << u"over"_qs << true << true;
}

void TestQueueCommands::workerLineAgainstCancel()
{
  QFETCH(QString, when);
  QFETCH(bool, mayQueue);
  QFETCH(bool, kept);
  // Records the status calls WithdrawIfCanceled makes, so they can be replayed on the list below.
  testing::RecordingPipelineHost host;
  QueueFlags &flags = queues_->flags;
  // The workers empty their queues and lower their flags at their next round.
  auto workersRound = [&] {
    // Only q2 is cleared because every line in this test is a page line.
    queues_->q2.Clear();
    flags.setCancelQ1(false);
    flags.setCancelQ2(false);
  };
  queue(QueueId::Q2, pageLine(u"waiting"_qs), pageCaption(u"waiting"_qs));
  // The cancel finishes and its flags are lowered before the epoch is read, so it must not stop
  // the new line.
  if (when == u"over") {
    CancelQueues(*queues_, session_.get(), *list_);
    workersRound();
  }
  // MayQueueSince and WithdrawIfCanceled both compare against this snapshot, so a cancel raised
  // after it counts against the line.
  const QueueFlags::CancelEpoch since = flags.cancelEpoch();
  if (when == u"beforeLook")
    CancelQueues(*queues_, session_.get(), *list_);
  // BeginCancel raises the flags and workersRound lowers them again, but the span stays open until
  // EndCancel, and MayQueueSince still refuses.
  if (when == u"running") {
    flags.BeginCancel();
    workersRound();
  }
  QCOMPARE(MayQueueSince(flags, QueueId::Q2, since), mayQueue);
  if (when == u"running")
    flags.EndCancel();
  // A refused line writes no file; "running" leaves 1 because BeginCancel alone did not delete the
  // waiting line's file, whereas CancelQueues did for "beforeLook".
  if (!mayQueue) {
    // Refused: nothing of the line is ever written.
    QCOMPARE(session_->ownFileCount(QueueId::Q2), when == u"running" ? 1 : 0);
    return;
  }

  const QString line = pageLine(u"new"_qs);
  const QString caption = pageCaption(u"new"_qs);
  // Inserted at 1, right behind the waiting head, as a listing's pages are.
  EnqueueLine(*queues_, session_.get(), QueueId::Q2, SessionFileKind::PageLine, line, 1);
  // The file exists but the row does not, so this cancel deletes the file yet cannot mark the row.
  if (when == u"between")
    CancelQueues(*queues_, session_.get(), *list_); // the row is not there yet
  list_->AddToListViewQueue(caption, line);
  host.AddToListViewQueue(caption, line);
  // Only "between" is withdrawn: in "after" the cancel comes later and does the work itself, and
  // in "none" and "over" no cancel follows the snapshot.
  const bool withdrawn =
      WithdrawIfCanceled(*queues_, session_.get(), host, QueueId::Q2, line, caption, since);
  QCOMPARE(withdrawn, when == u"between");
  if (withdrawn)
    QVERIFY(!queues_->q2.ToList().contains(line));
  // The status the host recorded is applied to the list model, which is how the new row becomes
  // canceled.
  if (withdrawn)
    list_->SetListViewQueueStatus(caption,
                                  host.lastStatus(caption)); // the host's call, as the window applies it
  if (when == u"after")
    CancelQueues(*queues_, session_.get(), *list_);

  QCOMPARE(session_->HasSessionFile(QueueId::Q2, line), kept);
  QCOMPARE(statusOf(*list_, caption), kept ? QString() : kStatusCanceled);
  // Canceled lines leave the queue only at the workers' next round, so q2 is emptied before the
  // final check.
  if (!kept)
    workersRound();
  QCOMPARE(queues_->q2.ToList().contains(line), kept);
}

void TestQueueCommands::requeue()
{
  // A page that failed (its line left q2, its file stays), a picture canceled (line and file gone) and
  // one that is done.
  queue(QueueId::Q2, pageLine(u"p"_qs), pageCaption(u"p"_qs));
  queue(QueueId::Q1, pictureLine(u"c"_qs), pictureAddress(u"c"_qs));
  queue(QueueId::Q1, pictureLine(u"d"_qs), pictureAddress(u"d"_qs));
  // Clearing q2 without touching files stands for a page that failed: its line left the queue and
  // its file stays.
  queues_->q2.Clear();
  list_->SetListViewQueueStatus(pageCaption(u"p"_qs), kStatusFailed);
  // Deleting "/c.jpg" cancels picture c, removing its line and its file.
  DeleteFromQueues(*queues_, session_.get(), *list_, u"/c.jpg"_qs);
  list_->setRowStatus(list_->FindQueueRow(pictureAddress(u"d"_qs)), kStatusAlreadyExists);
  // Only d's file is left in Q1.
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);

  // An empty notice list means the requeue went through; the failed page and the canceled picture
  // go back, while the already-existing d does not.
  QVERIFY(ReQueueFailed(*queues_, session_.get(), *list_).isEmpty());
  QCOMPARE(queues_->q2.ToList(), QStringList{pageLine(u"p"_qs)});
  QCOMPARE(queues_->q1.ToList(), (QStringList{pictureLine(u"d"_qs), pictureLine(u"c"_qs)}));
  // Old rows "requeued", new waiting rows on top, oldest re-queued first (so it sits lower).
  QCOMPARE(list_->row(0).caption, pictureAddress(u"c"_qs));
  QCOMPARE(list_->row(0).status, QString());
  QCOMPARE(list_->row(1).caption, pageCaption(u"p"_qs));
  QCOMPARE(list_->row(1).details, pageLine(u"p"_qs));
  // The bottom row, an original one, now reads requeued.
  QCOMPARE(list_->rows().last().status, kStatusRequeued);
  // Each re-queued line has one file: the page kept its own, the canceled picture got a new one.
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 1);
  // Q1 has two files: d's own and a new one written for c, whose file the delete had removed.
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 2);
  QVERIFY(session_->HasSessionFile(QueueId::Q1, pictureLine(u"c"_qs)));
  // Nothing failed any more: a second re-queue does nothing.
  QVERIFY(ReQueueFailed(*queues_, session_.get(), *list_).isEmpty());
  QCOMPARE(queues_->q1.Count(), 2);
}

// A raised Q2 cancel flag alone refuses the requeue of a failed Q1 row: the canceling notice comes
// back and the status, queue and file count stay as they were.
void TestQueueCommands::requeueRefusedWhileCanceling()
{
  queue(QueueId::Q1, pictureLine(u"a"_qs), pictureAddress(u"a"_qs));
  list_->setRowStatus(0, kStatusFailed);
  queues_->flags.setCancelQ2(true);
  QCOMPARE(ReQueueFailed(*queues_, session_.get(), *list_), QStringList{kQueueCancelingNotice});
  QCOMPARE(list_->row(0).status, kStatusFailed);
  QCOMPARE(queues_->q1.Count(), 1);
}

void TestQueueCommands::resumeQueuesWithRows()
{
  {
    // Lines written by a session that never resumed them; the scope ends before the session below
    // looks at the same folder.
    DownloadSession crashed(data_->path() + u"/other"_qs);
    QVERIFY(crashed.TakeSlot()); // slot 2: the fixture holds slot 1
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, pictureLine(u"a"_qs)));
    // An address without a scheme, which resuming is expected to report.
    QVERIFY(crashed.WriteLine(QueueId::Q1, SessionFileKind::SavedPicture, u"farm-without-scheme|d|x|p|"_qs));
    QVERIFY(crashed.WriteLine(QueueId::Q2, SessionFileKind::PageLine, pageLine(u"b"_qs)));
  }
  DownloadSession s(data_->path() + u"/other"_qs);
  QVERIFY(s.TakeSlot());
  QVERIFY(s.FindIncompleteSession());
  // Refills both queues and the list from the found files and returns one notice per line it
  // cannot read; that line still goes into q1.
  const QStringList notices = ResumeIncompleteSession(*queues_, s, *list_);
  QCOMPARE(notices, QStringList{kCouldNotReadUrlFromQueue + u"farm-without-scheme|d|x|p|"_qs});
  QCOMPARE(queues_->q1.ToList(), (QStringList{pictureLine(u"a"_qs), u"farm-without-scheme|d|x|p|"_qs}));
  QCOMPARE(queues_->q2.ToList(), QStringList{pageLine(u"b"_qs)});
  // Three rows, one per line, the unreadable one included.
  QCOMPARE(list_->count(), 3);
  QCOMPARE(list_->row(0).caption, pageCaption(u"b"_qs));
  QCOMPARE(list_->row(2).caption, pictureAddress(u"a"_qs));
  // The resumed file for line a now belongs to s and is removed by its page address.
  QVERIFY(s.RemoveSessionFile(QueueId::Q1, u"http://site.example/photos/u/a/"_qs));
}

void TestQueueCommands::queueLogs()
{
  // Page lines are logged to queue2.log and picture lines to queue1.log under the given folder.
  const QueueLogs logs(data_->path());
  QVERIFY(logs.PageQueued(u"http://site.example/photos/u/1/"_qs));
  QVERIFY(logs.PictureQueued(pictureLine(u"x"_qs)));
  const QString q2 = ReadTextFile(data_->path() + u"/queue2.log"_qs);
  const QString q1 = ReadTextFile(data_->path() + u"/queue1.log"_qs);
  // Anchored at both ends, so queue2.log holds a single entry: a date and time, a colon and the
  // page address.
  QVERIFY2(
      QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: http://site.example/photos/u/1/$"_qs)
          .match(q2)
          .hasMatch(),
      qPrintable(q2));
  QVERIFY(q1.endsWith(u": "_qs + pictureLine(u"x"_qs)));
}

void TestQueueCommands::concurrentQueueingAndFinishing()
{
  // Savers queue picture lines while the download worker takes the head and finishes it, as in a run.
  constexpr int kProducers = 3, kPerProducer = 100;
  // Three producers queue 100 lines each, 300 in all.
  std::atomic<int> produced = 0;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        EnqueueLine(*queues_, session_.get(), QueueId::Q1, SessionFileKind::SavedPicture,
                    pictureLine(u"p%1_%2"_qs.arg(p).arg(i)));
        ++produced;
      }
    });
  int finished = 0, lost = 0;
  std::thread consumer([&] {
    while (finished < kProducers * kPerProducer) {
      // The ticket is taken before looking at the head, so a line queued between the look and Idle
      // still ends the wait.
      const QueueFlags::Ticket ticket = queues_->flags.ticket();
      const std::optional<QString> head = HeadLine(queues_->q1);
      if (!head) {
        // A bounded wait, so a missed wake-up shows as a slow test rather than a hang.
        queues_->flags.Idle(std::chrono::seconds(20), ticket);
        continue;
      }
      // With one consumer the head it read is still there, so lost must stay 0.
      if (!RemoveLine(queues_->q1, *head))
        ++lost;
      // The session file is keyed by the page address parsed from the line, the fourth field.
      session_->RemoveSessionFile(QueueId::Q1, ParsePictureLine(*head).line->pageUrl);
      ++finished;
    }
  });
  for (auto &t : producers)
    t.join();
  consumer.join();
  // Every line queued was finished, with no queue entry or file left behind.
  QCOMPARE(finished, kProducers * kPerProducer);
  QCOMPARE(lost, 0);
  QCOMPARE(queues_->q1.Count(), 0);
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 0);
  QVERIFY(ListFiles(session_->queueFolder(QueueId::Q1)).isEmpty());
}

QTEST_GUILESS_MAIN(TestQueueCommands)
#include "test_queue_commands.moc"
