#pragma once
// The queues the workers share for the whole run: q1 (picture files to download), q2 (pages to
// read), queue_temp (page addresses of picture savers still running), and the flags that steer the
// workers. Owned by the pipeline; everyone else gets a reference.
//
// Lock order: each list has its own lock and nothing here holds two at once; keep it so, and never
// wait for the GUI thread while holding one (the GUI thread takes these locks itself).

#include "pipeline/queue_flags.h"
#include "pipeline/queue_lines.h"
#include "support/thread_string_list.h"

#include <atomic>
#include <optional>

namespace pictavo {

// Holds the list's lock and tells whether any line contains text (case-sensitive). An empty text is
// contained in no line.
bool ListContains(TThreadStringList &list, const QString &text);
// The head line, read under the list's lock; none when the list is empty. A worker works on it
// without holding the lock, then removes it with RemoveLine.
std::optional<QString> HeadLine(TThreadStringList &list);
// Removes the first line equal to line, when still there (delete by substring or cancel may have
// taken it meanwhile). True when one was removed.
bool RemoveLine(TThreadStringList &list, const QString &line);

class PipelineQueues {
public:
  PipelineQueues() = default;
  PipelineQueues(const PipelineQueues &) = delete;
  PipelineQueues &operator=(const PipelineQueues &) = delete;

  TThreadStringList &queue(QueueId id) { return id == QueueId::Q1 ? q1 : q2; }

  bool Q1Contains(const QString &text) { return ListContains(q1, text); }
  bool Q2Contains(const QString &text) { return ListContains(q2, text); }
  bool QueueTempContains(const QString &text) { return ListContains(queue_temp, text); }
  bool bothEmpty() const { return q1.Count() == 0 && q2.Count() == 0; }

  // Counts the times the user took lines out of q1 (delete by substring). The download worker reads
  // it at each step of a transfer and only then looks whether its own line is still queued.
  quint64 q1Withdrawals() const { return q1Withdrawals_.load(); }
  void noteQ1Withdrawal() { ++q1Withdrawals_; }

  TThreadStringList q1;
  TThreadStringList q2;
  TThreadStringList queue_temp;
  QueueFlags flags;

private:
  std::atomic<quint64> q1Withdrawals_ = 0;
};

} // namespace pictavo
