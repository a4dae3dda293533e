// Control helpers: centring, list row moves, quiet checks and content height.

#include "support/control_helpers.h"
#include "support/user_messages.h"
#include "widgets/list_view_ex.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace pictavo;

// Tests the widget helpers for centring, list row exchange, quiet check changes, selected list
// text and content height, each on bare Qt widgets created inside the test. Errors that the
// helpers report are captured by installing a message handler for the duration of one call and
// then resetting it with an empty handler.
class TestControlHelpers : public QObject {
  Q_OBJECT

private slots:
  // Expected x is (parent width - control width) / 2 + hOffset, and y is (parent height - control
  // height) / 2 + vOffset, with integer division: 801 gives 601 / 2 = 300, offsets give 315 and
  // 230, and a larger control gives (100 - 300) / 2 = -100.
  void centerControl_data()
  {
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<int>("vOffset");
    QTest::addColumn<int>("hOffset");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("plain") << QSize(800, 600) << QSize(200, 100) << 0 << 0 << QPoint(300, 250);
    QTest::newRow("odd sizes truncate") << QSize(801, 601) << QSize(200, 100) << 0 << 0 << QPoint(300, 250);
    QTest::newRow("offsets") << QSize(800, 600) << QSize(200, 100) << -20 << 15 << QPoint(315, 230);
    QTest::newRow("larger than parent") << QSize(100, 100) << QSize(300, 200) << 0 << 0 << QPoint(-100, -50);
  }

  void centerControl()
  {
    QFETCH(QSize, parent);
    QFETCH(QSize, control);
    QFETCH(int, vOffset);
    QFETCH(int, hOffset);
    QFETCH(QPoint, expected);
    QWidget p;
    p.resize(parent);
    QWidget c(&p);
    c.resize(control);
    CenterPanel(&c, vOffset, hOffset);
    QCOMPARE(c.pos(), expected);

    // Moves the control back first, so the second check cannot pass on the position left by
    // CenterPanel.
    c.move(0, 0);
    ShowCentered(&c, vOffset, hOffset);
    QCOMPARE(c.pos(), expected);
    // The parent is never shown, so isVisible would stay false; isHidden checks that ShowCentered
    // did call show.
    QVERIFY(!c.isHidden());
  }

  void centerWithoutParentSays()
  {
    QStringList shown;
    SetMessageHandler([&](MessageKind, const QString &text) { shown.append(text); });
    QWidget lonely;
    lonely.move(7, 8);
    CenterControl(nullptr, &lonely);
    // An empty handler resets message handling after the call.
    SetMessageHandler({});
    QCOMPARE(shown, QStringList{QStringLiteral("No parent in CenterControl")});
    QCOMPARE(lonely.pos(), QPoint(7, 8));
  }

  void exchangeListRows_data()
  {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("errors");
    const QStringList same{"a", "b", "c", "d"};
    QTest::newRow("first up: nothing") << 0 << -1 << int(ExchangeResult::Nothing) << same << 0 << 0;
    QTest::newRow("first down") << 0 << 1 << int(ExchangeResult::Exchanged) << QStringList{"b", "a", "c", "d"} << 1
                                << 0;
    QTest::newRow("no selection") << -1 << 1 << int(ExchangeResult::Nothing) << same << -1 << 0;
    QTest::newRow("last down: nothing") << 3 << 1 << int(ExchangeResult::Nothing) << same << 3 << 0;
    // Row c has two sub-items and row d only one, so moving c down is refused, with one error and
    // no change.
    QTest::newRow("different sub-items") << 2 << 1 << int(ExchangeResult::DifferentRows) << same << 2 << 1;
  }

  void exchangeListRows()
  {
    QFETCH(int, selected);
    QFETCH(int, direction);
    QFETCH(int, result);
    QFETCH(QStringList, order);
    QFETCH(int, selectedAfter);
    QFETCH(int, errors);
    TListViewEx lv;
    lv.AddItem(QStringLiteral("a"), {QStringLiteral("1"), QStringLiteral("x")});
    // Row b is checked, so the test can see that the check state travels with the row.
    lv.AddItem(QStringLiteral("b"), {QStringLiteral("2"), QStringLiteral("y")}, true);
    lv.AddItem(QStringLiteral("c"), {QStringLiteral("3"), QStringLiteral("z")});
    lv.AddItem(QStringLiteral("d"), {QStringLiteral("4")});
    lv.SelectRow(selected);
    QStringList shown;
    // Only Error messages count; other kinds are ignored.
    SetMessageHandler([&](MessageKind kind, const QString &text) {
      if (kind == MessageKind::Error)
        shown.append(text);
    });
    const ExchangeResult r = ExchangeListRows(&lv, direction);
    SetMessageHandler({});
    QCOMPARE(int(r), result);
    QStringList captions;
    for (int i = 0; i < lv.Count(); ++i)
      captions.append(lv.Caption(i));
    QCOMPARE(captions, order);
    QCOMPARE(lv.SelectedRow(), selectedAfter);
    QCOMPARE(int(shown.size()), errors);
    if (errors)
      QCOMPARE(shown.first(), QStringLiteral("cannot exchange rows"));
    // A row's check state and sub-items move with it.
    const int b = captions.indexOf(QStringLiteral("b"));
    QCOMPARE(ListItemToArray(&lv, b), (QStringList{"b", "2", "y"}));
    QVERIFY(lv.Checked(b));
    // An index past the end gives an empty list instead of failing.
    QVERIFY(ListItemToArray(&lv, 9).isEmpty());
  }

  void setCheckedQuiet()
  {
    QCheckBox box;
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    SetCheckedQuiet(&box, true);
    QVERIFY(box.isChecked());
    // SetCheckedQuiet changes the state without emitting toggled; the normal setChecked below
    // still emits, so signals were not left blocked.
    QCOMPARE(toggled.count(), 0);
    box.setChecked(false);
    QCOMPARE(toggled.count(), 1);
  }

  void listBoxAndFlowPanel()
  {
    QListWidget lb;
    lb.addItems({QStringLiteral("one"), QStringLiteral("two")});
    // No current row yet, so the text is empty.
    QCOMPARE(SelectedListBoxText(&lb), QString());
    lb.setCurrentRow(1);
    QCOMPARE(SelectedListBoxText(&lb), QStringLiteral("two"));

    QWidget flow;
    QCOMPARE(FlowPanelContentHeight(&flow), 0);
    QWidget a(&flow), b(&flow);
    a.setGeometry(0, 10, 50, 100);
    b.setGeometry(60, 40, 50, 30);
    // The height is the lowest bottom edge of any child: a ends at 10 + 100 = 110 and b at 40 + 30
    // = 70, giving 110; with no children it is 0.
    QCOMPARE(FlowPanelContentHeight(&flow), 110);
  }
};

// QTEST_MAIN creates a full QApplication, which the widgets here need.
QTEST_MAIN(TestControlHelpers)
#include "test_control_helpers.moc"
