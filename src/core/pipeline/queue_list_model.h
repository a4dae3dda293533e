#pragma once
// The queue list: one row per queue line with its caption, status and the whole line, newest row
// first. It holds the list's rules (the 200-row limit, which rows count as finished or failed, the
// clean-ups, how a row is found by its caption); a window shows it through a view.
//
// It is an item model, so a view gets the usual change notifications: an added row is one insert at
// the top, a status change one dataChanged of that cell, and a clean-up removes each run of
// neighbouring rows with one notification (not one per row), so a view repaints once per run.
//
// Not thread-safe: it lives on the thread that owns it (the GUI thread in the window). Workers reach
// it through their host, which runs the call there.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>

namespace pictavo {

inline constexpr int kQueueListRowLimit = 200;

// Row statuses. A new row's status is empty (waiting).
inline const QString kStatusWaiting = QStringLiteral("");
inline const QString kStatusWorking = QStringLiteral("<working>");
inline const QString kStatusDone = QStringLiteral("done");
inline const QString kStatusAlreadyExists = QStringLiteral("already exists");
inline const QString kStatusFailed = QStringLiteral("failed");
inline const QString kStatusCanceled = QStringLiteral("canceled");
inline const QString kStatusRequeued = QStringLiteral("requeued");

// "done", "requeued" and "already exists".
bool IsFinishedStatus(const QString &status);
// "failed" and "canceled".
bool IsFailedStatus(const QString &status);

struct QueueRow {
  QString caption; // a q1 line's fileUrl, or "Q2: " and a q2 line's pageUrl
  QString status;
  QString details; // the whole queue line
  // Why the row stands as it does, when the status alone does not say (the site cannot be
  // reached); shown beside the status and gone with the next status change.
  QString note;
  bool operator==(const QueueRow &) const = default;
};

class QueueListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { PictureColumn, StatusColumn, DetailsColumn, ColumnCount };
  // Receives the "Item not found in queue: " notes (the window's LogMessage).
  using LogSink = std::function<void(const QString &message)>;

  explicit QueueListModel(LogSink logMessage = {}, QObject *parent = nullptr);

  void setLogSink(LogSink logMessage) { logMessage_ = std::move(logMessage); }
  // In debug mode a "done" row does not sweep the finished rows away, so the whole run stays visible.
  void setDebugMode(bool on) { debugMode_ = on; }
  bool debugMode() const { return debugMode_; }

  // Adds a waiting row at the top; past 200 rows, finished rows go from the bottom until 200 remain
  // (when too few are finished the list grows past 200). The window shows its queue panel and the
  // pause button on the insert notification.
  void AddToListViewQueue(const QString &url, const QString &queueLine);
  // Sets the status of the row FindQueueRow(s) gives. A "done" outside debug mode then removes
  // every finished row. A row no longer listed only leaves the "not found" note.
  void SetListViewQueueStatus(const QString &s, const QString &status);
  // Puts a note beside the status of the row FindQueueRow(s) gives; the status stays.
  void SetRowNote(const QString &s, const QString &note);
  // The first row from the top whose caption equals text (case-sensitive); -1 and the note
  // "Item not found in queue: " + text when none does.
  int FindQueueRow(const QString &text);
  // From the bottom up, deletes finished rows until the list holds limit rows or the top is reached.
  void CleanupQueueList(int limit);
  // Deletes every failed row.
  void CleanupFailedRows();

  // Cancel: every waiting row becomes "canceled"; rows in work keep their status.
  void CancelWaitingRows();
  // Re-queue: every failed row becomes "requeued"; gives those rows as they were, oldest first.
  QList<QueueRow> TakeFailedRowsForRequeue();

  // The address a row opens on a double click: the caption without "Q2:", trimmed; empty when it has
  // no "http".
  QString RowAddress(int row) const;
  // Caption, status and details on three lines: what Ctrl+C copies.
  QString RowClipboardText(int row) const;

  const QueueRow &row(int index) const { return rows_.at(index); }
  const QList<QueueRow> &rows() const { return rows_; }
  int count() const { return int(rows_.size()); }
  void setRowStatus(int index, const QString &status);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  // The status as shown: with the note after it when there is one.
  static QString statusText(const QueueRow &row);
  // Removes the rows whose flag is set, one notification per run of neighbours, bottom run first.
  void removeMarked(const QList<bool> &marked);

  QList<QueueRow> rows_;
  LogSink logMessage_;
  bool debugMode_ = false;
};

} // namespace pictavo
