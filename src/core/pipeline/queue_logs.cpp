/*
 * Builds the two history file paths from the data folder and appends one time-stamped line per
 * queued page or picture.
 */
#include "pipeline/queue_logs.h"

#include "platform/data_paths.h"
#include "support/file_paths.h"

namespace pictavo {

QString QueueLogs::queue1Path() const
{
  return JoinPath(dataFolder_, kQueue1LogFile);
}

QString QueueLogs::queue2Path() const
{
  return JoinPath(dataFolder_, kQueue2LogFile);
}

// Pages go to the queue2 file and pictures to queue1; the result is whatever AppendStampedLine
// reports.
bool QueueLogs::PageQueued(const QString &pageAddress) const
{
  return AppendStampedLine(queue2Path(), pageAddress);
}

bool QueueLogs::PictureQueued(const QString &pictureLine) const
{
  return AppendStampedLine(queue1Path(), pictureLine);
}

} // namespace pictavo
