// The list view's row helpers: insertion order, ranges, whole-row exchange, the settings round trip,
// and a view of a foreign model that the helpers read but never edit.

#include "widgets/list_view_ex.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace pictavo;

namespace {

// Collects every row's caption in row order, so a whole list can be checked with a single
// QCOMPARE.
QStringList captions(const TListViewEx &lv)
{
  QStringList out;
  for (int r = 0; r < lv.Count(); ++r)
    out.append(lv.Caption(r));
  return out;
}

// Adds one row per caption with two sub-items: the caption plus "-comment", and a fixed timestamp.
// Every row added this way therefore has a sub-item count of 2.
void fill(TListViewEx &lv, const QStringList &rows)
{
  for (const QString &c : rows)
    lv.AddItem(c, {c + QStringLiteral("-comment"), QStringLiteral("2026-01-01 10:00:00")});
}

} // namespace

class TestListViewEx : public QObject {
  Q_OBJECT

private slots:
  // Each case adds "a", "b" and "c" in that order. With addToTop set, each new row goes above the
  // earlier ones, so the order comes out reversed.
  void addOrder_data()
  {
    QTest::addColumn<bool>("addToTop");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("at the end") << false << QStringList{"a", "b", "c"};
    QTest::newRow("at the top") << true << QStringList{"c", "b", "a"};
  }

  void addOrder()
  {
    QFETCH(bool, addToTop);
    QFETCH(QStringList, expected);
    TListViewEx lv;
    lv.setAddToTop(addToTop);
    fill(lv, {"a", "b", "c"});
    QCOMPARE(captions(lv), expected);
    // Sub-item index 0 is the first text after the caption, not the caption itself.
    QCOMPARE(lv.SubItem(0, 0), expected[0] + QStringLiteral("-comment"));
    QCOMPARE(lv.SubItemCount(0), 2);
    // Index 2 is past both sub-items, and the test expects an empty string rather than a failure.
    QCOMPARE(lv.SubItem(0, 2), QString());
  }

  // DeleteRange includes both ends: on a..d, 1..2 removes b and c. A negative first is clamped to
  // 0, so -5..1 removes a and b. A last past the end is clamped to the last row, so 3..99 removes
  // only d. When first is greater than last, nothing is removed.
  void deleteRange_data()
  {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("middle") << 1 << 2 << QStringList{"a", "d"};
    QTest::newRow("clamped") << -5 << 1 << QStringList{"c", "d"};
    QTest::newRow("past the end") << 3 << 99 << QStringList{"a", "b", "c"};
    QTest::newRow("empty range") << 2 << 1 << QStringList{"a", "b", "c", "d"};
  }

  void deleteRange()
  {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, expected);
    TListViewEx lv;
    fill(lv, {"a", "b", "c", "d"});
    lv.DeleteRange(first, last);
    QCOMPARE(captions(lv), expected);
  }

  void selection()
  {
    TListViewEx lv;
    fill(lv, {"a", "b", "c", "d"});
    // A fresh list has no selected row and reports -1.
    QCOMPARE(lv.SelectedRow(), -1);
    lv.SelectRow(2);
    QCOMPARE(lv.SelectedRow(), 2);
    // Extended selection must be on before several rows can be selected. SelectRange(1, 10) is
    // clamped to the last row, which gives rows 1 to 3.
    lv.setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv.SelectRange(1, 10);
    QCOMPARE(lv.SelectedRows(), (QList<int>{1, 2, 3}));
    lv.SelectNone();
    QVERIFY(lv.SelectedRows().isEmpty());
    QCOMPARE(lv.FindCaption(QStringLiteral("c")), 2);
    // The caption search is case-sensitive, so "C" does not find "c".
    QCOMPARE(lv.FindCaption(QStringLiteral("C")), -1);
  }

  // An exchange succeeds only when both rows exist and have the same number of sub-items. Rows a
  // and b have two sub-items and c has one, so 1 with 2 fails. 2 with 3 fails because there is no
  // row 3. A failed exchange leaves every row unchanged.
  void exchangeRows_data()
  {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("neighbours") << 0 << 1 << true << QStringList{"b", "a", "c"};
    QTest::newRow("out of range") << 2 << 3 << false << QStringList{"a", "b", "c"};
    QTest::newRow("different sub-item counts") << 1 << 2 << false << QStringList{"a", "b", "c"};
  }

  void exchangeRows()
  {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    TListViewEx lv;
    // Check boxes are shown so that each row's checked state is part of the row and has to move
    // with it.
    lv.setCheckBoxes(true);
    lv.AddItem(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("1")}, true);
    lv.AddItem(QStringLiteral("b"), {QStringLiteral("y"), QStringLiteral("2")}, false);
    lv.AddItem(QStringLiteral("c"), {QStringLiteral("z")}, false);
    // All rows are saved before the exchange so each moved row can be compared with its old
    // contents.
    const QList<ListViewRow> before = lv.Rows();
    QCOMPARE(lv.ExchangeRows(a, b), ok);
    QCOMPARE(captions(lv), expected);
    if (ok) {
      // Everything of a row travels with it.
      QCOMPARE(lv.Row(a), before[b]);
      QCOMPARE(lv.Row(b), before[a]);
    } else {
      QCOMPARE(lv.Rows(), before);
    }
  }

  void rowsRoundTrip()
  {
    // The rows differ in check state and in sub-item count, one with an empty list, so the test
    // shows that Rows gives back exactly what SetRows was given.
    const QList<ListViewRow> rows{
        {QStringLiteral("http://x/1"), true, {QStringLiteral("one"), QStringLiteral("2026-01-01 10:00:00")}},
        {QStringLiteral("http://x/2"), false, {}},
        {QStringLiteral("http://x/3"), false, {QStringLiteral("three")}},
    };
    TListViewEx lv;
    QSignalSpy changed(&lv, &TListViewEx::rowsChanged);
    lv.SetRows(rows);
    QCOMPARE(lv.Rows(), rows);
    // Replacing all rows through SetRows emits rowsChanged once, not once per row.
    QCOMPARE(changed.count(), 1);
    // Showing check boxes keeps each row's state.
    lv.setCheckBoxes(true);
    QCOMPARE(lv.Rows(), rows);
    QVERIFY(lv.SetChecked(1, true));
    QVERIFY(lv.Checked(1));
    // Setting sub-item 1 on a row that has none fills the missing sub-item 0 with an empty string.
    QVERIFY(lv.SetSubItem(1, 1, QStringLiteral("late")));
    QCOMPARE(lv.Row(1).subItems, (QStringList{QString(), QStringLiteral("late")}));
    lv.Clear();
    QCOMPARE(lv.Count(), 0);
  }

  void foreignModelIsReadOnly()
  {
    // The view reads column 0 of this three-column model as the caption, and columns 1 and 2 as
    // sub-items 0 and 1.
    QStandardItemModel model(0, 3);
    model.appendRow({new QStandardItem(QStringLiteral("Q2: http://p")), new QStandardItem(QStringLiteral("done")),
                     new QStandardItem(QStringLiteral("line"))});
    TListViewEx lv;
    lv.setModel(&model);
    QVERIFY(!lv.ownsModel());
    QCOMPARE(lv.Count(), 1);
    QCOMPARE(lv.Caption(0), QStringLiteral("Q2: http://p"));
    QCOMPARE(lv.SubItem(0, 0), QStringLiteral("done"));
    QCOMPARE(lv.SubItem(0, 1), QStringLiteral("line"));
    // For a model the view does not own, AddItem returns -1 and DeleteRow returns false, and the
    // model keeps its one row.
    QCOMPARE(lv.AddItem(QStringLiteral("x")), -1);
    QVERIFY(!lv.DeleteRow(0));
    QCOMPARE(model.rowCount(), 1);
  }
};

QTEST_MAIN(TestListViewEx)
#include "test_list_view_ex.moc"
