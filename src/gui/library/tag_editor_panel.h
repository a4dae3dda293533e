#pragma once
// The tag editor's controls, the content of the floating panel panelEditTags ("Edit tags"): the
// picture (Image1x, fitted to its height), the file name (read-only, "Filename"), the new tags
// (ed_NewTags, "Tags"), "Update Tags" and "Close", and the hidden full path being edited
// (edEditingTagsFilename). Enter in ed_NewTags asks for the update as the button does.
//
// The panel only shows and asks; the window renames (RenameWithTags) and keeps its views in step.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pictavo {

class TagEditorPanel : public QWidget {
  Q_OBJECT
public:
  // The picture's height in the editor.
  static constexpr int kPictureHeight = 150;

  explicit TagEditorPanel(QWidget *parent = nullptr);

  // Fills the fields for the file; the message to show when it cannot be edited ("No file to edit",
  // "Picture file <path> does not exist"), else empty.
  QString Load(const QString &path);
  // The path being edited and the tags as typed.
  QString editingPath() const;
  QString typedTags() const;
  // The width the picture took at its last load (0 when none was loaded).
  int pictureWidth() const { return pictureWidth_; }

  QLabel *Image1x = nullptr;
  QLineEdit *edFilename = nullptr;
  QLineEdit *ed_NewTags = nullptr;
  QLineEdit *edEditingTagsFilename = nullptr;
  QPushButton *bUpdateTags = nullptr;
  QPushButton *bCloseEditTags = nullptr;

signals:
  void updateRequested();
  void closeRequested();
  void pictureClicked();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  int pictureWidth_ = 0;
};

} // namespace pictavo
