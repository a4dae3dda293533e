// The "Messages" panel and the hidden log page: worker messages reach the panel on the timer's tick in
// the order posted, each logged; the log page's list keeps at most 1000 entries; the caption button
// clears the panel.

#include "support/log.h"
#include "support/message_log.h"
#include "support/messages_panel.h"
#include "support/worker_messages.h"
#include "widgets/list_box.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <thread>

using namespace pictavo;

namespace {

// Drops the "<date> <time>: " in front of a panel line.
QString messageOf(const QString &line) { return line.section(QStringLiteral(": "), 1); }

struct Fixture {
  QTemporaryDir dir;
  QWidget window;
  TMessagesPanel *panel = new TMessagesPanel(&window);
  TLogPage *page = new TLogPage(&window);
  TLog log{dir.filePath(QStringLiteral("pictavo.log")), page->Sink()};
  WorkerMessages messages;
  TMessageLog messageLog{panel, &log, &messages};

  Fixture()
  {
    window.resize(800, 600);
    window.show();
  }
};

} // namespace

class TestMessagesPanel : public QObject {
  Q_OBJECT

private slots:
  void workerMessagesDrainInOrder_data()
  {
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("ten within a second") << 10;
  }

  void workerMessagesDrainInOrder()
  {
    QFETCH(int, count);
    Fixture f;
    f.messageLog.TimerLogMessages()->setInterval(50);
    QVERIFY(!f.panel->isVisible());
    // Hold the drain until the worker has posted everything, so one tick takes all of it.
    f.messageLog.TimerLogMessages()->stop();
    std::thread worker([&] {
      for (int i = 0; i < count; ++i)
        f.messageLog.PostLogMessage(QStringLiteral("worker line %1").arg(i));
    });
    worker.join();
    QVERIFY(f.panel->Lines().isEmpty());
    f.messageLog.TimerLogMessages()->start();

    QTRY_COMPARE_WITH_TIMEOUT(int(f.panel->Lines().size()), count, 5000);
    QVERIFY(f.panel->isVisible());
    QVERIFY(f.messageLog.TimerLogMessages()->isActive());
    const QStringList lines = f.panel->Lines();
    const QStringList logLines = f.page->listBox()->Lines();
    QCOMPARE(int(logLines.size()), count);
    for (int i = 0; i < count; ++i) {
      // The last posted is at the top, in the panel and on the log page alike.
      const QString expected = QStringLiteral("worker line %1").arg(count - 1 - i);
      QCOMPARE(messageOf(lines[i]), expected);
      QVERIFY(logLines[i].endsWith(QStringLiteral(": ") + expected));
    }
    QCOMPARE(f.messages.workerMessages().Count(), 0);

    QFile file(f.log.logFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.readAll().constData() + 2),
                                            (file.size() - 2) / 2);
    QCOMPARE(int(text.count(QStringLiteral("\r\n"))), count);
    // The file has them oldest first.
    for (int i = 1; i < count; ++i)
      QVERIFY(text.indexOf(QStringLiteral("worker line %1").arg(i - 1)) < text.indexOf(QStringLiteral("worker line %1").arg(i)));
  }

  void logMessageShowsThePanelOnScreen()
  {
    Fixture f;
    f.panel->move(5000, -300);
    f.messageLog.LogMessage(QStringLiteral("Item not found in queue: x"));
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.panel->pos(), HeaderVisiblePosition(QRect(5000, -300, f.panel->width(), f.panel->height()),
                                                   f.window.size(), f.panel->captionHeight()));
    QCOMPARE(messageOf(f.panel->Lines().value(0)), QStringLiteral("Item not found in queue: x"));
  }

  void debugLogOnlyWhileDebugging()
  {
    Fixture f;
    f.messageLog.DebugLog(QStringLiteral("queing: a"));
    QCOMPARE(f.page->listBox()->count(), 0);
    f.messageLog.setDebug(true);
    f.messageLog.DebugLog(QStringLiteral("queing: b"));
    QCOMPARE(f.page->listBox()->count(), 1);
    // The debug trace goes to the log only, not to the user.
    QVERIFY(f.panel->Lines().isEmpty());
  }

  void logPageLimit_data()
  {
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("expected");
    QTest::newRow("1000 kept") << 1000 << 1000;
    QTest::newRow("1001 empties") << 1001 << 0;
    QTest::newRow("1002 leaves one") << 1002 << 1;
  }

  void logPageLimit()
  {
    QFETCH(int, writes);
    QFETCH(int, expected);
    TLogPage page;
    auto sink = page.Sink();
    for (int i = 0; i < writes; ++i)
      sink(QStringLiteral("line %1").arg(i));
    QCOMPARE(page.listBox()->count(), expected);
    if (expected > 0)
      QCOMPARE(page.listBox()->item(0)->text(), QStringLiteral("line %1").arg(writes - 1));
    QTest::mouseClick(page.clearButton(), Qt::LeftButton);
    QCOMPARE(page.listBox()->count(), 0);
  }

  void captionButtonClearsAndHides()
  {
    Fixture f;
    f.messageLog.LogMessage(QStringLiteral("one"));
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.panel->objectName(), QStringLiteral("panelMessages"));
    QCOMPARE(f.panel->caption(), QStringLiteral("Messages"));
    QTest::mouseClick(f.panel->captionButton(), Qt::LeftButton);
    QVERIFY(!f.panel->isVisible());
    QVERIFY(f.panel->Lines().isEmpty());
    // The program log keeps what the panel forgot.
    QCOMPARE(f.page->listBox()->count(), 1);
  }
};

QTEST_MAIN(TestMessagesPanel)
#include "test_messages_panel.moc"
