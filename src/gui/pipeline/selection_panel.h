#pragma once
// The content of panelSelectPictures ("Download Multiple Pictures"): the listing shown in the main
// browser as one TFrameThumbnail per picture, with the paging row above and the save controls below.
//
//   paging row (TPagingRow)
//   sbSelectPictures > FlowPanel1 > frame_thumb_1, frame_thumb_2, ...
//   "select all" "select none" | My tags (for all images): edImageTags2 | cbImageSizeToSave2 |
//   edOutputPathInner2 "..." | "Save selected" | "maximize" | what the listing still lacks
//
// FillSelectionPanel gets the listing reader's thumbnail lines; each new frame's thumbnail is asked
// of the thumbnail worker through ieThumbsQueue. bRefreshStatusClick marks the pictures already saved
// (pictures database) or queued (q1, q2, queue_temp). The save commands queue page lines through the
// pipeline. Everything here runs on the GUI thread.

#include "pipeline/frame_thumbnail.h"
#include "recognition/paging_row.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;

namespace pictavo {

class Pipeline;
class PicturesDb;
class PipelineQueues;
class QueueListModel;
class TLinkLabel;
class TThreadStringList;

struct SelectionPanelContext {
  // For the status marks; both required.
  PicturesDb *picturesDb = nullptr;
  PipelineQueues *queues = nullptr;
  // For the save commands; none: they queue nothing.
  Pipeline *pipeline = nullptr;
  QueueListModel *queueList = nullptr;
  // Thumbnail jobs "frame name|thumbnail address"; thumbsQueued wakes their worker.
  TThreadStringList *ieThumbsQueue = nullptr;
  std::function<void()> thumbsQueued;
  // The window's paging fields and "http://" + the photo site's host.
  PagingFields *paging = nullptr;
  std::function<QString()> sitePrefix;
  // The text of the address box (Save pages with Shift).
  std::function<QString()> addressBoxText;
  // Save selected queued count pictures: the window opens its queue panel and shows the notice.
  std::function<void(int count)> selectedQueued;
  // Save pages queued count listing pages: the window opens its queue panel.
  std::function<void(int count)> pagesQueued;
  // A line for the "Messages" panel ("unknown page type: ...").
  std::function<void(const QString &line)> logMessage;
};

class TSelectionPanel : public QWidget {
  Q_OBJECT
public:
  TSelectionPanel(SelectionPanelContext context, QWidget *parent = nullptr);

  // Frames for the lines (page address|thumbnail address|title) of display kind 1, 2 or 3. The same
  // lines as shown leave everything as it is (a re-read of the same listing keeps ticks and
  // thumbnails); other kinds leave the panel empty.
  void FillSelectionPanel(const QStringList &lines, int displayKind);
  // Frees every frame and scrolls back to the top left; forgets the lines shown.
  void ClearSelectionThumbnails();
  // The saved and queued marks of every frame, and the summary line.
  void bRefreshStatusClick();
  // Select all (true) / select none (false): every frame that is not saved.
  void bPhotosetPage_SelectAllClick(bool select);
  // Save selected: one picture page line per ticked frame not saved and not queued.
  void bPhotosetPage_DownloadSelectedClick();
  // Save pages: the pages of the listing as listing lines; shift: the address box's page only.
  void bSaveAllPagesClick(TPagingRow::SavePages which, bool shift);

  // The thumbnail jobs' list and what wakes their worker, when they are made after the panel.
  void setThumbnailQueue(TThreadStringList *queue, std::function<void()> queued)
  {
    context_.ieThumbsQueue = queue;
    context_.thumbsQueued = std::move(queued);
  }

  const QStringList &shownThumbLines() const { return shownThumbLines_; }
  const std::vector<TFrameThumbnail *> &frames() const { return frames_; }
  // frame_thumb_<n>, n from 1; nullptr when there is none.
  TFrameThumbnail *frameNamed(const QString &name) const;
  // The thumbnail worker's answer: the picture for the frame named, when that frame still shows the
  // thumbnail address the job was for.
  void SetFrameThumbnail(const QString &frameName, const QString &thumbnailUrl, const QImage &picture);
  // The border's side of the frames shown now (what thumbnails are fitted to); 0 with none.
  int thumbnailSide() const { return geometry_.border; }

  TPagingRow *pagingRow = nullptr;
  QScrollArea *sbSelectPictures = nullptr;
  QWidget *FlowPanel1 = nullptr;
  QPushButton *bPhotosetPage_SelectAll = nullptr;
  QPushButton *bPhotosetPage_SelectNone = nullptr;
  QLineEdit *edImageTags2 = nullptr;
  QComboBox *cbImageSizeToSave2 = nullptr;
  QLineEdit *edOutputPathInner2 = nullptr;
  QPushButton *btnOpenSubfolder = nullptr;
  QPushButton *bPhotosetPage_DownloadSelected = nullptr;
  TLinkLabel *bMaximizeMulti = nullptr;
  QLabel *lblListingStatus = nullptr;
  QMenu *popupThumbnail = nullptr;

signals:
  void navigate(const QString &address);
  void maximize();
  void openSubfolder();

private:
  void buildLayout();
  void ImageThumbClick(TFrameThumbnail *frame);
  void showThumbnailMenu(TFrameThumbnail *frame, const QPoint &at);
  // The queues' lines, read once per refresh, one per text line.
  QString queuedText() const;
  bool isQueued(const TFrameThumbnail *frame, const QString &queued) const;
  int sizeIndex() const;
  QString tagsForLines() const;
  QString folderForLines() const;

  SelectionPanelContext context_;
  TFrameThumbnail::Geometry geometry_;
  QStringList shownThumbLines_;
  std::vector<TFrameThumbnail *> frames_;
  QPointer<TFrameThumbnail> menuFrame_;
};

} // namespace pictavo
