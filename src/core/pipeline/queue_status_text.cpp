/*
 * Builds the queue panel's texts from the queue counts and the pause state, keeping no state of
 * its own.
 */
#include "pipeline/queue_status_text.h"

namespace pictavo {

QString DownloadStatusText(const QString &transferText, int q1Count, int q2Count, bool paused)
{
  QString text = transferText;
  // A count of exactly one adds nothing. For example, q1Count 1, q2Count 3 and not paused turn "x"
  // into "Downloading: x (+3 pending pages)".
  if (q1Count > 1)
    text += u" ("_qs + QString::number(q1Count) + u" images left)"_qs;
  if (q2Count > 1)
    text += u" (+"_qs + QString::number(q2Count) + u" pending pages)"_qs;
  return (paused ? u"-PAUSED-: "_qs : u"Downloading: "_qs) + text;
}

QString CancelQuestion(int q1Count, int q2Count)
{
  QString text = u"Are you sure you want to stop downloading "_qs + QString::number(q1Count) + u" images?"_qs;
  // Unlike the status line, pending pages are shown here from one upward.
  if (q2Count > 0)
    text += u" (+"_qs + QString::number(q2Count) + u" pending pages)"_qs;
  return text;
}

QString PauseButtonCaption(bool paused)
{
  return paused ? u"resume"_qs : u"pause"_qs;
}

QString PreparingQueueText(bool paused)
{
  return paused ? kPausedPreparingText : kPreparingQueueText;
}

} // namespace pictavo
