// The captioned floating panel: its caption stays reachable after a drag, its button and mouse-up
// signals fire; a corner placement keeps it in the corner until the user drags it.

#include "widgets/caption_panel.h"
#include "widgets/corner_placement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace pictavo;

namespace {

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons)
{
  const QPointF localF(local);
  const QPointF globalF(w->mapToGlobal(local));
  QMouseEvent e(type, localF, globalF, Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Presses on the caption bar, moves the mouse by delta, releases.
void dragCaption(TCaptionPanelK &panel, const QPoint &delta)
{
  QWidget *bar = panel.captionBar();
  const QPoint grab(10, bar->height() / 2);
  sendMouse(bar, QEvent::MouseButtonPress, grab, Qt::LeftButton);
  // The bar moves with the panel, so each step is given from the grab point's global position.
  const QPoint globalGrab = bar->mapToGlobal(grab);
  const QPoint half = globalGrab + delta / 2;
  const QPoint end = globalGrab + delta;
  for (const QPoint &g : {half, end}) {
    QMouseEvent e(QEvent::MouseMove, QPointF(bar->mapFromGlobal(g)), QPointF(g), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  }
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(bar->mapFromGlobal(end)), QPointF(end), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &up);
}

} // namespace

class TestCaptionPanel : public QObject {
  Q_OBJECT

private slots:
  void headerVisiblePosition_data()
  {
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("expected");
    // Caption bars are 20 px high here; the whole bar, with its button at the right end, stays inside.
    const QSize client(800, 600);
    QTest::newRow("inside stays") << QRect(50, 40, 300, 200) << client << QPoint(50, 40);
    QTest::newRow("above the top") << QRect(50, -30, 300, 200) << client << QPoint(50, 0);
    QTest::newRow("off the left, 20 px left") << QRect(-280, 40, 300, 200) << client << QPoint(0, 40);
    QTest::newRow("20 px left at the right edge") << QRect(780, 40, 300, 200) << client << QPoint(500, 40);
    QTest::newRow("button just outside the right edge")
        << QRect(510, 40, 300, 200) << client << QPoint(500, 40);
    QTest::newRow("below the bottom") << QRect(50, 590, 300, 200) << client << QPoint(50, 580);
    QTest::newRow("bar just inside the bottom") << QRect(50, 580, 300, 200) << client << QPoint(50, 580);
    QTest::newRow("beyond a corner") << QRect(2000, 2000, 300, 200) << client << QPoint(500, 580);
    QTest::newRow("above and left") << QRect(-1000, -1000, 300, 200) << client << QPoint(0, 0);
    // In a client area smaller than the panel the left and top edges win.
    QTest::newRow("tiny client") << QRect(10, 10, 300, 200) << QSize(50, 50) << QPoint(0, 10);
    QTest::newRow("narrow panel") << QRect(-70, 40, 60, 200) << client << QPoint(0, 40);
  }

  void headerVisiblePosition()
  {
    QFETCH(QRect, panel);
    QFETCH(QSize, client);
    QFETCH(QPoint, expected);
    QCOMPARE(HeaderVisiblePosition(panel, client, 20), expected);
  }

  void dragBeyondEdge_data()
  {
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected");
    // The panel starts at (200, 150), 300 x 200, in an 800 x 600 window. A y of -1: the caption's
    // height (frame and bar) above the bottom edge.
    QTest::newRow("left") << QPoint(-1000, 0) << QPoint(0, 150);
    QTest::newRow("right") << QPoint(1000, 0) << QPoint(500, 150);
    QTest::newRow("up") << QPoint(0, -1000) << QPoint(200, 0);
    QTest::newRow("down") << QPoint(0, 1000) << QPoint(200, -1);
    QTest::newRow("within") << QPoint(30, 20) << QPoint(230, 170);
  }

  void dragBeyondEdge()
  {
    QFETCH(QPoint, delta);
    QFETCH(QPoint, expected);
    QWidget window;
    window.resize(800, 600);
    TCaptionPanelK panel(&window);
    panel.setCaption(QStringLiteral("Messages"));
    panel.setGeometry(200, 150, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy mouseUp(&panel, &TCaptionPanelK::mouseUp);

    dragCaption(panel, delta);

    if (expected.y() < 0)
      expected.setY(window.height() - panel.captionHeight());
    QCOMPARE(panel.pos(), expected);
    QCOMPARE(mouseUp.count(), 1);
    QVERIFY(!panel.isDragging());
    // The caption button lies whole inside the window and still answers a click.
    const QRect button(panel.captionButton()->mapTo(&window, QPoint(0, 0)), panel.captionButton()->size());
    QVERIFY2(window.rect().contains(button),
             qPrintable(QStringLiteral("%1,%2").arg(button.right()).arg(button.bottom())));
    QSignalSpy clicks(&panel, &TCaptionPanelK::buttonClick);
    QTest::mouseClick(panel.captionButton(), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
  }

  void captionStaysInsideWhenTheWindowShrinks()
  {
    QWidget window;
    window.resize(800, 600);
    // Given its parent after creation, as the main window does with its panels.
    TCaptionPanelK panel;
    panel.setParent(&window);
    panel.setGeometry(450, 350, 300, 200);
    window.show();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(400, 300);
    QTRY_COMPARE(panel.pos(), QPoint(100, 300 - panel.captionHeight()));
    // Narrower than the panel: the panel narrows, its button stays inside.
    window.resize(200, 300);
    QTRY_VERIFY(panel.geometry().right() < window.width());
    QCOMPARE(panel.x(), 0);
  }

  void gripResizesThePanelOnly()
  {
    QWidget window;
    window.resize(800, 600);
    // Given its parent after creation, as the main window does with its panels.
    TCaptionPanelK panel;
    panel.setParent(&window);
    panel.setGeometry(100, 100, 300, 200);
    panel.setResizable(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy bounds(&panel, &TCaptionPanelK::boundsChanged);
    auto *grip = panel.findChild<QWidget *>(QStringLiteral("captionPanelGrip"));
    QVERIFY(grip && grip->isVisible());
    const QPoint from(grip->width() / 2, grip->height() / 2);
    sendMouse(grip, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const QPoint to = grip->mapToGlobal(from) + QPoint(50, 40);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(grip->mapFromGlobal(to)), QPointF(to), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &up);
    QCOMPARE(panel.size(), QSize(350, 240));
    QCOMPARE(window.size(), QSize(800, 600));
    QVERIFY(!bounds.isEmpty());
    QCOMPARE(bounds.last().at(0).toRect(), QRect(100, 100, 350, 240));
  }

  void cornerPlacementFollowsTheCornerUntilDragged()
  {
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    auto *panel = new TCaptionPanelK(window.get());
    panel->resize(300, 200);
    new TCornerPlacement(panel, [] { return 30; }, 8);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(panel->pos(), QPoint(800 - 300 - 8, 600 - 30 - 200 - 8));
    window->resize(700, 500);
    QTRY_COMPARE(panel->pos(), QPoint(700 - 300 - 8, 500 - 30 - 200 - 8));
    dragCaption(*panel, QPoint(-100, -50));
    const QPoint dragged = panel->pos();
    QCOMPARE(dragged, QPoint(700 - 300 - 8 - 100, 500 - 30 - 200 - 8 - 50));
    window->resize(750, 550);
    QTest::qWait(0);
    QCOMPARE(panel->pos(), dragged);
    // The window goes with the panel and its placement inside it: while the panel is destroyed it
    // still sends its placement events, and none of them may treat it as a caption panel any more
    // (a sanitizer build with undefined-behaviour checks stops here when one does).
    window.reset();
  }

  void captionButton()
  {
    QWidget window;
    window.resize(400, 300);
    TCaptionPanelK panel(&window);
    panel.setCaption(QStringLiteral("Queue status"));
    panel.setGeometry(10, 10, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&panel, &TCaptionPanelK::buttonClick);
    QSignalSpy mouseUp(&panel, &TCaptionPanelK::mouseUp);

    QTest::mouseClick(panel.captionButton(), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(mouseUp.count(), 0);
    QCOMPARE(panel.pos(), QPoint(10, 10));

    panel.setCaptionButtonVisible(false);
    QVERIFY(!panel.captionButtonVisible());
    QVERIFY(!panel.captionButton()->isVisible());
    QCOMPARE(panel.caption(), QStringLiteral("Queue status"));
  }
};

QTEST_MAIN(TestCaptionPanel)
#include "test_caption_panel.moc"
