#pragma once
// Finds the files-list entries for a picture key without walking the whole list.
//
// Saved pictures are named beginning with their key (id, "_", secret), so every entry is filed under
// its file name lower-cased (ASCII letters), sorted. A look-up text is cut the same way (what follows
// its last "/"), the names that begin with that are a binary search away, and each of them is then
// tested for holding the whole text in its path, lower-cased.
//
// Not thread-safe: its owner guards it together with the list it indexes.

#include <QString>
#include <QStringList>
#include <vector>

namespace pictavo {

class FileNameIndex {
public:
  void Clear();
  // paths[i] is filed with position i.
  void Rebuild(const QStringList &paths);
  void Add(const QString &path, int position);
  // Positions (ascending) of the paths that hold text, both lower-cased, and whose file name begins
  // with the part of text after its last "/".
  std::vector<int> PositionsHolding(const QString &text) const;
  int Size() const { return int(entries_.size()); }

private:
  struct Entry {
    QString name;     // the file name, lower-cased
    QString path;     // lower-cased whole path, for the final test
    int position = 0; // in the files list
  };
  static Entry entryOf(const QString &path, int position);

  std::vector<Entry> entries_; // sorted by name, ordinal
};

} // namespace pictavo
