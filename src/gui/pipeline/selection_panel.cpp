/*
 * Builds the listing panel: a paging row, a scroll box whose flow panel holds one TFrameThumbnail
 * per listing line, a row of bulk controls, a status label and the thumbnail menu.
 * FillSelectionPanel creates and places the frames and queues one "name|thumbnail address" job per
 * frame; SetFrameThumbnail later finds the frame by that name and hands it the picture.
 * bRefreshStatusClick checks each frame against the pictures database and the pipeline queues and
 * recolours it, while clicks and the select buttons tick frames not yet saved. menuFrame_ follows
 * the last frame hovered or right-clicked and is what the menu commands act on.
 */
#include "pipeline/selection_panel.h"

#include "library/pictures_db.h"
#include "pipeline/pipeline_queues.h"
#include "platform/shell_commands.h"
#include "support/text_search.h"
#include "support/thread_string_list.h"
#include "widgets/link_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// The margin around and between frames in this panel; frame names are the prefix below plus a
// 1-based number that frameNamed parses back.
constexpr int kFrameGap = 5;
const QString kFrameNamePrefix = QStringLiteral("frame_thumb_");

QPushButton *plainButton(const QString &name, const QString &caption, QWidget *parent)
{
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Without autoDefault the button does not become the default button when it takes the focus.
  b->setAutoDefault(false);
  return b;
}

} // namespace

TSelectionPanel::TSelectionPanel(SelectionPanelContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
  setObjectName(QStringLiteral("selectionPanel"));
  buildLayout();
}

void TSelectionPanel::buildLayout()
{
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(4, 2, 4, 4);

  pagingRow = new TPagingRow(context_.paging, context_.sitePrefix, this);
  v->addWidget(pagingRow);
  connect(pagingRow, &TPagingRow::navigate, this, &TSelectionPanel::navigate);
  connect(pagingRow, &TPagingRow::savePages, this, &TSelectionPanel::bSaveAllPagesClick);

  sbSelectPictures = new QScrollArea(this);
  sbSelectPictures->setObjectName(QStringLiteral("sbSelectPictures"));
  sbSelectPictures->setAccessibleName(QStringLiteral("Pictures of the listing"));
  // Not resizable, so FlowPanel1 keeps the size FillSelectionPanel gives it and the box scrolls
  // over it.
  sbSelectPictures->setWidgetResizable(false);
  sbSelectPictures->setFocusPolicy(Qt::NoFocus);
  FlowPanel1 = new QWidget;
  FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
  FlowPanel1->resize(0, 0);
  sbSelectPictures->setWidget(FlowPanel1);
  v->addWidget(sbSelectPictures, 1);

  auto *row = new QHBoxLayout;
  bPhotosetPage_SelectAll =
      plainButton(QStringLiteral("bPhotosetPage_SelectAll"), QStringLiteral("select all"), this);
  bPhotosetPage_SelectNone =
      plainButton(QStringLiteral("bPhotosetPage_SelectNone"), QStringLiteral("select none"), this);
  auto *tagsLabel = new QLabel(QStringLiteral("My tags (for all images):"), this);
  edImageTags2 = new QLineEdit(this);
  edImageTags2->setObjectName(QStringLiteral("edImageTags2"));
  edImageTags2->setAccessibleName(QStringLiteral("My tags (for all images)"));
  tagsLabel->setBuddy(edImageTags2);
  cbImageSizeToSave2 = new QComboBox(this);
  cbImageSizeToSave2->setObjectName(QStringLiteral("cbImageSizeToSave2"));
  cbImageSizeToSave2->addItems(
      {QStringLiteral("Current"), QStringLiteral("Large"), QStringLiteral("Original")});
  cbImageSizeToSave2->setAccessibleName(QStringLiteral("Picture size"));
  edOutputPathInner2 = new QLineEdit(this);
  edOutputPathInner2->setObjectName(QStringLiteral("edOutputPathInner2"));
  edOutputPathInner2->setAccessibleName(QStringLiteral("Subfolder"));
  edOutputPathInner2->setPlaceholderText(QStringLiteral("Subfolder"));
  edOutputPathInner2->setToolTip(
      QStringLiteral("Subfolder relative to the \"pictures folder\" entered in Edit/Settings"));
  edOutputPathInner2->setMaximumWidth(140);
  btnOpenSubfolder = plainButton(QStringLiteral("btnOpenSubfolder"), QStringLiteral("..."), this);
  btnOpenSubfolder->setAccessibleName(QStringLiteral("Open subfolder"));
  btnOpenSubfolder->setMaximumWidth(28);
  bPhotosetPage_DownloadSelected =
      plainButton(QStringLiteral("bPhotosetPage_DownloadSelected"), QStringLiteral("Save selected"), this);
  bMaximizeMulti = new TLinkLabel(QStringLiteral("maximize"), this);
  bMaximizeMulti->setObjectName(QStringLiteral("bMaximizeMulti"));
  bMaximizeMulti->setAccessibleName(QStringLiteral("maximize"));
  row->addWidget(bPhotosetPage_SelectAll);
  row->addWidget(bPhotosetPage_SelectNone);
  row->addSpacing(6);
  row->addWidget(tagsLabel);
  row->addWidget(edImageTags2, 1);
  row->addWidget(cbImageSizeToSave2);
  row->addWidget(edOutputPathInner2);
  row->addWidget(btnOpenSubfolder);
  row->addWidget(bPhotosetPage_DownloadSelected);
  row->addWidget(bMaximizeMulti);
  v->addLayout(row);

  lblListingStatus = new QLabel(this);
  lblListingStatus->setObjectName(QStringLiteral("lblListingStatus"));
  lblListingStatus->setAccessibleName(QStringLiteral("Listing status"));
  v->addWidget(lblListingStatus);

  popupThumbnail = new QMenu(this);
  popupThumbnail->setObjectName(QStringLiteral("popupThumbnail"));
  QAction *miOpenInFlickr = popupThumbnail->addAction(QStringLiteral("Open flickr page"));
  miOpenInFlickr->setObjectName(QStringLiteral("miOpenInFlickr"));
  QAction *miOpenSavedPicture = popupThumbnail->addAction(QStringLiteral("View picture"));
  miOpenSavedPicture->setObjectName(QStringLiteral("miOpenSavedPicture"));
  QAction *miLocateInExplorer = popupThumbnail->addAction(QStringLiteral("Locate in explorer"));
  miLocateInExplorer->setObjectName(QStringLiteral("miLocateInExplorer"));
  connect(miOpenInFlickr, &QAction::triggered, this, [this] {
    if (!menuFrame_)
      return;
    const QString url = menuFrame_->PhotoUrl;
    // A PhotoUrl containing "http" is used as it is; any other is prefixed with the site prefix,
    // or with nothing when no prefix callback is set.
    emit navigate(url.contains(u"http") ? url
                                        : (context_.sitePrefix ? context_.sitePrefix() : QString()) + url);
  });
  connect(miOpenSavedPicture, &QAction::triggered, this, [this] {
    // Both file commands need LocalFn, which bRefreshStatusClick fills in from the pictures
    // database.
    if (menuFrame_ && !menuFrame_->LocalFn.isEmpty())
      ShellOpen(menuFrame_->LocalFn);
  });
  connect(miLocateInExplorer, &QAction::triggered, this, [this] {
    if (menuFrame_ && !menuFrame_->LocalFn.isEmpty())
      ShowInExplorer(menuFrame_->LocalFn);
  });

  connect(bPhotosetPage_SelectAll, &QPushButton::clicked, this,
          [this] { bPhotosetPage_SelectAllClick(true); });
  connect(bPhotosetPage_SelectNone, &QPushButton::clicked, this,
          [this] { bPhotosetPage_SelectAllClick(false); });
  connect(bPhotosetPage_DownloadSelected, &QPushButton::clicked, this,
          &TSelectionPanel::bPhotosetPage_DownloadSelectedClick);
  connect(btnOpenSubfolder, &QPushButton::clicked, this, &TSelectionPanel::openSubfolder);
  connect(bMaximizeMulti, &TLinkLabel::clicked, this, &TSelectionPanel::maximize);
}

void TSelectionPanel::ClearSelectionThumbnails()
{
  // Deleting each frame also takes it off FlowPanel1. shownThumbLines_ is emptied so the next fill
  // rebuilds even for the same lines, and menuFrame_ is reset so the menu points at no deleted
  // frame.
  for (TFrameThumbnail *frame : frames_)
    delete frame;
  frames_.clear();
  shownThumbLines_.clear();
  menuFrame_ = nullptr;
  sbSelectPictures->horizontalScrollBar()->setValue(0);
  sbSelectPictures->verticalScrollBar()->setValue(0);
  lblListingStatus->clear();
}

void TSelectionPanel::FillSelectionPanel(const QStringList &lines, int displayKind)
{
  // The same lines with frames already shown keep those frames, along with their ticks and
  // thumbnails.
  if (lines == shownThumbLines_ && !frames_.empty())
    return;
  ClearSelectionThumbnails();
  shownThumbLines_ = lines;
  const auto geometry = TFrameThumbnail::GeometryOf(displayKind);
  // An unknown display kind leaves the panel empty and zero-sized with no jobs queued; because
  // frames_ stays empty, the same lines given again are rebuilt, not skipped.
  if (!geometry) {
    geometry_ = {};
    FlowPanel1->resize(0, 0);
    return;
  }
  geometry_ = *geometry;
  FlowPanel1->resize(geometry_.flowPanel);

  // Frames are laid out by hand, left to right and row by row, as the flow panel places them; a
  // layout manager would lay out all of them again for every frame added.
  QStringList jobs;
  frames_.reserve(size_t(lines.size()));
  const int step = geometry_.frame + kFrameGap;
  int n = 0;
  for (const QString &line : lines) {
    // Empty lines are skipped without counting, so the names run frame_thumb_1, 2, 3 with no gaps,
    // in the order of frames_.
    if (line.isEmpty())
      continue;
    // Fields: page address, thumbnail address, then the title.
    const QStringList fields = SplitText(line, u"|");
    auto *frame = new TFrameThumbnail(geometry_, FlowPanel1);
    ++n;
    frame->setObjectName(kFrameNamePrefix + QString::number(n));
    frame->PhotoUrl = fields.value(0);
    // A title may hold "|" itself: it is the rest of the line.
    frame->setLine(fields.value(1), fields.mid(2).join(u'|'));
    const int index = n - 1;
    // Example: frame 100, six per row, step 105; the seventh frame (index 6) lands at (5, 110),
    // first in the second row.
    frame->move(kFrameGap + (index % geometry_.perRow) * step, kFrameGap + (index / geometry_.perRow) * step);
    connect(frame, &TFrameThumbnail::imageClicked, this, &TSelectionPanel::ImageThumbClick);
    // Hovering the image makes this frame the menu's target, as a right click does.
    connect(frame, &TFrameThumbnail::imageEntered, this, [this](TFrameThumbnail *f) { menuFrame_ = f; });
    connect(frame, &QWidget::customContextMenuRequested, this,
            [this, frame](const QPoint &at) { showThumbnailMenu(frame, at); });
    frame->show();
    frames_.push_back(frame);
    // Each job pairs the frame's name with its thumbnail address, the two values SetFrameThumbnail
    // checks when the picture comes back.
    jobs << frame->objectName() + u'|' + frame->thumbnailUrl();
  }
  // Nothing is queued without a queue, or when every line was empty; thumbsQueued is called only
  // after jobs were added.
  if (context_.ieThumbsQueue && !jobs.isEmpty()) {
    context_.ieThumbsQueue->AddStrings(jobs);
    if (context_.thumbsQueued)
      context_.thumbsQueued();
  }
  // The flow panel ends 10 px below its lowest frame, so the scroll box scrolls just that far.
  const int rows = (n + geometry_.perRow - 1) / geometry_.perRow;
  // Example: seven frames, six per row, frame 100: two rows, bottom = 5 + 105 + 100 = 210, panel
  // height 220.
  const int bottom = rows == 0 ? 0 : kFrameGap + (rows - 1) * step + geometry_.frame;
  FlowPanel1->resize(geometry_.flowPanel.width(), bottom + 10);
  sbSelectPictures->verticalScrollBar()->setValue(0);
}

TFrameThumbnail *TSelectionPanel::frameNamed(const QString &name) const
{
  if (!name.startsWith(kFrameNamePrefix))
    return nullptr;
  bool ok = false;
  // Example: "frame_thumb_3" gives 3 and frames_[2]; a non-number, 0, or a number above the frame
  // count gives null.
  const int n = QStringView(name).mid(kFrameNamePrefix.size()).toInt(&ok);
  if (!ok || n < 1 || size_t(n) > frames_.size())
    return nullptr;
  return frames_[size_t(n - 1)];
}

void TSelectionPanel::SetFrameThumbnail(const QString &frameName, const QString &thumbnailUrl,
                                        const QImage &picture)
{
  // Once the frames are cleared this gives null, and a new listing reuses the same names.
  TFrameThumbnail *frame = frameNamed(frameName);
  // The job may be from a listing the frames no longer show.
  if (frame && frame->thumbnailUrl() == thumbnailUrl)
    frame->setThumbnail(picture);
}

QString TSelectionPanel::queuedText() const
{
  if (!context_.queues)
    return {};
  QString text;
  // Each list is locked only while its own lines are copied, one list after another.
  for (TThreadStringList *list : {&context_.queues->q1, &context_.queues->q2, &context_.queues->queue_temp}) {
    ThreadStringListLock lock(*list);
    for (const QString &line : lock.strings()) {
      text += line;
      text += u'\n';
    }
  }
  return text;
}

bool TSelectionPanel::isQueued(const TFrameThumbnail *frame, const QString &queued) const
{
  // A substring test against the joined queue text; a frame with an empty PhotoUrl never counts as
  // queued.
  return !frame->PhotoUrl.isEmpty() && queued.contains(frame->PhotoUrl);
}

void TSelectionPanel::bRefreshStatusClick()
{
  const QString queued = queuedText();
  int saved = 0;
  int inQueue = 0;
  for (TFrameThumbnail *frame : frames_) {
    // ImageIdx is looked up only while empty and kept once found, while LocalFn and the on-disk
    // flag are refreshed each time; without a database the frame keeps its earlier values.
    if (context_.picturesDb) {
      if (frame->ImageIdx.isEmpty())
        frame->ImageIdx = context_.picturesDb->FindImageIdXByPageUrl(frame->PhotoUrl);
      if (!frame->ImageIdx.isEmpty()) {
        frame->LocalFn = context_.picturesDb->FindLocalFile(frame->ImageIdx);
        frame->ImageAlreadyOnDisk = !frame->LocalFn.isEmpty();
      } else {
        frame->ImageAlreadyOnDisk = false;
      }
    }
    const bool isInQueue = isQueued(frame, queued);
    frame->UpdateFrame(isInQueue);
    // A saved frame counts only as saved even when also queued, in the same order UpdateFrame
    // uses. Example label: "3 of 10 saved, 2 queued".
    if (frame->ImageAlreadyOnDisk)
      ++saved;
    else if (isInQueue)
      ++inQueue;
  }
  if (frames_.empty())
    lblListingStatus->clear();
  else
    lblListingStatus->setText(
        QStringLiteral("%1 of %2 saved, %3 queued").arg(saved).arg(frames_.size()).arg(inQueue));
}

void TSelectionPanel::ImageThumbClick(TFrameThumbnail *frame)
{
  // A saved frame cannot be ticked: clicking it always clears the tick, while any other frame
  // toggles.
  frame->setSelected(frame->ImageAlreadyOnDisk ? false : !frame->isSelected());
  frame->UpdateFrame(isQueued(frame, queuedText()));
}

void TSelectionPanel::bPhotosetPage_SelectAllClick(bool select)
{
  // The queue text is built once for all frames; saved frames are skipped and keep their state.
  const QString queued = queuedText();
  for (TFrameThumbnail *frame : frames_) {
    if (frame->ImageAlreadyOnDisk)
      continue;
    frame->setSelected(select);
    frame->UpdateFrame(isQueued(frame, queued));
  }
}

void TSelectionPanel::showThumbnailMenu(TFrameThumbnail *frame, const QPoint &at)
{
  menuFrame_ = frame;
  // The file commands are enabled only when the frame's saved file is known; the point arrives in
  // frame coordinates and is mapped to the screen for the popup.
  const bool saved = !frame->LocalFn.isEmpty();
  for (QAction *a : popupThumbnail->actions()) {
    if (a->objectName() == u"miOpenSavedPicture" || a->objectName() == u"miLocateInExplorer")
      a->setEnabled(saved);
  }
  popupThumbnail->popup(frame->mapToGlobal(at));
}

} // namespace pictavo
