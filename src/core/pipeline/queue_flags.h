#pragma once
// The four flags through which the user and the window steer the workers: queuePaused, cancelQ1,
// cancelQ2 and appClosing. Each is an atomic that a worker may read at any moment; every change
// also wakes the workers that sleep on these flags, so a pause ends as soon as the user resumes and
// every sleep ends at once when the program closes (a worker never sleeps out a full poll period
// after appClosing).
//
// Waiting: a worker takes a ticket before it looks at its queue, then sleeps with Idle(ticket);
// anything that happened after the ticket (a flag change, Notify for new lines) ends the sleep, so a
// wake-up between the look and the sleep is never lost. Pause() sleeps the full time and is ended
// only by appClosing: the pauses after failures are meant to hold the worker back.
//
// Notify() and the setters take a private mutex for an instant; they may be called while holding a
// queue's lock, but nothing here ever takes a queue's lock.

#include "pipeline/queue_lines.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pictavo {

class QueueFlags {
public:
  using Ticket = quint64;
  using CancelEpoch = quint64;

  QueueFlags() = default;
  QueueFlags(const QueueFlags &) = delete;
  QueueFlags &operator=(const QueueFlags &) = delete;

  bool queuePaused() const { return queuePaused_; }
  bool cancelQ1() const { return cancelQ1_; }
  bool cancelQ2() const { return cancelQ2_; }
  bool cancel(QueueId queue) const { return queue == QueueId::Q1 ? cancelQ1() : cancelQ2(); }
  bool anyCancel() const { return cancelQ1_ || cancelQ2_; }
  bool appClosing() const { return appClosing_; }
  // For parts that only need to watch the closing flag (the thumbnail worker).
  const std::atomic<bool> &appClosingFlag() const { return appClosing_; }

  void setQueuePaused(bool paused);
  // Flips the pause; gives the new state.
  bool toggleQueuePaused();
  void setCancelQ1(bool on);
  void setCancelQ2(bool on);
  void setCancel(QueueId queue, bool on);
  // Both cancel flags at once: what the cancel command does.
  void requestCancel();

  // A worker queues lines on its own thread while the user may cancel on another, and a worker lowers
  // its cancel flag as soon as it has emptied its queue, possibly before the cancel has deleted every
  // session file. So the flags alone cannot tell a worker whether a line it queues outlives a cancel.
  // Every raise of a cancel flag counts one cancel epoch; the cancel command also marks the span in
  // which it deletes files and rows (BeginCancel .. EndCancel). A worker notes cancelEpoch() before
  // it looks at the flags, refuses to queue while CancelRunning(), and looks at the epoch again once
  // its line is wholly queued (WithdrawIfCanceled in queue_commands.h).
  CancelEpoch cancelEpoch() const { return cancelEpoch_; }
  bool CancelRunning() const { return cancelRunning_; }
  // The cancel command: marks the cancel running, then requestCancel().
  void BeginCancel();
  void EndCancel();
  // Never cleared again.
  void setAppClosing();

  // Wakes every Idle sleeper, e.g. after lines were added to a queue.
  void Notify();
  Ticket ticket() const;

  // Sleeps up to d; ends early on appClosing or on any change after the ticket. Gives !appClosing().
  bool Idle(std::chrono::milliseconds d, Ticket since);
  // Sleeps d; ends early only on appClosing. Gives !appClosing().
  bool Pause(std::chrono::milliseconds d);
  // While queuePaused is set, waits (looking again at least every poll); ends when the pause is
  // lifted, on the cancel flag of queue, or on appClosing. Gives !appClosing().
  bool WaitWhilePaused(QueueId queue, std::chrono::milliseconds poll);

private:
  void changed();

  std::atomic<bool> queuePaused_ = false;
  std::atomic<bool> cancelQ1_ = false;
  std::atomic<bool> cancelQ2_ = false;
  std::atomic<bool> appClosing_ = false;
  std::atomic<CancelEpoch> cancelEpoch_ = 0;
  std::atomic<bool> cancelRunning_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Ticket generation_ = 0; // guarded by mutex_
};

} // namespace pictavo
