#include "pipeline/pipeline_timing.h"
#include "pipeline/queue_flags.h"

#include <QtTest>
#include <future>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

// Far longer than any test may take: a waiter that returns did so because it was woken.
constexpr auto kForever = std::chrono::hours(1);
// Generous bound for a woken thread to get going on a loaded machine.
constexpr auto kBound = 20s;

bool finished(std::future<bool> &f)
{
  return f.wait_for(kBound) == std::future_status::ready;
}
bool stillWaiting(std::future<bool> &f)
{
  return f.wait_for(0s) == std::future_status::timeout;
}

} // namespace

class TestQueueFlags : public QObject {
  Q_OBJECT
private slots:
  void defaults();
  void toggleAndCancel();
  void resumeEndsPauseWait();
  void cancelEndsOnlyItsQueuesPauseWait();
  void closingEndsEverySleep();
  void idleEndsOnNotify();
  void idleNeverMissesAnEarlierNotify();
  void notPausedDoesNotWait();
};

void TestQueueFlags::defaults()
{
  QueueFlags flags;
  QVERIFY(!flags.queuePaused() && !flags.cancelQ1() && !flags.cancelQ2() && !flags.appClosing());
  const PipelineTiming timing;
  QCOMPARE(timing.poll, 1000ms);
  QCOMPARE(timing.failurePause, 5000ms);
  QCOMPARE(timing.hiddenBrowserWait, 10000ms);
  QCOMPARE(timing.diskWait, 4000ms);
  QCOMPARE(timing.fetchTries, 5);
}

void TestQueueFlags::toggleAndCancel()
{
  QueueFlags flags;
  QVERIFY(flags.toggleQueuePaused());
  QVERIFY(flags.queuePaused());
  QVERIFY(!flags.toggleQueuePaused());
  QVERIFY(!flags.queuePaused());
  QCOMPARE(flags.cancelEpoch(), 0u);
  flags.requestCancel();
  QVERIFY(flags.cancelQ1() && flags.cancelQ2() && flags.anyCancel());
  flags.setCancel(QueueId::Q1, false);
  QVERIFY(!flags.cancel(QueueId::Q1) && flags.cancel(QueueId::Q2));
  // Each raise counts a cancel; lowering a flag (a worker's emptied queue) does not.
  QCOMPARE(flags.cancelEpoch(), 1u);
  flags.setCancelQ2(false);
  flags.setCancelQ2(true);
  QCOMPARE(flags.cancelEpoch(), 2u);
  flags.setCancelQ2(false);
  // The cancel command's span outlives the workers' lowered flags.
  flags.BeginCancel();
  QVERIFY(flags.CancelRunning() && flags.anyCancel());
  QCOMPARE(flags.cancelEpoch(), 3u);
  flags.setCancelQ1(false);
  flags.setCancelQ2(false);
  QVERIFY(flags.CancelRunning());
  flags.EndCancel();
  QVERIFY(!flags.CancelRunning());
  QCOMPARE(flags.cancelEpoch(), 3u);
  flags.setAppClosing();
  QVERIFY(flags.appClosingFlag().load());
}

void TestQueueFlags::resumeEndsPauseWait()
{
  QueueFlags flags;
  flags.setQueuePaused(true);
  auto waiter = std::async(std::launch::async, [&] { return flags.WaitWhilePaused(QueueId::Q1, kForever); });
  QVERIFY(stillWaiting(waiter));
  flags.setQueuePaused(false);
  QVERIFY(finished(waiter));
  QVERIFY(waiter.get()); // not closing: go on
}

void TestQueueFlags::cancelEndsOnlyItsQueuesPauseWait()
{
  QueueFlags flags;
  flags.setQueuePaused(true);
  auto q1 = std::async(std::launch::async, [&] { return flags.WaitWhilePaused(QueueId::Q1, kForever); });
  auto q2 = std::async(std::launch::async, [&] { return flags.WaitWhilePaused(QueueId::Q2, kForever); });
  flags.setCancelQ1(true);
  QVERIFY(finished(q1));
  QVERIFY(q1.get());
  // The page worker's wait saw the same wake-up and went back to sleep: still paused, no cancel of its own.
  QVERIFY(stillWaiting(q2));
  flags.setAppClosing();
  QVERIFY(finished(q2));
  QVERIFY(!q2.get()); // closing: stop
  QVERIFY(flags.queuePaused());
}

void TestQueueFlags::closingEndsEverySleep()
{
  QueueFlags flags;
  flags.setQueuePaused(true);
  auto pause = std::async(std::launch::async, [&] { return flags.Pause(kForever); });
  auto paused = std::async(std::launch::async, [&] { return flags.WaitWhilePaused(QueueId::Q2, kForever); });
  // A failure pause is not cut short by other changes.
  flags.Notify();
  flags.setCancelQ2(false);
  QVERIFY(stillWaiting(pause));
  auto idle = std::async(std::launch::async, [&, t = flags.ticket()] { return flags.Idle(kForever, t); });
  flags.setAppClosing();
  for (auto *f : {&pause, &idle, &paused}) {
    QVERIFY(finished(*f));
    QVERIFY(!f->get());
  }
  // Once closing, no sleep starts at all.
  QVERIFY(!flags.Pause(kForever));
  QVERIFY(!flags.Idle(kForever, flags.ticket()));
}

void TestQueueFlags::idleEndsOnNotify()
{
  QueueFlags flags;
  auto idle = std::async(std::launch::async, [&, t = flags.ticket()] { return flags.Idle(kForever, t); });
  QVERIFY(stillWaiting(idle));
  flags.Notify(); // e.g. lines were queued
  QVERIFY(finished(idle));
  QVERIFY(idle.get());
}

void TestQueueFlags::idleNeverMissesAnEarlierNotify()
{
  // The worker looked at its queue (empty) with a ticket; a line arrives before it goes to sleep.
  QueueFlags flags;
  const QueueFlags::Ticket ticket = flags.ticket();
  flags.Notify();
  auto idle = std::async(std::launch::async, [&] { return flags.Idle(kForever, ticket); });
  QVERIFY(finished(idle));
}

void TestQueueFlags::notPausedDoesNotWait()
{
  QueueFlags flags;
  auto waiter = std::async(std::launch::async, [&] { return flags.WaitWhilePaused(QueueId::Q1, kForever); });
  QVERIFY(finished(waiter));
  QVERIFY(waiter.get());
}

QTEST_GUILESS_MAIN(TestQueueFlags)
#include "test_queue_flags.moc"
