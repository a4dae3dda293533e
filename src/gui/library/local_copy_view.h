#pragma once
// The local-copy view of the single-picture page: when the picture shown was saved before, a small
// copy of it (gbImageLocal, imageLocal), a large preview over it while the mouse rests on it
// (gbImageLocalBig, imageLocalBig), and its tags read-only with the "edit tags" link; when it was
// not, the tags box open for typing and the save controls, or "(in queue)" while it waits in a queue.
//
// The window hands in how to find a saved copy and whether the picture is queued, so the view needs
// neither the pipeline nor the database itself.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QMenu;

namespace pictavo {

class PageKindPanels;
class TCaptionPanelK;

class LocalCopyView : public QObject {
  Q_OBJECT
public:
  struct Sources {
    // The saved copy of a picture id: the first existing file of the files list holding it.
    std::function<QString(const QString &imageId)> findLocalFile;
    // The picture waits in q1 (by its id) or its page in q2.
    std::function<bool(const QString &imageId)> queued;
  };

  // The small image's design size; the large preview is fitted to kBigHeight.
  static constexpr QSize kSmallSize{177, 74};
  static constexpr int kBigHeight = 320;

  LocalCopyView(PageKindPanels *panels, TCaptionPanelK *gbImageLocalBig, Sources sources,
                QObject *parent = nullptr);

  // Shows the saved copy of the picture, "(in queue)" or the save controls, and the picture sheet.
  void ShowLocalCopy(const QString &imageId);
  // The page was left: no copy, the large preview hidden (the panels clear their own fields).
  void Clear();

  // The path of the saved copy of the picture shown; empty when none.
  QString localPictureFn() const { return localPictureFn_; }
  // The copy was renamed (the tag editor): the view follows it and shows the new tags.
  void FollowRename(const QString &oldPath, const QString &newPath, const QString &tags);

  QLabel *imageLocalBig = nullptr;
  QMenu *popupImageLocal = nullptr; // "Open", "Locate on disk"

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void showBigPreview();
  void openLocalPicture() const;
  void showTagsReadOnly(const QString &tags);
  void showTagsEditable();

  QPointer<PageKindPanels> panels_;
  QPointer<TCaptionPanelK> big_;
  Sources sources_;
  QString localPictureFn_;
};

} // namespace pictavo
