#pragma once
// A list box that reports scrolling (scroll bar, wheel, keys alike) with the new top row, and takes
// lines at its top as the log and the message lists want them.

#include <QListWidget>

namespace pictavo {

class TListBoxK : public QListWidget {
  Q_OBJECT

public:
  explicit TListBoxK(QWidget *parent = nullptr);

  // Inserts the line as the first item and repaints at once.
  void InsertTop(const QString &line);
  // The selected line; empty without a selection.
  QString SelectedText() const;
  // The row shown at the top; -1 when empty.
  int TopIndex() const;
  QStringList Lines() const;

signals:
  // The visible rows moved; topIndex is the row now at the top.
  void scrolled(int topIndex);
};

} // namespace pictavo
