/*
 * Keeps rows in its own QStandardItemModel and edits them only through fillRow, which rewrites
 * every cell of a row. Per-row sub-item counts and, without check boxes, check states live in
 * roles on the caption cell, so reading a row back gives what was written. Each single change
 * emits rowsChanged at once, unless inside BeginUpdate/EndUpdate, which emits it once at the
 * outermost end. After setModel with another model, ownsModel is false: reads go to that model and
 * writes return false or do nothing.
 */
#include "widgets/list_view_ex.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <algorithm>

namespace pictavo {

namespace {
// Kept on the caption item: a row's own number of sub-items (the model has one column count for
// all rows) and its check state while no check boxes are shown.
constexpr int kSubItemCountRole = Qt::UserRole + 1;
constexpr int kCheckedRole = Qt::UserRole + 2;
} // namespace

// items_ is parented to the view and stays alive after another model is set.
TListViewEx::TListViewEx(QWidget *parent) : QTreeView(parent), items_(new QStandardItemModel(this))
{
  setModel(items_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(true);
  connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
    if (index.isValid())
      emit rowDoubleClicked(index.row());
  });
}

bool TListViewEx::ownsModel() const { return model() == items_; }

void TListViewEx::SetColumns(const QList<QPair<QString, int>> &columns)
{
  QStringList captions;
  for (const auto &c : columns)
    captions.append(c.first);
  // On another model only the widths are applied; a width of 0 or less keeps the column's current
  // width.
  if (ownsModel()) {
    items_->setColumnCount(int(columns.size()));
    items_->setHorizontalHeaderLabels(captions);
  }
  for (int i = 0; i < columns.size(); ++i) {
    if (columns[i].second > 0)
      setColumnWidth(i, columns[i].second);
  }
}

void TListViewEx::setCheckBoxes(bool on)
{
  if (on == checkBoxes_)
    return;
  // Keep each row's state while the way it is shown changes.
  const QList<ListViewRow> rows = Rows();
  checkBoxes_ = on;
  // SetRows rebuilds every row in the new form, emitting rowsChanged once.
  if (ownsModel())
    SetRows(rows);
}

int TListViewEx::Count() const { return model() ? model()->rowCount() : 0; }

int TListViewEx::AddItem(const QString &caption, const QStringList &subItems, bool checked)
{
  const int row = addToTop_ ? 0 : Count();
  return InsertRow(row, {caption, checked, subItems}) ? row : -1;
}

bool TListViewEx::InsertRow(int row, const ListViewRow &value)
{
  // row == Count() is allowed and appends.
  if (!ownsModel() || row < 0 || row > Count())
    return false;
  items_->insertRow(row);
  fillRow(row, value);
  if (updateDepth_ == 0)
    emit rowsChanged();
  return true;
}

void TListViewEx::fillRow(int row, const ListViewRow &value)
{
  const int columns = int(value.subItems.size()) + 1;
  // Columns only grow: a row with more sub-items widens the model for every row.
  if (items_->columnCount() < columns)
    items_->setColumnCount(columns);
  for (int c = 0; c < items_->columnCount(); ++c) {
    // Cells past the row's own sub-items get empty text; a row with one sub-item in a three-column
    // model holds caption, its sub-item and "", with a stored count of 1.
    auto *item = new QStandardItem(c == 0 ? value.caption
                                          : (c - 1 < value.subItems.size() ? value.subItems[c - 1] : QString()));
    item->setEditable(false);
    if (c == 0) {
      item->setData(int(value.subItems.size()), kSubItemCountRole);
      if (checkBoxes_) {
        item->setCheckable(true);
        item->setCheckState(value.checked ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setData(value.checked, kCheckedRole);
      }
    }
    items_->setItem(row, c, item);
  }
}

ListViewRow TListViewEx::Row(int row) const
{
  ListViewRow value;
  if (row < 0 || row >= Count())
    return value;
  value.caption = Caption(row);
  value.checked = Checked(row);
  // Only the stored count is read, so padding cells never come back as sub-items.
  const int n = SubItemCount(row);
  for (int i = 0; i < n; ++i)
    value.subItems.append(SubItem(row, i));
  return value;
}

bool TListViewEx::SetRow(int row, const ListViewRow &value)
{
  if (!ownsModel() || row < 0 || row >= Count())
    return false;
  fillRow(row, value);
  if (updateDepth_ == 0)
    emit rowsChanged();
  return true;
}

QList<ListViewRow> TListViewEx::Rows() const
{
  QList<ListViewRow> rows;
  for (int r = 0; r < Count(); ++r)
    rows.append(Row(r));
  return rows;
}

void TListViewEx::SetRows(const QList<ListViewRow> &rows)
{
  if (!ownsModel())
    return;
  BeginUpdate();
  // Column count is kept, so columns widened by earlier rows remain.
  items_->removeRows(0, items_->rowCount());
  for (int r = 0; r < rows.size(); ++r) {
    items_->insertRow(r);
    fillRow(r, rows[r]);
  }
  EndUpdate();
}

QString TListViewEx::Caption(int row) const
{
  if (row < 0 || row >= Count())
    return {};
  return model()->index(row, 0).data(Qt::DisplayRole).toString();
}

int TListViewEx::SubItemCount(int row) const
{
  if (row < 0 || row >= Count())
    return 0;
  if (ownsModel())
    return items_->index(row, 0).data(kSubItemCountRole).toInt();
  // Another model has no per-row count: every column after the caption counts.
  return std::max(0, model()->columnCount() - 1);
}

QString TListViewEx::SubItem(int row, int i) const
{
  if (i < 0 || i >= SubItemCount(row))
    return {};
  return model()->index(row, i + 1).data(Qt::DisplayRole).toString();
}

bool TListViewEx::SetSubItem(int row, int i, const QString &text)
{
  if (!ownsModel() || row < 0 || row >= Count() || i < 0)
    return false;
  ListViewRow value = Row(row);
  // Pads with empty sub-items: i = 3 on a row with one sub-item gives four, the last being text.
  while (value.subItems.size() <= i)
    value.subItems.append(QString());
  value.subItems[i] = text;
  return SetRow(row, value);
}

bool TListViewEx::Checked(int row) const
{
  if (row < 0 || row >= Count())
    return false;
  const QModelIndex index = model()->index(row, 0);
  // Another model is read through its standard check state.
  if (!ownsModel() || checkBoxes_)
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  return index.data(kCheckedRole).toBool();
}

bool TListViewEx::SetChecked(int row, bool checked)
{
  if (!ownsModel() || row < 0 || row >= Count())
    return false;
  QStandardItem *item = items_->item(row, 0);
  if (checkBoxes_)
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  else
    item->setData(checked, kCheckedRole);
  if (updateDepth_ == 0)
    emit rowsChanged();
  return true;
}

int TListViewEx::FindCaption(const QString &text, int from) const
{
  // A negative from starts at row 0.
  for (int r = std::max(0, from); r < Count(); ++r) {
    if (Caption(r) == text)
      return r;
  }
  return -1;
}

bool TListViewEx::DeleteRow(int row) { return DeleteRange(row, row); }

bool TListViewEx::DeleteRange(int first, int last)
{
  first = std::max(first, 0);
  // With five rows, (-2, 10) becomes 0..4; on an empty list last is -1, so nothing is deleted and
  // false is returned.
  last = std::min(last, Count() - 1);
  if (!ownsModel() || first > last)
    return false;
  items_->removeRows(first, last - first + 1);
  if (updateDepth_ == 0)
    emit rowsChanged();
  return true;
}

void TListViewEx::Clear()
{
  if (ownsModel() && Count() > 0)
    DeleteRange(0, Count() - 1);
}

int TListViewEx::SelectedRow() const
{
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty())
    return -1;
  const QModelIndex current = currentIndex();
  // The current row wins when it is among the selected ones; otherwise the lowest selected row.
  if (current.isValid() && rows.contains(current.row()))
    return current.row();
  return rows.first();
}

QList<int> TListViewEx::SelectedRows() const
{
  QList<int> rows;
  if (!selectionModel())
    return rows;
  for (const QModelIndex &index : selectionModel()->selectedRows())
    rows.append(index.row());
  // Sorted ascending so callers see rows in list order, whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TListViewEx::SelectRow(int row)
{
  if (row < 0 || row >= Count()) {
    SelectNone();
    return;
  }
  const QModelIndex index = model()->index(row, 0);
  // Replaces any selection with the whole row and moves the current index there.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void TListViewEx::SelectRange(int first, int last)
{
  first = std::max(first, 0);
  last = std::min(last, Count() - 1);
  // The old selection is cleared even when the clamped range is empty.
  selectionModel()->clearSelection();
  if (first > last)
    return;
  const QItemSelection range(model()->index(first, 0), model()->index(last, model()->columnCount() - 1));
  selectionModel()->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TListViewEx::SelectNone()
{
  if (selectionModel())
    selectionModel()->clearSelection();
}

bool TListViewEx::ExchangeRows(int a, int b)
{
  if (!ownsModel() || a < 0 || b < 0 || a >= Count() || b >= Count())
    return false;
  if (a == b)
    return true;
  const ListViewRow rowA = Row(a);
  const ListViewRow rowB = Row(b);
  // Rows of unequal sub-item counts are refused, leaving both rows as they were.
  if (rowA.subItems.size() != rowB.subItems.size())
    return false;
  BeginUpdate();
  fillRow(a, rowB);
  fillRow(b, rowA);
  EndUpdate();
  return true;
}

void TListViewEx::BeginUpdate()
{
  // Only the outermost call disables painting; nested calls just count.
  if (updateDepth_++ == 0)
    setUpdatesEnabled(false);
}

void TListViewEx::EndUpdate()
{
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateDepth_ == 0)
    return;
  if (--updateDepth_ == 0) {
    setUpdatesEnabled(true);
    // Emitted at the outermost end even when nothing changed inside the batch.
    emit rowsChanged();
  }
}

void TListViewEx::keyPressEvent(QKeyEvent *event)
{
  // Listeners see the key first; the view still handles it afterwards.
  emit keyDown(event);
  QTreeView::keyPressEvent(event);
}

} // namespace pictavo
