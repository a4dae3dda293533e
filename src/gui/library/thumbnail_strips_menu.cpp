// The strips' selection and hover, the picture menu of the frames and its commands, and following
// a picture renamed by the tag editor.

#include "library/frame_x.h"
#include "library/page_from_file_name.h"
#include "library/picture_tags.h"
#include "library/thumbnail_strips.h"
#include "platform/shell_commands.h"
#include "support/user_messages.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

namespace pictavo {

// The menu is parented to the bottom page control; each item is added with its member slot and
// given an object name so it can be found by name.
void TThumbnailStrips::buildMenu()
{
  pmPicture = new QMenu(context_.pcBottom);
  pmPicture->setObjectName(QStringLiteral("pmPicture"));
  pmPicture->setAccessibleName(QStringLiteral("Picture menu"));
  const auto item = [this](const QString &name, const QString &caption, void (TThumbnailStrips::*slot)()) {
    QAction *a = pmPicture->addAction(caption, this, slot);
    a->setObjectName(name);
    return a;
  };
  piOpenFrame =
      item(QStringLiteral("piOpenFrame"), QStringLiteral("Open"), &TThumbnailStrips::piOpenFrameClick);
  piAddTag = item(QStringLiteral("piAddTag"), QStringLiteral("Add tags"), &TThumbnailStrips::piAddTagClick);
  piLocateInExplorer = item(QStringLiteral("piLocateInExplorer"), QStringLiteral("Locate in explorer"),
                            &TThumbnailStrips::piLocateInExplorerClick);
  piLocateInFlickr = item(QStringLiteral("piLocateInFlickr"), QStringLiteral("Locate in FlickR"),
                          &TThumbnailStrips::piLocateInFlickrClick);
}

// Recolours only when the selection moves to another frame. The file name is copied so the menu
// commands still have a path after the frame is freed and selected_ turns null.
void TThumbnailStrips::frameMouseDown(TFrameX *frame)
{
  if (frame != selected_) {
    if (selected_)
      selected_->setColor(TFrameX::normalColor());
    frame->setColor(TFrameX::selectedColor());
  }
  selected_ = frame;
  selectedFile_ = frame->frameFn;
}

// The selected frame keeps its selection colour while hovered, and the frame hovered before
// returns to normal unless it is the selected one, so at most one frame shows the hover colour.
void TThumbnailStrips::frameEntered(TFrameX *frame)
{
  if (frame == hovered_)
    return;
  if (hovered_ && hovered_ != selected_)
    hovered_->setColor(TFrameX::normalColor());
  if (frame != selected_)
    frame->setColor(TFrameX::hoveredColor());
  hovered_ = frame;
}

// Selecting before opening keeps selectedFile_ and the colours on the frame that was opened.
void TThumbnailStrips::frameDoubleClicked(TFrameX *frame)
{
  frameMouseDown(frame);
  ShellOpen(frame->frameFn);
}

void TThumbnailStrips::frameMenu(TFrameX *frame, const QPoint &globalPos)
{
  Q_UNUSED(frame);
  // Every command of the menu acts on selectedFile_, so the caption follows that file's name:
  // "Edit tags" when its tags are non-blank, "Add tags" otherwise.
  piAddTag->setText(GetTagsFromFileName(selectedFile_).trimmed().isEmpty() ? QStringLiteral("Add tags")
                                                                           : QStringLiteral("Edit tags"));
  pmPicture->popup(globalPos);
}

void TThumbnailStrips::piOpenFrameClick()
{
  // Programs start from an argument list here, so the path goes as it is, without the quotes a
  // command line would need.
  if (!selectedFile_.isEmpty())
    ShellOpen(selectedFile_);
}

void TThumbnailStrips::piAddTagClick()
{
  emit editTagsRequested(selectedFile_);
}

void TThumbnailStrips::piLocateInExplorerClick()
{
  if (!selectedFile_.isEmpty())
    ShowInExplorer(selectedFile_);
}

void TThumbnailStrips::piLocateInFlickrClick()
{
  // A missing findPictureRecord or sitePrefix callback yields an empty record or prefix instead of
  // a call. The message and the address are handled independently, so one click can show an info
  // box and also navigate, the latter only with a navigate callback.
  const auto find = [this](const QString &imageIdX) {
    return context_.findPictureRecord ? context_.findPictureRecord(imageIdX) : QString();
  };
  const PageTarget target =
      GotoPageFromFileName(selectedFile_, find, context_.sitePrefix ? context_.sitePrefix() : QString());
  if (!target.message.isEmpty())
    ShowInfo(target.message);
  if (!target.address.isEmpty() && context_.navigate)
    context_.navigate(target.address);
}

void TThumbnailStrips::renameFile(const QString &oldPath, const QString &newPath, const QString &tags)
{
  if (selectedFile_ == oldPath)
    selectedFile_ = newPath;
  // Both strips are scanned because the same file can have a frame on each, and every matching
  // frame is updated, not just the first; the selected file was moved first so the menu keeps
  // acting on the renamed picture.
  for (int index : {SearchStrip, SessionStrip}) {
    for (TFrameX *frame : std::as_const(strips_[index].FramesXAr)) {
      if (frame->frameFn != oldPath)
        continue;
      frame->frameFn = newPath;
      frame->SetComment(tags);
      // The hint and the name screen readers use follow the new name.
      frame->setHint(TFrameX::HintOf(newPath));
    }
  }
}

} // namespace pictavo
