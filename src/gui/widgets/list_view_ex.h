#pragma once
// A report-style list view: rows of a caption and sub-items in columns, optionally with check boxes,
// read-only, whole-row selection. Rows are reached by index, with helpers for ranges of rows
// (delete, select), whole-row exchange and whole-list reads and writes for the settings.
//
// By default it shows its own item model, which the row helpers edit. A view of another model (such
// as the queue list) is set with setModel; the read helpers then read that model and the write
// helpers do nothing, since that model has its own rules.

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTreeView>

class QStandardItemModel;

namespace pictavo {

struct ListViewRow {
  QString caption;
  bool checked = false;
  QStringList subItems;
  bool operator==(const ListViewRow &) const = default;
};

class TListViewEx : public QTreeView {
  Q_OBJECT
  Q_PROPERTY(bool addToTop READ addToTop WRITE setAddToTop)
  Q_PROPERTY(bool checkBoxes READ checkBoxes WRITE setCheckBoxes)

public:
  explicit TListViewEx(QWidget *parent = nullptr);

  // Column captions and widths in pixels; the last column fills what is left.
  void SetColumns(const QList<QPair<QString, int>> &columns);

  // New rows from AddItem go to the top instead of the end.
  bool addToTop() const { return addToTop_; }
  void setAddToTop(bool on) { addToTop_ = on; }
  bool checkBoxes() const { return checkBoxes_; }
  void setCheckBoxes(bool on);

  // Whether the row helpers may edit: the view shows its own item model.
  bool ownsModel() const;

  int Count() const;
  // Adds a row (at the top with addToTop, else at the end); gives its index, -1 when not editable.
  int AddItem(const QString &caption, const QStringList &subItems = {}, bool checked = false);
  bool InsertRow(int row, const ListViewRow &value);

  ListViewRow Row(int row) const;
  bool SetRow(int row, const ListViewRow &value);
  QList<ListViewRow> Rows() const;
  void SetRows(const QList<ListViewRow> &rows);

  QString Caption(int row) const;
  // Sub-item i (from 0, the second column); empty when the row has fewer.
  QString SubItem(int row, int i) const;
  int SubItemCount(int row) const;
  bool SetSubItem(int row, int i, const QString &text);
  bool Checked(int row) const;
  bool SetChecked(int row, bool checked);

  // The first row from `from` on whose caption equals text (case-sensitive); -1 when none.
  int FindCaption(const QString &text, int from = 0) const;

  bool DeleteRow(int row);
  // Deletes rows first..last (inclusive, clamped to the list) in one change.
  bool DeleteRange(int first, int last);
  void Clear();

  // The current selected row (the first selected one); -1 without a selection.
  int SelectedRow() const;
  QList<int> SelectedRows() const;
  // Selects just this row and makes it current and visible; -1 selects nothing.
  void SelectRow(int row);
  // Selects rows first..last (inclusive, clamped) in addition to nothing else.
  void SelectRange(int first, int last);
  void SelectNone();

  // Swaps two whole rows (caption, check state, every sub-item). False, changing nothing, when an
  // index is out of range or the rows have different numbers of sub-items.
  bool ExchangeRows(int a, int b);

  // Repaint once for a batch of changes.
  void BeginUpdate();
  void EndUpdate();

signals:
  // A key was pressed while the view had the focus (before the view's own handling).
  void keyDown(QKeyEvent *event);
  void rowDoubleClicked(int row);
  // Rows were added, removed or changed through the helpers.
  void rowsChanged();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void fillRow(int row, const ListViewRow &value);
  QStandardItemModel *items_;
  bool addToTop_ = false;
  bool checkBoxes_ = false;
  int updateDepth_ = 0;
};

} // namespace pictavo
