#pragma once
// Finds the pictures-list lines that hold a page address without walking the whole list.
//
// Every line is filed under the path of its page address (what follows the host: "/photos/u/123/"
// of "http://host/photos/u/123/"), sorted, so the lines whose page address begins with a given one are
// a binary search away. A page address that is looked up is cut the same way; the lines found are then
// tested for holding the whole address. So an address is found when it is the beginning of a stored
// page address, either whole (with its scheme and host) or from its path on ("/photos/u/123/").
//
// Not thread-safe: its owner guards it together with the list it indexes.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace pictavo {

class PageAddressIndex {
public:
  void Clear();
  void Rebuild(const QStringList &lines);
  void Add(const QString &line);
  // Every indexed line that holds address as a substring (case-sensitive), in no particular order.
  // An address without "/" finds nothing.
  QStringList LinesHolding(const QString &address) const;
  int Size() const { return int(entries_.size()); }

  // Where the path of an address begins: after "://" and the host; without "://", at its first "/".
  // -1 when it has no path start ("/"); the length when it has a host but no "/" after it.
  static qsizetype PathStart(QStringView address);

private:
  struct Entry {
    QString line;       // shares the list's string
    qsizetype pathFrom; // the indexed address's path starts here; the key runs to the line's end
    QStringView key() const { return QStringView(line).mid(pathFrom); }
  };
  void addPieces(const QString &line, std::vector<Entry> &out) const;

  std::vector<Entry> entries_; // sorted by key, ordinal
};

} // namespace pictavo
