// "Check database" of PicturesDb: finding and removing damaged lines of "pd_images.db".
#include "library/pictures_db.h"

#include "support/delimited_text.h"
#include "support/file_error.h"
#include "support/file_paths.h"
#include "support/stamps_numbers.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QFileInfo>

namespace pictavo {
namespace {

struct Sorted {
  QStringList kept;
  QStringList removed;
};

// Empty lines go silently; a line that is not exactly three "|" pieces is a problem.
Sorted sortLines(const QByteArray &bytes)
{
  Sorted out;
  for (const QString &line : SplitLines(DecodeText(bytes))) {
    if (line.isEmpty())
      continue;
    if (SplitText(line, u"|").size() == 3)
      out.kept.append(line);
    else
      out.removed.append(line);
  }
  return out;
}

} // namespace

PicturesDb::CheckResult PicturesDb::CheckDatabase(const std::function<bool()> &queuesEmpty)
{
  CheckResult result;
  const QString path = ImagesDbPath();
  if (!QFileInfo::exists(path))
    return result;

  auto report = [&](const QStringList &removed) {
    result.problems = int(removed.size());
    result.removedLines = removed;
  };
  // Logged once no lock is held: the log may wait for another thread.
  auto logRemoved = [&] {
    if (hooks_.logMessage) {
      for (const QString &line : result.removedLines)
        hooks_.logMessage(QStringLiteral("removing line: ") + line);
    }
  };

  // A first look without any lock: asking about the queues must not happen while we hold the file.
  const std::optional<DbFileRead> first = ReadDbFile(path);
  if (!first) {
    result.outcome = CheckOutcome::Failed;
    result.message = QStringLiteral("Could not read ") + path;
    return result;
  }
  const Sorted look = sortLines(first->bytes);
  if (look.removed.isEmpty()) {
    result.outcome = CheckOutcome::NoProblems;
    result.message = QStringLiteral("No problems found.");
    return result;
  }
  if (queuesEmpty && !queuesEmpty()) {
    report(look.removed);
    logRemoved();
    result.outcome = CheckOutcome::QueueNotEmpty;
    result.message = QStringLiteral("Please make sure the queue is empty before repairing the database");
    return result;
  }

  // The repair proper, on the file as it is under the lock: lines appended since the first look
  // are kept, and no appender of any instance writes until the new file is in place.
  std::unique_lock fileLock(fileMutex_);
  const bool done = RewriteDbFileLocked(path, [&](const DbFileRead &current) {
    const Sorted now = sortLines(current.bytes);
    report(now.removed);
    if (now.removed.isEmpty()) {
      result.outcome = CheckOutcome::NoProblems;
      result.message = QStringLiteral("No problems found.");
      return true;
    }
    try {
      // The whole old file, byte for byte, beside it: the removed lines are not lost.
      // Never over an earlier backup (two repairs in one millisecond): it holds other removed lines.
      result.backupPath = UniqueFileName(
          JoinPath(dataFolder_, QStringLiteral("pd_images_") + FileNameStamp(QDateTime::currentDateTime()) +
                                    QStringLiteral(".db")));
      WriteBytesFile(result.backupPath, current.bytes);
      // Written as the start-up step creates it (UTF-8, byte-order mark), so no character is lost.
      WriteBytesFile(path, EncodeTextFile(JoinLinesCrLf(now.kept)));
    } catch (const FileError &e) {
      result.outcome = CheckOutcome::Failed;
      result.message = e.message();
      return false;
    }
    const DbFileState after = StatDbFile(path);
    if (loaded_ && synced_ == current.state) {
      synced_ = after; // in step before, so in step now; the list in memory is left as it was
      utf8File_ = true;
    }
    result.outcome = CheckOutcome::Repaired;
    result.message = QStringLiteral("Database repaired. Problems found: ") + QString::number(result.problems);
    return true;
  });
  fileLock.unlock();
  logRemoved();
  if (!done && result.outcome != CheckOutcome::Failed) {
    result.outcome = CheckOutcome::Failed;
    result.message = QStringLiteral("Could not read ") + path;
  }
  return result;
}

} // namespace pictavo
