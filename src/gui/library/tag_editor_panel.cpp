/*
 * Builds the tag editor: the picture at the top left, and on the right the filename and tags form,
 * the button row and a hidden field holding the full path. Load fills every field from a path or
 * returns a message explaining why it cannot. The window reads editingPath and typedTags back when
 * it renames the file. The Update button and Return in the tags box both emit updateRequested, and
 * a left click on the picture emits pictureClicked through the event filter.
 */
#include "library/tag_editor_panel.h"

#include "library/image_holder.h"
#include "library/picture_fit.h"
#include "library/picture_tags.h"

#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {

TagEditorPanel::TagEditorPanel(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("tagEditor"));
  Image1x = new QLabel(this);
  Image1x->setObjectName(QStringLiteral("Image1x"));
  Image1x->setAccessibleName(tr("Last saved picture"));
  Image1x->setToolTip(tr("Open the last saved picture"));
  Image1x->setCursor(Qt::PointingHandCursor);
  // The minimum height keeps room for the picture before any file has been loaded.
  Image1x->setMinimumHeight(kPictureHeight);
  Image1x->installEventFilter(this);

  edFilename = new QLineEdit(this);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  edFilename->setReadOnly(true);
  ed_NewTags = new QLineEdit(this);
  ed_NewTags->setObjectName(QStringLiteral("ed_NewTags"));
  edEditingTagsFilename = new QLineEdit(this);
  edEditingTagsFilename->setObjectName(QStringLiteral("edEditingTagsFilename"));
  edEditingTagsFilename->setAccessibleName(tr("Path being edited"));
  // The full path lives only in this hidden field. editingPath reads it, so it stays valid while
  // the user edits the tags box.
  edEditingTagsFilename->hide();
  bUpdateTags = new QPushButton(tr("Update Tags"), this);
  bUpdateTags->setObjectName(QStringLiteral("bUpdateTags"));
  bCloseEditTags = new QPushButton(tr("Close"), this);
  bCloseEditTags->setObjectName(QStringLiteral("bCloseEditTags"));

  auto *form = new QFormLayout;
  auto *fileLabel = new QLabel(tr("Filename"), this);
  // Only the "&Tags" label has a mnemonic: Alt+T moves focus to ed_NewTags, and the filename label
  // gives no shortcut.
  fileLabel->setBuddy(edFilename);
  auto *tagsLabel = new QLabel(tr("&Tags"), this);
  tagsLabel->setBuddy(ed_NewTags);
  edFilename->setAccessibleName(tr("Filename"));
  ed_NewTags->setAccessibleName(tr("Tags"));
  form->addRow(fileLabel, edFilename);
  form->addRow(tagsLabel, ed_NewTags);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bUpdateTags);
  buttons->addWidget(bCloseEditTags);
  auto *right = new QVBoxLayout;
  right->addLayout(form);
  right->addStretch(1);
  right->addLayout(buttons);
  right->addWidget(edEditingTagsFilename);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(Image1x, 0, Qt::AlignTop);
  layout->addLayout(right, 1);

  connect(bUpdateTags, &QPushButton::clicked, this, &TagEditorPanel::updateRequested);
  connect(ed_NewTags, &QLineEdit::returnPressed, this, &TagEditorPanel::updateRequested);
  connect(bCloseEditTags, &QPushButton::clicked, this, &TagEditorPanel::closeRequested);
}

QString TagEditorPanel::Load(const QString &path)
{
  // The failing cases return before any field is touched, so the fields still show the previous
  // file.
  if (path.isEmpty())
    return QStringLiteral("No file to edit");
  if (!QFileInfo::exists(path))
    return QStringLiteral("Picture file ") + path + QStringLiteral(" does not exist");
  edFilename->setText(QFileInfo(path).fileName());
  // Putting the cursor at 0 shows the start of a name too long for the box.
  edFilename->setCursorPosition(0);
  ed_NewTags->setText(GetTagsFromFileName(path).trimmed());
  edEditingTagsFilename->setText(path);
  // The holder is 300 by 150, twice kPictureHeight wide and kPictureHeight high.
  ImageHolder holder(kPictureHeight * 2, kPictureHeight);
  // A picture that cannot be read leaves the one shown before.
  if (LoadPictureFitted(holder, path, fitHeight).ok()) {
    Image1x->setPixmap(QPixmap::fromImage(holder.picture()));
    // pictureWidth_ changes only on a successful load, so it keeps the width from the last picture
    // shown.
    pictureWidth_ = holder.picture().width();
  }
  // An empty message tells the caller the file is ready to edit.
  return QString();
}

QString TagEditorPanel::editingPath() const
{
  return edEditingTagsFilename->text();
}

QString TagEditorPanel::typedTags() const
{
  return ed_NewTags->text();
}

bool TagEditorPanel::eventFilter(QObject *watched, QEvent *event)
{
  // Only a left-button release counts. Returning true consumes it, so the label does nothing
  // further with that release.
  if (watched == Image1x && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    emit pictureClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace pictavo
