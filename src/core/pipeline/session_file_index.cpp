#include "pipeline/session_file_index.h"

#include <algorithm>

namespace pictavo {

QStringList SessionFileIndex::keysOf(const QString &line) const
{
  // Only the fields callers look lines up by: the others (size, kind, tags, folder) are shared by
  // thousands of lines, and keeping them would make every removal walk all of those.
  const QStringList fields = QueueLineFields(line);
  QStringList keys{line};
  auto addField = [&](int index) {
    if (index < fields.size() && !fields[index].isEmpty() && !keys.contains(fields[index]))
      keys.append(fields[index]);
  };
  addField(0);
  if (queue_ == QueueId::Q1)
    addField(3);
  return keys;
}

void SessionFileIndex::add(const QString &fileName, const QString &line)
{
  const quint64 id = next_++;
  entries_.emplace(id, Entry{fileName, line});
  files_.insert(fileName);
  if (line.isEmpty())
    return;
  for (const QString &key : keysOf(line))
    keys_.insert(key, id);
}

std::optional<QString> SessionFileIndex::take(const QString &text)
{
  if (text.isEmpty())
    return std::nullopt;
  const QList<quint64> ids = keys_.values(text);
  if (ids.isEmpty())
    return std::nullopt;
  const quint64 oldest = *std::min_element(ids.begin(), ids.end());
  const auto it = entries_.find(oldest);
  const Entry entry = it->second;
  entries_.erase(it);
  files_.remove(entry.fileName);
  for (const QString &key : keysOf(entry.line))
    keys_.remove(key, oldest);
  return entry.fileName;
}

QStringList SessionFileIndex::takeAll()
{
  QStringList names;
  for (const auto &[id, entry] : entries_)
    names.append(entry.fileName);
  entries_.clear();
  keys_.clear();
  files_.clear();
  return names;
}

} // namespace pictavo
