#pragma once
// The own session's queue files in memory: which file holds which line. Finishing a line looks its
// file up here instead of opening every queue file of the session, so finishing costs the same with
// ten lines queued as with ten thousand.
//
// A file is found by a text that equals its whole line, its address (first field) or, in the picture
// queue, its page address (fourth field): what the callers pass. Whole-field matching, not "contains":
// finishing the page
// ".../photos/1" must never take the file of ".../photos/10", whose line would then be lost in a crash.
// When several files match, the oldest goes first.
//
// Not thread-safe; the session guards it.

#include "pipeline/queue_lines.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace pictavo {

class SessionFileIndex {
public:
  explicit SessionFileIndex(QueueId queue) : queue_(queue) {}

  void add(const QString &fileName, const QString &line);
  // Removes and gives the oldest file matching text; none for an empty text or no match.
  std::optional<QString> take(const QString &text);
  // Removes every entry; gives their file names, oldest first.
  QStringList takeAll();
  bool containsFile(const QString &fileName) const { return files_.contains(fileName); }
  // Whether some file matches text, as take would find it.
  bool contains(const QString &text) const { return !text.isEmpty() && keys_.contains(text); }
  int size() const { return int(entries_.size()); }

private:
  struct Entry {
    QString fileName;
    QString line;
  };
  QStringList keysOf(const QString &line) const;

  QueueId queue_;

  std::map<quint64, Entry> entries_; // by age
  QMultiHash<QString, quint64> keys_;
  QSet<QString> files_;
  quint64 next_ = 0;
};

} // namespace pictavo
