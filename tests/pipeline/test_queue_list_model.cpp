/*
 * Unit tests for the queue list model: each slot builds a fresh QueueListModel, fills it through
 * the helpers below, and checks rows, statuses and model signals. fill adds each row with
 * AddToListViewQueue, which puts it at index 0, then sets that row's status, so the newest row is
 * always at index 0. rowsOf reads from the last index back to 0, so expected lists are written
 * oldest first in the same caption:status form that fill takes. Each data-driven slot pairs with
 * its _data function through column names in QFETCH and QTEST, which must match exactly.
 */
#include "pipeline/queue_list_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pictavo;

namespace {

// Rows given bottom (oldest) first as "caption:status" (split at the last colon); an empty status is
// written "caption:".
void fill(QueueListModel &model, const QStringList &oldestFirst)
{
  for (const QString &item : oldestFirst) {
    const qsizetype colon = item.lastIndexOf(u':');
    const QString caption = item.left(colon);
    // Details are the caption plus "|line", so cancelAndRequeueMarks can expect "a|line" for row
    // a.
    model.AddToListViewQueue(caption, caption + u"|line"_qs);
    // Index 0 is the row just added, because AddToListViewQueue inserts on top.
    model.setRowStatus(0, item.mid(colon + 1));
  }
}

// The rows as "caption:status", oldest first: the same form as fill.
QStringList rowsOf(const QueueListModel &model)
{
  QStringList out;
  for (int i = model.count() - 1; i >= 0; --i)
    out.append(model.row(i).caption + u':' + model.row(i).status);
  return out;
}

} // namespace

class TestQueueListModel : public QObject {
  Q_OBJECT
private slots:
  void statusClasses();
  void newRowsGoOnTop();
  void rowLimit_data();
  void rowLimit();
  void cleanupQueueList_data();
  void cleanupQueueList();
  void cleanupFailedRows();
  void doneSweepsFinishedRows_data();
  void doneSweepsFinishedRows();
  void findQueueRow();
  void rowNoteStaysUntilTheStatusChanges();
  void cancelAndRequeueMarks();
  void rowAddressAndCopy_data();
  void rowAddressAndCopy();
  void cleanupNotifiesPerRun();
};

void TestQueueListModel::statusClasses()
{
  // Finished and failed must not overlap: cleanupQueueList removes the finished class and
  // cleanupFailedRows the failed one.
  for (const QString &s : {kStatusDone, kStatusRequeued, kStatusAlreadyExists}) {
    QVERIFY(IsFinishedStatus(s));
    QVERIFY(!IsFailedStatus(s));
  }
  for (const QString &s : {kStatusFailed, kStatusCanceled}) {
    QVERIFY(IsFailedStatus(s));
    QVERIFY(!IsFinishedStatus(s));
  }
  for (const QString &s : {kStatusWaiting, kStatusWorking}) {
    QVERIFY(!IsFinishedStatus(s));
    QVERIFY(!IsFailedStatus(s));
  }
}

void TestQueueListModel::newRowsGoOnTop()
{
  QueueListModel model;
  model.AddToListViewQueue(u"http://a"_qs, u"http://a|1|x|p|"_qs);
  model.AddToListViewQueue(u"Q2: http://b"_qs, u"http://b|id:1|0||"_qs);
  QCOMPARE(model.count(), 2);
  QCOMPARE(model.row(0).caption, u"Q2: http://b"_qs);
  // A new row starts with an empty status, which the cleanup tests treat as neither finished nor
  // failed.
  QCOMPARE(model.row(0).status, QString());
  QCOMPARE(model.row(1).details, u"http://a|1|x|p|"_qs);
  QCOMPARE(model.data(model.index(0, QueueListModel::DetailsColumn)).toString(), u"http://b|id:1|0||"_qs);
  // Section 1 is the status column.
  QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"status"_qs);
}

void TestQueueListModel::rowLimit_data()
{
  QTest::addColumn<QStringList>("oldestStatuses"); // statuses of the 200 rows already there, oldest first
  QTest::addColumn<int>("expectedCount");
  QTest::addColumn<QString>("oldestLeft");

  // With all 200 rows done, the new row pushes out r0, the oldest finished row, so the count stays
  // 200 and r1 is now at the bottom.
  QStringList allDone(200, u"done"_qs);
  QTest::newRow("finished rows make room") << allDone << 200 << u"r1"_qs;
  QStringList noneFinished(200, u"failed"_qs);
  QTest::newRow("nothing finished: list grows") << noneFinished << 201 << u"r0"_qs;
  // Empty statuses are unfinished, so only r150 can make room and r0 stays at the bottom.
  QStringList oneFinishedHigh(200, QString());
  oneFinishedHigh[150] = u"already exists"_qs;
  QTest::newRow("the finished row further up goes") << oneFinishedHigh << 200 << u"r0"_qs;
  QStringList twoDone(200, QString());
  // One insert removes only one row, and it is the older of the two, r0.
  twoDone[0] = twoDone[1] = u"requeued"_qs;
  QTest::newRow("only one of two finished goes") << twoDone << 200 << u"r1"_qs;
}

void TestQueueListModel::rowLimit()
{
  QFETCH(QStringList, oldestStatuses);
  QueueListModel model;
  QStringList items;
  for (int i = 0; i < oldestStatuses.size(); ++i)
    items.append(u"r%1:"_qs.arg(i) + oldestStatuses[i]);
  fill(model, items);
  // At exactly 200 rows the limit has not yet acted; the next add is the one under test.
  QCOMPARE(model.count(), 200);
  model.AddToListViewQueue(u"new"_qs, u"new|line"_qs);
  QTEST(model.count(), "expectedCount");
  QTEST(model.row(model.count() - 1).caption, "oldestLeft");
  QCOMPARE(model.row(0).caption, u"new"_qs);
}

void TestQueueListModel::cleanupQueueList_data()
{
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<int>("limit");
  QTest::addColumn<QStringList>("expected");

  const QStringList mixed{u"a:done"_qs,     u"b:failed"_qs,    u"c:already exists"_qs, u"d:"_qs,
                          u"e:requeued"_qs, u"f:<working>"_qs, u"g:canceled"_qs};
  // With limit 0 every finished row goes (a, c, e); failed, canceled, working and empty-status
  // rows stay.
  QTest::newRow("limit 0 takes all finished")
      << mixed << 0 << QStringList{u"b:failed"_qs, u"d:"_qs, u"f:<working>"_qs, u"g:canceled"_qs};
  // Seven rows against limit 6: one row must go, and it is a, the oldest finished row, not c or e.
  QTest::newRow("limit stops at the oldest first")
      << mixed << 6 << QStringList{u"b:failed"_qs,   u"c:already exists"_qs, u"d:"_qs,
                                   u"e:requeued"_qs, u"f:<working>"_qs,      u"g:canceled"_qs};
  QTest::newRow("limit reached already") << mixed << 7 << mixed;
  QTest::newRow("empty list") << QStringList() << 0 << QStringList();
}

void TestQueueListModel::cleanupQueueList()
{
  QFETCH(QStringList, rows);
  QFETCH(int, limit);
  QueueListModel model;
  fill(model, rows);
  model.CleanupQueueList(limit);
  QTEST(rowsOf(model), "expected");
}

void TestQueueListModel::cleanupFailedRows()
{
  QueueListModel model;
  fill(model, {u"a:failed"_qs, u"b:done"_qs, u"c:canceled"_qs, u"d:"_qs, u"e:failed"_qs});
  // Canceled rows count as failed here too; done and empty-status rows survive.
  model.CleanupFailedRows();
  QCOMPARE(rowsOf(model), (QStringList{u"b:done"_qs, u"d:"_qs}));
}

void TestQueueListModel::doneSweepsFinishedRows_data()
{
  QTest::addColumn<bool>("debug");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QStringList>("expected");
  const QStringList keep{u"a:requeued"_qs, u"b:failed"_qs, u"c:already exists"_qs, u"d:done"_qs};
  // Setting x to done sweeps every finished row, x included, leaving only b.
  QTest::newRow("done sweeps") << false << u"done"_qs << QStringList{u"b:failed"_qs};
  // In debug mode a done status sweeps nothing.
  QTest::newRow("debug keeps") << true << u"done"_qs << (keep + QStringList{u"x:done"_qs});
  // already exists is a finished status but does not start the sweep.
  QTest::newRow("other status keeps")
      << false << u"already exists"_qs << (keep + QStringList{u"x:already exists"_qs});
}

void TestQueueListModel::doneSweepsFinishedRows()
{
  QFETCH(bool, debug);
  QFETCH(QString, status);
  QueueListModel model;
  model.setDebugMode(debug);
  fill(model, {u"a:requeued"_qs, u"b:failed"_qs, u"c:already exists"_qs, u"d:done"_qs, u"x:<working>"_qs});
  model.SetListViewQueueStatus(u"x"_qs, status);
  QTEST(rowsOf(model), "expected");
}

void TestQueueListModel::findQueueRow()
{
  QStringList notes;
  // The constructor callback receives the model's notes, collected here to check the not-found
  // messages.
  QueueListModel model([&](const QString &m) { notes.append(m); });
  fill(model, {u"http://same:"_qs, u"http://other:"_qs, u"http://same:"_qs});
  // Two rows with one caption: the upper (newer) one is found and updated.
  QCOMPARE(model.FindQueueRow(u"http://same"_qs), 0);
  model.SetListViewQueueStatus(u"http://same"_qs, u"<working>"_qs);
  QCOMPARE(rowsOf(model),
           (QStringList{u"http://same:"_qs, u"http://other:"_qs, u"http://same:<working>"_qs}));
  // A lookup that succeeds leaves no note.
  QVERIFY(notes.isEmpty());

  // Captions match whole and case-sensitively; a missing row changes nothing and leaves a note.
  QCOMPARE(model.FindQueueRow(u"http://SAME"_qs), -1);
  model.SetListViewQueueStatus(u"http://sam"_qs, u"done"_qs);
  QCOMPARE(notes, (QStringList{u"Item not found in queue: http://SAME"_qs,
                               u"Item not found in queue: http://sam"_qs}));
  QCOMPARE(model.count(), 3);
}

void TestQueueListModel::rowNoteStaysUntilTheStatusChanges()
{
  QueueListModel model;
  fill(model, {u"http://a:failed"_qs});
  // This index is reused after the status changes below, which update the row in place.
  const QModelIndex status = model.index(0, QueueListModel::StatusColumn);
  model.SetRowNote(u"http://a"_qs, u"cannot reach the photo site: x"_qs);
  // Shown beside the status, which itself stays what the worker set: the list's rules still see "failed".
  QCOMPARE(status.data().toString(), u"failed: cannot reach the photo site: x"_qs);
  QCOMPARE(status.data(Qt::ToolTipRole).toString(), u"cannot reach the photo site: x"_qs);
  QCOMPARE(model.row(0).status, kStatusFailed);
  // The clipboard text carries the displayed status with its note.
  QVERIFY(model.RowClipboardText(0).contains(u"failed: cannot reach"_qs));
  // The same status again keeps the note; the next try's status clears it.
  model.SetListViewQueueStatus(u"http://a"_qs, kStatusFailed);
  QVERIFY(!model.row(0).note.isEmpty());
  model.SetListViewQueueStatus(u"http://a"_qs, kStatusWorking);
  QCOMPARE(status.data().toString(), kStatusWorking);
  // Once the note is cleared the tooltip role returns an invalid QVariant.
  QVERIFY(!status.data(Qt::ToolTipRole).isValid());
}

void TestQueueListModel::cancelAndRequeueMarks()
{
  QueueListModel model;
  fill(model, {u"a:failed"_qs, u"b:"_qs, u"c:<working>"_qs, u"d:canceled"_qs, u"e:"_qs, u"f:done"_qs});
  // Only rows with an empty status (b, e) become canceled; working, failed, canceled and done rows
  // keep their status.
  model.CancelWaitingRows();
  QCOMPARE(rowsOf(model), (QStringList{u"a:failed"_qs, u"b:canceled"_qs, u"c:<working>"_qs, u"d:canceled"_qs,
                                       u"e:canceled"_qs, u"f:done"_qs}));
  // The taken rows keep the status they had before the requeue, oldest first, with their details;
  // in the model the same rows turn requeued while c and f stay as they were.
  const QList<QueueRow> taken = model.TakeFailedRowsForRequeue();
  QStringList captions;
  for (const QueueRow &r : taken)
    captions.append(r.caption + u':' + r.status);
  QCOMPARE(captions, (QStringList{u"a:failed"_qs, u"b:canceled"_qs, u"d:canceled"_qs, u"e:canceled"_qs}));
  QCOMPARE(taken.first().details, u"a|line"_qs);
  QCOMPARE(rowsOf(model), (QStringList{u"a:requeued"_qs, u"b:requeued"_qs, u"c:<working>"_qs,
                                       u"d:requeued"_qs, u"e:requeued"_qs, u"f:done"_qs}));
}

void TestQueueListModel::rowAddressAndCopy_data()
{
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("address");
  QTest::newRow("picture") << u"http://farm/1.jpg"_qs << u"http://farm/1.jpg"_qs;
  QTest::newRow("page") << u"Q2: http://site/photos/u/1/"_qs << u"http://site/photos/u/1/"_qs;
  // A caption with no "http" gives an empty address.
  QTest::newRow("no http") << u"Q2: ftp-less text"_qs << QString();
}

void TestQueueListModel::rowAddressAndCopy()
{
  QFETCH(QString, caption);
  QueueListModel model;
  model.AddToListViewQueue(caption, u"the|line"_qs);
  model.setRowStatus(0, u"failed"_qs);
  QTEST(model.RowAddress(0), "address");
  // The clipboard text is caption, status and details on three lines.
  QCOMPARE(model.RowClipboardText(0), caption + u"\nfailed\nthe|line"_qs);
  // A row index past the end gives an empty address.
  QCOMPARE(model.RowAddress(5), QString());
}

void TestQueueListModel::cleanupNotifiesPerRun()
{
  QueueListModel model;
  fill(model, {u"a:done"_qs, u"b:done"_qs, u"c:"_qs, u"d:done"_qs, u"e:done"_qs, u"f:done"_qs, u"g:"_qs});
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.CleanupQueueList(0);
  // Two runs of neighbours (d-f and a-b): two notifications, not five.
  QCOMPARE(removed.count(), 2);
  QCOMPARE(rowsOf(model), (QStringList{u"c:"_qs, u"g:"_qs}));
  // After the cleanup g is at index 0 and c at index 1, so the single dataChanged must point at
  // row 1.
  model.SetListViewQueueStatus(u"c"_qs, u"<working>"_qs);
  QCOMPARE(changed.count(), 1);
  // Argument 0 of dataChanged is the top-left index of the changed range.
  QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
}

// Runs the tests under a QCoreApplication, as no widgets are needed.
QTEST_GUILESS_MAIN(TestQueueListModel)
#include "test_queue_list_model.moc"
