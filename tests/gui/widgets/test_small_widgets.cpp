// The link label's mark-up, the page control's named sheets and hidden tabs, the list box's scroll
// report and the spin edit's range.

#include "widgets/link_label.h"
#include "widgets/list_box.h"
#include "widgets/page_control.h"
#include "widgets/spin_edit.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace pictavo;

class TestSmallWidgets : public QObject {
  Q_OBJECT

private slots:
  // Each case gives a caption, the rich text it must turn into, and the link targets by index. A
  // caption without <a> becomes one link over the whole text. An <a> with href uses the href as
  // its target, and one without href uses its text. Tags match in either letter case. Each link's
  // href becomes "#n" in order, and text outside links is HTML-escaped.
  void linkMarkup_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("whole caption") << "Sign In" << "<a href=\"#0\">Sign In</a>" << QStringList{"Sign In"};
    QTest::newRow("one link in text") << "Click <a>here</a> now" << "Click <a href=\"#0\">here</a> now"
                                      << QStringList{"here"};
    QTest::newRow("href and two links")
        << "<a href=\"open\">Open</a> or <A>skip</A>" << "<a href=\"#0\">Open</a> or <a href=\"#1\">skip</a>"
        << QStringList{"open", "skip"};
    QTest::newRow("plain text is not mark-up")
        << "<b>x</b> & <a>y</a>" << "&lt;b&gt;x&lt;/b&gt; &amp; <a href=\"#0\">y</a>" << QStringList{"y"};
    QTest::newRow("whole caption escaped") << "a<b" << "<a href=\"#0\">a&lt;b</a>" << QStringList{"a<b"};
  }

  void linkMarkup()
  {
    QFETCH(QString, caption);
    QFETCH(QString, html);
    QFETCH(QStringList, targets);
    QCOMPARE(TLinkLabel::MarkupToRichText(caption), html);
    for (int i = 0; i < targets.size(); ++i)
      QCOMPARE(TLinkLabel::LinkTarget(caption, i), targets[i]);
    // An index one past the last link gives an empty target.
    QCOMPARE(TLinkLabel::LinkTarget(caption, int(targets.size())), QString());
  }

  void linkClick()
  {
    TLinkLabel label(QStringLiteral("<a href=\"open\">Open</a> or <a>skip</a>"));
    QSignalSpy links(&label, &TLinkLabel::linkClick);
    QSignalSpy clicks(&label, &TLinkLabel::clicked);
    // linkActivated is emitted directly with "#1", the second link, instead of through a mouse
    // click. The label is expected to pass on that link's target, "skip", through linkClick and
    // also emit clicked once.
    emit label.linkActivated(QStringLiteral("#1"));
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.at(0).at(0).toString(), QStringLiteral("skip"));
    QCOMPARE(clicks.count(), 1);
  }

  void pageControl()
  {
    TPageControlK pc;
    pc.AddSheet(QStringLiteral("ts1"), QStringLiteral("picture"));
    pc.AddSheet(QStringLiteral("ts2"), QStringLiteral("unrecognised"));
    pc.AddSheet(QStringLiteral("ts4"), QStringLiteral("listing"));
    // The control is shown so that the tab bar's visibility can be checked later. isVisible is
    // false for a widget whose window was never shown.
    pc.show();
    QVERIFY(pc.ShowSheet(QStringLiteral("ts4")));
    QCOMPARE(pc.ActiveSheetName(), QStringLiteral("ts4"));
    // An unknown sheet name is refused with false.
    QVERIFY(!pc.ShowSheet(QStringLiteral("ts9")));
    // Sheets stay in the order they were added, so "ts2" is page 1.
    QCOMPARE(pc.Sheet(QStringLiteral("ts2")), pc.widget(1));

    // Hiding the tab of the sheet in front leaves it in front.
    pc.SetTabVisible(QStringLiteral("ts4"), false);
    QVERIFY(!pc.IsTabVisible(QStringLiteral("ts4")));
    QCOMPARE(pc.ActiveSheetName(), QStringLiteral("ts4"));
    // A sheet with a hidden tab can still be shown by the program.
    QVERIFY(pc.ShowSheet(QStringLiteral("ts1")));
    QVERIFY(pc.ShowSheet(QStringLiteral("ts4")));
    QCOMPARE(pc.ActiveSheetName(), QStringLiteral("ts4"));

    // With the whole tab bar hidden, sheets can still be switched by name.
    pc.setTabsVisible(false);
    QVERIFY(!pc.tabBar()->isVisible());
    QVERIFY(pc.ShowSheet(QStringLiteral("ts2")));
    QCOMPARE(pc.currentIndex(), 1);
  }

  void listBoxScroll()
  {
    TListBoxK lb;
    lb.resize(200, 100);
    // InsertTop puts each new item first, so after 100 insertions row r holds 99 - r, and row 0
    // holds "99".
    for (int i = 0; i < 100; ++i)
      lb.InsertTop(QString::number(i));
    QCOMPARE(lb.item(0)->text(), QStringLiteral("99"));
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    // The spy is attached after the window is exposed, so it sees only this scroll. The last
    // report must name the new top row, 50.
    QSignalSpy scrolled(&lb, &TListBoxK::scrolled);
    lb.scrollToItem(lb.item(50), QAbstractItemView::PositionAtTop);
    QVERIFY(scrolled.count() >= 1);
    QCOMPARE(scrolled.last().at(0).toInt(), 50);
    // No row is current yet, so there is no selected text.
    QCOMPARE(lb.SelectedText(), QString());
    lb.setCurrentRow(3);
    // Row 3 holds "96" because items were inserted in reverse.
    QCOMPARE(lb.SelectedText(), QStringLiteral("96"));
  }

  void spinEditKeepsAnyInt()
  {
    TSpinEdit spin;
    QCOMPARE(spin.value(), 0);
    // Starting from 0, the spin edit must keep negative, four-digit and very large values exactly
    // as set.
    for (int v : {-2500, 1190, 1 << 30}) {
      spin.setValue(v);
      QCOMPARE(spin.value(), v);
    }
  }
};

QTEST_MAIN(TestSmallWidgets)
#include "test_small_widgets.moc"
