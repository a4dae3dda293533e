/*
 * Reports each scroll bar move with the new top row and reads lines and the selection back as
 * text.
 */
#include "widgets/list_box.h"

#include <QScrollBar>

namespace pictavo {

TListBoxK::TListBoxK(QWidget *parent) : QListWidget(parent)
{
  // Wheel, keys and dragging all move this scroll bar, so one connection covers them all.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit scrolled(TopIndex()); });
}

void TListBoxK::InsertTop(const QString &line)
{
  insertItem(0, line);
  // Paints immediately instead of waiting for the event loop.
  repaint();
}

QString TListBoxK::SelectedText() const
{
  const QList<QListWidgetItem *> selected = selectedItems();
  if (selected.isEmpty())
    return {};
  return selected.first()->text();
}

int TListBoxK::TopIndex() const
{
  if (count() == 0)
    return -1;
  // The item under the viewport's top-left pixel; 0 when no row covers it.
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

QStringList TListBoxK::Lines() const
{
  QStringList lines;
  lines.reserve(count());
  for (int i = 0; i < count(); ++i)
    lines.append(item(i)->text());
  return lines;
}

} // namespace pictavo
