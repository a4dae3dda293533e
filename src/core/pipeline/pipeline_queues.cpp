#include "pipeline/pipeline_queues.h"

namespace pictavo {

bool ListContains(TThreadStringList &list, const QString &text)
{
  if (text.isEmpty())
    return false;
  ThreadStringListLock lock(list);
  for (const QString &line : lock.strings())
    if (line.contains(text))
      return true;
  return false;
}

} // namespace pictavo
