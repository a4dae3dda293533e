#include "library/pictures_db_page_index.h"

#include <algorithm>

namespace pictavo {
namespace {

bool keyLess(QStringView a, QStringView b)
{
  return a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace

qsizetype PageAddressIndex::PathStart(QStringView address)
{
  const qsizetype scheme = address.indexOf(u"://");
  if (scheme >= 0) {
    const qsizetype slash = address.indexOf(u'/', scheme + 3);
    return slash >= 0 ? slash : address.size();
  }
  return address.indexOf(u'/');
}

void PageAddressIndex::Clear()
{
  entries_.clear();
}

void PageAddressIndex::addPieces(const QString &line, std::vector<Entry> &out) const
{
  // A valid line (key|page|stamp) is filed under its page address. A damaged one is filed under every
  // piece after its key, or under the whole line when it has no "|", so a look-up still meets it and
  // can report it as damaged, as a walk over the list would.
  const QStringView view(line);
  std::vector<std::pair<qsizetype, qsizetype>> pieces; // start, length
  qsizetype from = 0;
  for (;;) {
    const qsizetype bar = view.indexOf(u'|', from);
    pieces.emplace_back(from, (bar < 0 ? view.size() : bar) - from);
    if (bar < 0)
      break;
    from = bar + 1;
  }
  auto file = [&](std::pair<qsizetype, qsizetype> piece) {
    const qsizetype path = PathStart(view.mid(piece.first, piece.second));
    if (path >= 0)
      out.push_back(Entry{line, piece.first + path});
  };
  if (pieces.size() == 3) {
    file(pieces[1]);
  } else if (pieces.size() == 1) {
    file(pieces[0]);
  } else {
    for (size_t i = 1; i < pieces.size(); ++i)
      file(pieces[i]);
  }
}

void PageAddressIndex::Rebuild(const QStringList &lines)
{
  std::vector<Entry> entries;
  entries.reserve(size_t(lines.size()));
  for (const QString &line : lines)
    addPieces(line, entries);
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return keyLess(a.key(), b.key()); });
  entries_ = std::move(entries);
}

void PageAddressIndex::Add(const QString &line)
{
  std::vector<Entry> added;
  addPieces(line, added);
  for (Entry &e : added) {
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), e, [](const Entry &a, const Entry &b) {
      return keyLess(a.key(), b.key());
    });
    entries_.insert(at, std::move(e));
  }
}

QStringList PageAddressIndex::LinesHolding(const QString &address) const
{
  QStringList found;
  const qsizetype path = PathStart(address);
  if (path < 0)
    return found;
  const QStringView wanted = QStringView(address).mid(path);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), wanted,
                             [](const Entry &e, QStringView w) { return keyLess(e.key(), w); });
  for (; it != entries_.end() && it->key().startsWith(wanted, Qt::CaseSensitive); ++it) {
    if (it->line.contains(address, Qt::CaseSensitive) && (found.isEmpty() || found.last() != it->line))
      found.append(it->line);
  }
  return found;
}

} // namespace pictavo
