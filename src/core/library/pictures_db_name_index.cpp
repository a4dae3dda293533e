/*
 * Indexes a list of paths by their lower-cased file names, so a look-up text reaches its candidate
 * positions by binary search instead of a scan over every path. Rebuild files each path under its
 * list position and sorts once. Add inserts one entry at its sorted place. PositionsHolding
 * narrows the search to names that begin with the text's last segment, then checks each
 * candidate's whole path. The sorts and both bound searches use the same ordinal comparison, and
 * the searches rely on that.
 */
#include "library/pictures_db_name_index.h"

#include "support/text_search.h"

#include <algorithm>

namespace pictavo {
namespace {

QStringView afterLastSlash(QStringView path)
{
  // With no slash lastIndexOf gives -1, so the whole string is the name; "a/b" gives "b", and "a/"
  // gives an empty name.
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? path : path.mid(slash + 1);
}

bool nameLess(QStringView a, QStringView b)
{
  // Ordinal order; it must match the order used by the sorts, or lower_bound can land past
  // matching entries.
  return a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace

FileNameIndex::Entry FileNameIndex::entryOf(const QString &path, int position)
{
  Entry e;
  e.path = LowerAscii(path);
  e.name = afterLastSlash(e.path).toString();
  e.position = position;
  return e;
}

void FileNameIndex::Clear()
{
  entries_.clear();
}

void FileNameIndex::Rebuild(const QStringList &paths)
{
  std::vector<Entry> entries;
  entries.reserve(size_t(paths.size()));
  for (int i = 0; i < paths.size(); ++i)
    entries.push_back(entryOf(paths[i], i));
  // stable_sort keeps equal names in list order, so entries with the same name keep ascending
  // positions.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry &a, const Entry &b) { return nameLess(a.name, b.name); });
  entries_ = std::move(entries);
}

void FileNameIndex::Add(const QString &path, int position)
{
  Entry e = entryOf(path, position);
  // upper_bound places the new entry after every existing equal name, which keeps that order.
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), e,
                                   [](const Entry &a, const Entry &b) { return nameLess(a.name, b.name); });
  entries_.insert(at, std::move(e));
}

std::vector<int> FileNameIndex::PositionsHolding(const QString &text) const
{
  std::vector<int> found;
  const QString lower = LowerAscii(text);
  // A text ending in "/" gives an empty start: lower_bound then returns the first entry and every
  // name begins with it, so all paths are tested.
  const QStringView start = afterLastSlash(lower);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), start,
                             [](const Entry &e, QStringView s) { return nameLess(e.name, s); });
  for (; it != entries_.end() && QStringView(it->name).startsWith(start); ++it) {
    if (it->path.contains(lower))
      found.push_back(it->position);
  }
  // Entries are walked in name order, not position order, hence the sort.
  std::sort(found.begin(), found.end());
  return found;
}

} // namespace pictavo
