// Delayed calls: run once in delay order, never after a cancel or after their context is gone.

#include "support/late_execute.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace pictavo;

class TestLateExecute : public QObject {
  Q_OBJECT

private slots:
  void order_data()
  {
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<QList<int>>("expected"); // indexes of the calls in the order they run
    // The 5 ms call (index 1) runs first, then the 30 ms one (index 2), then the 60 ms one (index
    // 0), so the expected list is {1, 2, 0}.
    QTest::newRow("by delay") << QList<int>{60, 5, 30} << QList<int>{1, 2, 0};
    // With equal delays nothing but arming order can tell the three calls apart, so it must decide
    // which runs first.
    QTest::newRow("same delay keeps arming order") << QList<int>{20, 20, 20} << QList<int>{0, 1, 2};
    QTest::newRow("zero delay") << QList<int>{10, 0} << QList<int>{1, 0};
  }

  void order()
  {
    QFETCH(QList<int>, delays);
    QFETCH(QList<int>, expected);
    QObject context;
    QList<int> ran;
    for (int i = 0; i < delays.size(); ++i)
      LateExecute(delays[i], &context, [&ran, i] { ran.append(i); });
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), expected.size(), 5000);
    QCOMPARE(ran, expected);
    // Each call ran once, and every object freed itself.
    QTRY_VERIFY(context.findChildren<TLateExecute *>().isEmpty());
    // The size is compared again after waiting for every object to free itself, so a call that ran
    // a second time during that wait would show up here.
    QCOMPARE(ran.size(), expected.size());
  }

  void cancel()
  {
    QObject context;
    int cancelled = 0;
    int kept = 0;
    // The QPointer turns null once the object is destroyed, which lets the last check see that a
    // cancelled call still frees itself.
    QPointer<TLateExecute> pending = LateExecute(20, &context, [&] { ++cancelled; });
    LateExecute(40, &context, [&] { ++kept; });
    QVERIFY(pending);
    pending->Cancel();
    // The 40 ms call works as a clock: once it has run, the cancelled 20 ms call has had time to
    // fire had the cancel failed.
    QTRY_COMPARE_WITH_TIMEOUT(kept, 1, 5000);
    QCOMPARE(cancelled, 0);
    QTRY_VERIFY(!pending);
  }

  void contextGoneFirst()
  {
    auto context = std::make_unique<QObject>();
    int ran = 0;
    int marker = 0;
    LateExecute(10, context.get(), [&] { ++ran; });
    QObject other;
    // This call sits on a separate context that stays alive; its 30 ms run shows the 10 ms delay
    // has long passed.
    LateExecute(30, &other, [&] { ++marker; });
    // The context is destroyed before its 10 ms delay is over, so its call must not run.
    context.reset();
    QTRY_COMPARE_WITH_TIMEOUT(marker, 1, 5000);
    QCOMPARE(ran, 0);
  }

  void modeTwoHasNoSender()
  {
    QObject context;
    // The sender starts out non-null, so a null seen after the call can only come from the
    // argument the callable was given.
    QObject *sender = &context;
    int calls = 0;
    auto *late = new TLateExecute(
        &context,
        [&](QObject *s) {
          sender = s;
          ++calls;
        },
        5);
    QCOMPARE(late->mode(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QCOMPARE(sender, nullptr);
  }
};

QTEST_MAIN(TestLateExecute)
#include "test_late_execute.moc"
