// Fading notices: they stack without overlap at the bottom right, never take the focus, fade and free
// their slot; Alert writes to the pending-alerts file instead while a full-screen program is in front;
// the balloon notice's window reports a click; hints stay up 15 seconds.

#include "platform/program_folders.h"
#include "support/alerts.h"
#include "support/balloon_notice.h"
#include "support/fading_popup.h"
#include "support/hint_display_time.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace pictavo;

namespace {

// Only visible fading popups among the top-level widgets are collected, so hidden or closing ones
// do not count as shown.
QList<TFormFadingPopup *> openPopups()
{
  QList<TFormFadingPopup *> out;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *p = qobject_cast<TFormFadingPopup *>(w); p && p->isVisible())
      out.append(p);
  }
  return out;
}

QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Qt's previous handler is kept so that every message the filter lets through still reaches it.
QtMessageHandler previousHandler = nullptr;

} // namespace

class TestNotices : public QObject {
  Q_OBJECT

private slots:
  void initTestCase()
  {
    // The offscreen platform cannot fade or raise a window and says so for every step; the steps still
    // run, which is what these tests look at.
    previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                                const QString &message) {
      if (message.contains(QLatin1String("This plugin does not support")))
        return;
      previousHandler(type, context, message);
    });
  }

  // Each test starts with every popup closed and every slot free, and with Alert back on its
  // normal path, because the full-screen query is reset.
  void cleanup()
  {
    for (TFormFadingPopup *p : openPopups())
      p->close();
    QTRY_COMPARE(TFormFadingPopup::TakenSlots(), 0);
    SetFullScreenQuery({});
  }

  void stackWithoutOverlap_data()
  {
    QTest::addColumn<int>("count");
    QTest::newRow("three") << 3;
    QTest::newRow("all ten slots") << 10;
  }

  void stackWithoutOverlap()
  {
    QFETCH(int, count);
    QList<QPointer<TFormFadingPopup>> popups;
    for (int i = 0; i < count; ++i)
      popups.append(TFormFadingPopup::CreateForm(QStringLiteral("notice %1").arg(i), -1, 60000));
    const QRect area = workArea();
    for (int i = 0; i < count; ++i) {
      QCOMPARE(popups[i]->positionTaken(), i + 1);
      // Slots are 30 px apart, counted up from the work area's bottom: with a bottom of 599, slot
      // 1 is at 600 - 30 - 30 = 540 and slot 2 at 510.
      QCOMPARE(popups[i]->y(), area.bottom() + 1 - 30 * (i + 1) - 30);
      // Right-aligned, 50 px from the work area's right edge.
      QCOMPARE(popups[i]->geometry().right() + 1, area.right() + 1 - 50);
      for (int j = 0; j < i; ++j)
        QVERIFY(!popups[i]->frameGeometry().intersects(popups[j]->frameGeometry()));
    }
    QCOMPARE(TFormFadingPopup::TakenSlots(), count);
  }

  void eleventhSharesSlotOne()
  {
    // This fills every one of the kSlots slots, which leaves no free slot for the next popup.
    for (int i = 0; i < TFormFadingPopup::kSlots; ++i)
      TFormFadingPopup::CreateForm(QStringLiteral("n"), -1, 60000);
    QPointer<TFormFadingPopup> extra = TFormFadingPopup::CreateForm(QStringLiteral("extra"), -1, 60000);
    // A popup that finds no free slot reports -1 and is drawn on top of slot 1.
    QCOMPARE(extra->positionTaken(), -1);
    QCOMPARE(extra->y(), TFormFadingPopup::SlotTop(1, workArea()));
    extra->close();
    // Closing the extra notice frees nobody's slot.
    QCOMPARE(TFormFadingPopup::TakenSlots(), TFormFadingPopup::kSlots);
  }

  void fadesAndFreesItsSlot()
  {
    // The first popup lives 20 ms and the second 60 s, so only the first fades, from opacity 255
    // down to deletion, and the QPointer then turns null.
    QPointer<TFormFadingPopup> first = TFormFadingPopup::CreateForm(QStringLiteral("short"), -1, 20);
    QPointer<TFormFadingPopup> second = TFormFadingPopup::CreateForm(QStringLiteral("long"), -1, 60000);
    QCOMPARE(first->opacity(), 255);
    QTRY_VERIFY_WITH_TIMEOUT(first && first->opacity() < 255, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    // The one slot still taken belongs to the second popup, whose opacity is untouched.
    QCOMPARE(TFormFadingPopup::TakenSlots(), 1);
    QCOMPARE(second->opacity(), 255);
    // The freed slot is the next one taken.
    QPointer<TFormFadingPopup> third = TFormFadingPopup::CreateForm(QStringLiteral("again"), -1, 60000);
    // Slot 2 is still held by the second popup, so the new one lands in slot 1, the slot the first
    // one freed.
    QCOMPARE(third->positionTaken(), 1);
  }

  void longMessageWidens()
  {
    QPointer<TFormFadingPopup> shortOne = TFormFadingPopup::CreateForm(QStringLiteral("x"), -1, 60000);
    const QString text(200, QLatin1Char('w'));
    QPointer<TFormFadingPopup> longOne = TFormFadingPopup::CreateForm(text, -1, 60000);
    // A one-character message gives a popup 110 px wide; the long one must be at least 30 px plus
    // the text's advance plus 50 px.
    QCOMPARE(shortOne->width(), 110);
    const int textWidth = longOne->fontMetrics().horizontalAdvance(text);
    QVERIFY(longOne->width() >= 30 + textWidth + 50);
    QCOMPARE(longOne->message(), text);
  }

  void neverTakesFocus()
  {
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QPointer<TFormFadingPopup> popup = TFormFadingPopup::CreateForm(QStringLiteral("hello"), -1, 60000);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCoreApplication::processEvents();
    // Both the active window and the focused edit stay as they were after the popup is shown.
    QCOMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(popup->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  }

  void alertWhileFullScreen_data()
  {
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("nothing in front") << false;
    QTest::newRow("full-screen program in front") << true;
  }

  void alertWhileFullScreen()
  {
    QFETCH(bool, fullScreen);
    QTemporaryDir dir;
    // The override points every program folder into the temporary directory, so the pending-alerts
    // file is written there and nowhere else.
    FolderEnvironment env;
    env.exeFilePath = dir.filePath(QStringLiteral("pictavo"));
    env.programFolder = dir.path() + QLatin1Char('/');
    env.programFilesFolder = QStringLiteral("/opt/");
    env.localAppData = dir.filePath(QStringLiteral("local"));
    env.roamingAppData = dir.filePath(QStringLiteral("roaming"));
    SetFolderEnvironmentOverride(env);
    SetFullScreenQuery([fullScreen] { return fullScreen; });

    Alert(QStringLiteral("settings changed. reloading"));

    QFile pending(dir.filePath(QStringLiteral("pending_alerts.log")));
    const QList<TFormFadingPopup *> shown = openPopups();
    // The override is cleared before any check, because a failing check returns from the function
    // and would leave it set for later tests.
    SetFolderEnvironmentOverride(std::nullopt);
    if (fullScreen) {
      QVERIFY(shown.isEmpty());
      QVERIFY(pending.open(QIODevice::ReadOnly));
      const QByteArray bytes = pending.readAll();
      // The file starts with the UTF-8 byte order mark, and the three bytes after it are skipped
      // before the text is decoded.
      QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
      const QString text = QString::fromUtf8(bytes.mid(3));
      QVERIFY(text.endsWith(QStringLiteral(": settings changed. reloading\r\n")));
      // A single alert writes a single CRLF-ended line.
      QCOMPARE(text.count(QStringLiteral("\r\n")), 1);
    } else {
      QVERIFY(!pending.exists());
      QCOMPARE(shown.size(), 1);
      QCOMPARE(shown.first()->message(), QStringLiteral("settings changed. reloading"));
    }
  }

  void fullScreenIsFalseWithoutAWindowManager()
  {
    // The offscreen platform has no other programs' windows to look at.
    QVERIFY(!FullScreenAppInFront());
  }

  void balloonWindowReportsClick()
  {
    TBalloonNotice balloon;
    // The balloon is made to use its own window, which the test can then find and click.
    balloon.forceWindowFallback(true);
    QSignalSpy clicked(&balloon, &TBalloonNotice::clicked);
    balloon.ShowBalloon(QStringLiteral("Pictavo"), QStringLiteral("All queued images have been downloaded"));
    QVERIFY(balloon.isShowing());
    QVERIFY(balloon.shownAt().isValid());
    QPointer<QWidget> w = balloon.window();
    QVERIFY(w);
    QVERIFY(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // A click inside the window emits clicked once, hides the balloon and destroys the window; the
    // QPointer shows the destruction.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!balloon.isShowing());
    QTRY_VERIFY(!w);

    balloon.ShowBalloon(QStringLiteral("Pictavo"), QStringLiteral("again"));
    w = balloon.window();
    // Cancelling hides the balloon and destroys its window without a click, so the click count
    // stays at 1.
    balloon.CancelBalloon();
    QVERIFY(!balloon.isShowing());
    QTRY_VERIFY(!w);
    QCOMPARE(clicked.count(), 1);
  }

  void hintsStayUpFifteenSeconds_data()
  {
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("expected");
    // -1 means the control sets no time of its own, so the application-wide kHintDisplayTimeMs
    // applies; the control's own 3000 ms is kept as it is.
    QTest::newRow("Qt's default") << -1 << kHintDisplayTimeMs;
    QTest::newRow("a control's own time") << 3000 << 3000;
  }

  void hintsStayUpFifteenSeconds()
  {
    QFETCH(int, own);
    QFETCH(int, expected);
    SetHintDisplayTime(qApp);
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Go"), &window);
    button->setToolTip(QStringLiteral("Open this address"));
    button->setToolTipDuration(own);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The mouse comes to rest over the button.
    QTest::mouseMove(&window, QPoint(150, 80));
    QTest::mouseMove(button, button->rect().center());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Open this address"));
    QCOMPARE(button->toolTipDuration(), expected);
    // The hint is hidden so it does not carry over into the next data row.
    QToolTip::hideText();
  }
};

QTEST_MAIN(TestNotices)
#include "test_notices.moc"
