/*
 * Builds the folder box used for the pictures folder. FolderLineEdit accepts a drag only when
 * DroppedFolder finds a local folder in the dragged addresses, and on drop replaces its whole text
 * with that folder. TFolderEdit puts that edit beside a "..." button whose click asks ChooseFolder
 * for a folder, starting from the current text. The drag-enter, drag-move and drop handlers each
 * ask DroppedFolder, so a drag is taken exactly when it names something local; anything else falls
 * through to QLineEdit's own handling.
 */
#include "settings/folder_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace pictavo {

FolderLineEdit::FolderLineEdit(QWidget *parent) : QLineEdit(parent)
{
  // Drops must be enabled here for the drag handlers below to be called at all.
  setAcceptDrops(true);
}

QString FolderLineEdit::DroppedFolder(const QList<QUrl> &urls)
{
  for (const QUrl &url : urls) {
    if (!url.isLocalFile())
      continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isDir())
      return info.absoluteFilePath();
    // A file gives the folder it lies in; a local path that does not exist is skipped, and the
    // next address is tried.
    if (info.exists())
      return info.absolutePath();
  }
  return QString();
}

void FolderLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
  // Accepting in both enter and move keeps the drop allowed while the pointer travels over the
  // box.
  if (event->mimeData()->hasUrls() && !DroppedFolder(event->mimeData()->urls()).isEmpty())
    event->acceptProposedAction();
  else
    QLineEdit::dragEnterEvent(event);
}

void FolderLineEdit::dragMoveEvent(QDragMoveEvent *event)
{
  if (event->mimeData()->hasUrls() && !DroppedFolder(event->mimeData()->urls()).isEmpty())
    event->acceptProposedAction();
  else
    QLineEdit::dragMoveEvent(event);
}

void FolderLineEdit::dropEvent(QDropEvent *event)
{
  const QString folder = event->mimeData()->hasUrls() ? DroppedFolder(event->mimeData()->urls()) : QString();
  if (folder.isEmpty()) {
    QLineEdit::dropEvent(event);
    return;
  }
  // The folder replaces the text rather than being inserted at the drop point.
  setText(folder);
  event->acceptProposedAction();
}

TFolderEdit::TFolderEdit(const QString &name, QWidget *parent)
    : QWidget(parent), edit_(new FolderLineEdit(this)), browse_(new QToolButton(this))
{
  setObjectName(name + QStringLiteral("Box"));
  edit_->setObjectName(name);
  browse_->setText(QStringLiteral("..."));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit_, 1);
  row->addWidget(browse_);
  // This is the default chooser, a folder dialog opened at the current text; tests may assign
  // their own.
  ChooseFolder = [this](const QString &current) {
    return QFileDialog::getExistingDirectory(this, QString(), current);
  };
  connect(browse_, &QToolButton::clicked, this, &TFolderEdit::browseClick);
}

QString TFolderEdit::text() const
{
  return edit_->text();
}
void TFolderEdit::setText(const QString &text)
{
  edit_->setText(text);
}

void TFolderEdit::browseClick()
{
  // An unset ChooseFolder, or an empty result such as a cancelled dialog, leaves the text as it
  // was.
  const QString chosen = ChooseFolder ? ChooseFolder(edit_->text()) : QString();
  if (!chosen.isEmpty())
    edit_->setText(chosen);
}

} // namespace pictavo
