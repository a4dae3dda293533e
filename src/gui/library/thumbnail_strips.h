#pragma once
// The two thumbnail strips at the bottom of the main window: the session strip ("Session pictures",
// a frame for every picture saved in this run) and the search strip ("All pictures", the library
// search's results), each a horizontally scrolling box of TFrameX frames on its page of the bottom
// page control, with the selection and hover shared by both, and the picture menu of the frames.
//
// Frames are placed by the strip itself, each at the strip's LastFrameX, so adding one to a strip
// of hundreds costs one placement. Pictures come later from the thumbnail worker; a batch of them
// places the frames after the first one that changed width again.
//
// A strip holds at most kStripLimit frames: the session strip starts over, the search strip refuses
// with StripFullMessage().

#include "library/frame_x.h"
#include "library/strip_thumbnails.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace pictavo {

struct StripsContext {
  // The bottom page control with the pages "tsSessionPictures" and "tsAllPictures", and the splitter
  // above it (closing the search strip without session frames hides the area).
  QTabWidget *pcBottom = nullptr;
  QSplitter *splitterBottom = nullptr;
  // The pictures folder as resolved now.
  std::function<QString()> picturesFolder;
  // The strip area at least 172 px high (TFormMain::EnsureBottomArea).
  std::function<void()> ensureBottomArea;
  // "Locate in FlickR": the pictures list's line of a key, the site prefix, and opening an address.
  std::function<QString(const QString &imageIdX)> findPictureRecord;
  std::function<QString()> sitePrefix;
  std::function<void(const QString &address)> navigate;
  // Pictures made at once by the thumbnail worker.
  int thumbnailThreads = 2;
};

class TThumbnailStrips : public QObject {
  Q_OBJECT
public:
  static constexpr int kStripLimit = 500;
  static constexpr int kFrameHeight = 150;
  static constexpr int kFrameGap = 3;
  enum { SessionStrip = 0, SearchStrip = 1 };

  struct TStrip {
    QList<TFrameX *> FramesXAr; // oldest first
    QList<quint64> ids;         // the frames' thumbnail jobs, ascending
    int LastFrameX = 0;         // where the next frame goes, in the strip's content
    QScrollArea *ScrollBox = nullptr;
    QWidget *content = nullptr;
    int PrevPosition = 0; // the position that counted as "at the end" (session strip)
  };

  explicit TThumbnailStrips(StripsContext context, QObject *parent = nullptr);
  ~TThumbnailStrips() override;

  // A frame for the file on the strip "session" or "search"; false when none was added (unknown
  // strip, full search strip, missing file).
  bool AddFrame(const QString &stripId, const QString &file);
  bool AddSessionFrame(const QString &file);
  // Every frame of the strip freed; "invalid id" for an unknown strip.
  void ClearStrip(const QString &stripId);
  void ShowStripArea();
  // "All pictures" shown, the area at least 172 px high, the close button in front.
  void ShowSearchPage();
  // The "x" of "All pictures": back to the session strip, or the area hidden when it is empty.
  void bCloseSearchClick();

  // The library search's results: the search strip cleared and filled a slice at a time from the
  // event loop, so the window keeps answering; the strip-full message once at the end when more
  // pictures matched than the strip holds. searchFilled() follows.
  void FillSearchStrip(const QStringList &paths, bool limitReached);
  bool filling() const { return fillIndex_ < fillPaths_.size(); }

  // The thumbnail cache cut back on the worker, before any thumbnail is made.
  void PruneThumbnailCache();

  const TStrip &strip(int index) const { return strips_[index]; }
  TFrameX *selectedFrame() const { return selected_; }
  TFrameX *hoveredFrame() const { return hovered_; }
  QString selectedFile() const { return selectedFile_; }
  StripThumbnails *thumbnails() const { return thumbnails_; }

  QWidget *tsSessionPictures = nullptr;
  QWidget *tsAllPictures = nullptr;
  QScrollArea *sboxSession = nullptr;
  QScrollArea *sboxSearch = nullptr;
  QLabel *labelSessionHeader = nullptr;
  QLabel *labelSearchHeader = nullptr;
  QToolButton *bCloseSearch = nullptr;

  // The picture menu of every frame.
  QMenu *pmPicture = nullptr;
  QAction *piOpenFrame = nullptr;
  QAction *piAddTag = nullptr;
  QAction *piLocateInExplorer = nullptr;
  QAction *piLocateInFlickr = nullptr;

public slots:
  // The tag editor renamed a picture: the selected file and every frame of it follow the new name.
  void renameFile(const QString &oldPath, const QString &newPath, const QString &tags);

signals:
  // "Add tags" / "Edit tags" for the selected file.
  void editTagsRequested(const QString &path);
  // The search strip holds every frame of the last FillSearchStrip.
  void searchFilled();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildPage(int index, QWidget *page, const QString &boxName, const QString &header);
  void buildMenu();
  int stripIndex(const QString &stripId) const;
  void resetContent(TStrip &strip);
  void placeFrom(int index, int first);
  void syncRange(TStrip &strip);
  bool areaHidden() const;
  void fillSlice();
  void picturesReady(const QList<StripThumbnails::Delivery> &pictures);
  // Frame mouse handling and the menu.
  void frameMouseDown(TFrameX *frame);
  void frameEntered(TFrameX *frame);
  void frameDoubleClicked(TFrameX *frame);
  void frameMenu(TFrameX *frame, const QPoint &globalPos);
  void piOpenFrameClick();
  void piAddTagClick();
  void piLocateInExplorerClick();
  void piLocateInFlickrClick();

  StripsContext context_;
  TStrip strips_[2];
  QHash<quint64, TFrameX *> byId_;
  quint64 nextId_ = 1;
  QPointer<TFrameX> selected_;
  QPointer<TFrameX> hovered_;
  QString selectedFile_;
  StripThumbnails *thumbnails_ = nullptr;

  QStringList fillPaths_;
  qsizetype fillIndex_ = 0;
  bool fillLimitReached_ = false;
  QTimer *fillTimer_ = nullptr;
};

} // namespace pictavo
