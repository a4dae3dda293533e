/*
 * Keeps rows_ newest first and wraps every change in the matching model notification.
 * AddToListViewQueue inserts at index 0, and status and note changes emit dataChanged for the
 * status cell. The clean-ups mark rows in a flag list and let removeMarked delete them run by run.
 * Rows are found by exact caption through FindQueueRow, which reports a miss to the log sink.
 */
#include "pipeline/queue_list_model.h"

#include "pipeline/queue_lines.h"
#include "pipeline/queue_status_text.h"
#include "support/text_search.h"

namespace pictavo {

bool IsFinishedStatus(const QString &status)
{
  return status == kStatusDone || status == kStatusRequeued || status == kStatusAlreadyExists;
}

bool IsFailedStatus(const QString &status)
{
  return status == kStatusFailed || status == kStatusCanceled;
}

QueueListModel::QueueListModel(LogSink logMessage, QObject *parent)
    : QAbstractTableModel(parent), logMessage_(std::move(logMessage))
{
}

void QueueListModel::AddToListViewQueue(const QString &url, const QString &queueLine)
{
  beginInsertRows(QModelIndex(), 0, 0);
  rows_.prepend(QueueRow{url, QString(), queueLine});
  endInsertRows();
  // The trim runs after the insert and scans from the bottom, so the oldest finished rows go
  // first; 201 rows whose last is finished lose just that one.
  if (count() > kQueueListRowLimit)
    CleanupQueueList(kQueueListRowLimit);
}

void QueueListModel::SetListViewQueueStatus(const QString &s, const QString &status)
{
  const int index = FindQueueRow(s);
  if (index < 0)
    return;
  setRowStatus(index, status);
  // Limit 0 sweeps every finished row, not only the one just marked done.
  if (status == kStatusDone && !debugMode_)
    CleanupQueueList(0);
}

void QueueListModel::SetRowNote(const QString &s, const QString &note)
{
  const int index = FindQueueRow(s);
  if (index < 0 || rows_[index].note == note)
    return;
  rows_[index].note = note;
  const QModelIndex cell = this->index(index, StatusColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

int QueueListModel::FindQueueRow(const QString &text)
{
  // Scanning from the top finds the newest row with that caption, so a re-queued line's new row
  // gets the status, not its old "requeued" row with the same caption.
  for (int i = 0; i < count(); ++i)
    if (rows_[i].caption == text)
      return i;
  if (logMessage_)
    logMessage_(kItemNotFoundInQueue + text);
  return -1;
}

void QueueListModel::CleanupQueueList(int limit)
{
  QList<bool> marked(count(), false);
  int remaining = count();
  // For example, with limit 200 and 203 rows, finished at 202, 150, 100 and 50, rows 202, 150 and
  // 100 are marked; remaining reaches 200 and 50 stays.
  for (int i = count() - 1; i >= 0 && remaining > limit; --i) {
    if (IsFinishedStatus(rows_[i].status)) {
      marked[i] = true;
      --remaining;
    }
  }
  removeMarked(marked);
}

void QueueListModel::CleanupFailedRows()
{
  QList<bool> marked(count(), false);
  for (int i = 0; i < count(); ++i)
    marked[i] = IsFailedStatus(rows_[i].status);
  removeMarked(marked);
}

void QueueListModel::CancelWaitingRows()
{
  for (int i = 0; i < count(); ++i)
    if (rows_[i].status.isEmpty())
      setRowStatus(i, kStatusCanceled);
}

QList<QueueRow> QueueListModel::TakeFailedRowsForRequeue()
{
  QList<QueueRow> taken;
  // Walking from the bottom gives the rows oldest first. Marking each "requeued" keeps a second
  // call from taking it again.
  for (int i = count() - 1; i >= 0; --i) {
    if (!IsFailedStatus(rows_[i].status))
      continue;
    taken.append(rows_[i]);
    setRowStatus(i, kStatusRequeued);
  }
  return taken;
}

QString QueueListModel::RowAddress(int row) const
{
  if (row < 0 || row >= count())
    return QString();
  const QString address = Trim(ReplaceAll(rows_[row].caption, u"Q2:", u""));
  return address.contains(u"http") ? address : QString();
}

QString QueueListModel::RowClipboardText(int row) const
{
  if (row < 0 || row >= count())
    return QString();
  const QueueRow &r = rows_[row];
  return r.caption + u'\n' + statusText(r) + u'\n' + r.details;
}

void QueueListModel::setRowStatus(int index, const QString &status)
{
  if (rows_[index].status == status)
    return;
  rows_[index].status = status;
  // The note explains the old status, so any real status change drops it.
  rows_[index].note.clear();
  const QModelIndex cell = this->index(index, StatusColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void QueueListModel::removeMarked(const QList<bool> &marked)
{
  // Each run of marked rows, found from its last index back to its first, is removed with one
  // notification. Going bottom up keeps the indices of the runs above valid; marks at 1, 2 and 5
  // remove 5..5, then 1..2.
  int i = int(marked.size()) - 1;
  while (i >= 0) {
    if (!marked[i]) {
      --i;
      continue;
    }
    const int last = i;
    while (i >= 0 && marked[i])
      --i;
    const int first = i + 1;
    beginRemoveRows(QModelIndex(), first, last);
    rows_.remove(first, last - first + 1);
    endRemoveRows();
  }
}

int QueueListModel::rowCount(const QModelIndex &parent) const
{
  return parent.isValid() ? 0 : count();
}

int QueueListModel::columnCount(const QModelIndex &parent) const
{
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant QueueListModel::data(const QModelIndex &index, int role) const
{
  if (!index.isValid() || index.row() >= count())
    return QVariant();
  const QueueRow &r = rows_[index.row()];
  if (role == Qt::ToolTipRole && index.column() == StatusColumn && !r.note.isEmpty())
    return r.note;
  if (role != Qt::DisplayRole)
    return QVariant();
  switch (index.column()) {
  case PictureColumn:
    return r.caption;
  case StatusColumn:
    return statusText(r);
  case DetailsColumn:
    return r.details;
  default:
    return QVariant();
  }
}

QString QueueListModel::statusText(const QueueRow &row)
{
  // With a note, the shown status reads, for example, "failed: " followed by the note.
  return row.note.isEmpty() ? row.status : row.status + u": "_qs + row.note;
}

QVariant QueueListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  switch (section) {
  case PictureColumn:
    return u"picture"_qs;
  case StatusColumn:
    return u"status"_qs;
  case DetailsColumn:
    return u"details"_qs;
  default:
    return QVariant();
  }
}

} // namespace pictavo
