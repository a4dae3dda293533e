#pragma once
// Messages that worker threads leave for the user. Workers never touch a window: they post a text,
// and the main window drains the list on a timer into its "Messages" panel.

#include "support/thread_string_list.h"

#include <QString>
#include <functional>

namespace pictavo {

class WorkerMessages {
public:
  // Any thread. The text is kept as it is, without a time stamp.
  void PostLogMessage(const QString &s);
  // Calls show for every pending message, oldest first, and removes each after it was shown. The
  // list's lock is held throughout, so a worker that posts meanwhile waits until the drain is over.
  // Returns the number of messages shown.
  int Drain(const std::function<void(const QString &)> &show);

  TThreadStringList &workerMessages() { return workerMessages_; }

private:
  TThreadStringList workerMessages_;
};

} // namespace pictavo
