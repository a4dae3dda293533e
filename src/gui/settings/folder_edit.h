#pragma once
// A folder box: a line edit that takes a folder dropped from the file manager (its path replaces the
// text) and a "..." button beside it that opens a folder chooser. The line edit carries the
// settings name (edOutputPath), the whole box the name given + "Box".

#include <QLineEdit>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QToolButton;

namespace pictavo {

class FolderLineEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit FolderLineEdit(QWidget *parent = nullptr);

  // The local folder a drop of these addresses names: the first local path that is a folder, or
  // the folder of the first local file; empty when none.
  static QString DroppedFolder(const QList<QUrl> &urls);

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
};

class TFolderEdit : public QWidget {
  Q_OBJECT
public:
  TFolderEdit(const QString &name, QWidget *parent = nullptr);

  FolderLineEdit *edit() const { return edit_; }
  QToolButton *browseButton() const { return browse_; }
  QString text() const;
  void setText(const QString &text);

  // Replaces the folder chooser (tests): gets the current text, gives the chosen folder or empty.
  std::function<QString(const QString &current)> ChooseFolder;

private:
  void browseClick();

  FolderLineEdit *edit_;
  QToolButton *browse_;
};

} // namespace pictavo
