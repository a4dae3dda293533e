/*
 * Keeps two horizontal thumbnail strips, the session pictures and the search results, on pages of
 * the bottom tab widget. AddFrame places a TFrameX at a strip's right end with an empty image,
 * records a fresh id in ids and byId_, and queues a thumbnail job. picturesReady sets the arrived
 * pictures and lays frames out again from the first one whose width changed. Search results are
 * added in slices of about 8 ms driven by fillTimer_, so a long list does not freeze the window.
 * ClearStrip cancels a strip's waiting jobs, forgets its ids and replaces its content widget.
 */
#include "library/thumbnail_strips.h"

#include "library/frame_x.h"
#include "library/library_search.h"
#include "library/picture_tags.h"
#include "support/file_paths.h"
#include "support/user_messages.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {

namespace {

// How long one slice of the search strip's filling may hold the event loop.
constexpr qint64 kFillSliceMs = 8;

} // namespace

TThumbnailStrips::TThumbnailStrips(StripsContext context, QObject *parent)
    : QObject(parent), context_(std::move(context))
{
  // The worker is a child of this object, but the destructor deletes it itself so that it goes
  // before the frames.
  thumbnails_ = new StripThumbnails(context_.thumbnailThreads, this);
  connect(thumbnails_, &StripThumbnails::picturesReady, this, &TThumbnailStrips::picturesReady);

  tsSessionPictures = context_.pcBottom->findChild<QWidget *>(QStringLiteral("tsSessionPictures"));
  tsAllPictures = context_.pcBottom->findChild<QWidget *>(QStringLiteral("tsAllPictures"));
  buildPage(SessionStrip, tsSessionPictures, QStringLiteral("sboxSession"),
            QStringLiteral("pictures saved during this session"));
  buildPage(SearchStrip, tsAllPictures, QStringLiteral("sboxSearch"),
            QStringLiteral("pictures from my library"));
  sboxSession = strips_[SessionStrip].ScrollBox;
  sboxSession->setAccessibleName(QStringLiteral("Session pictures"));
  sboxSearch = strips_[SearchStrip].ScrollBox;
  sboxSearch->setAccessibleName(QStringLiteral("All pictures"));
  buildMenu();
  // The pages are chosen by the program (a picture saved, a search, the close button); the strip
  // area has no room for tabs.
  context_.pcBottom->tabBar()->hide();
  context_.pcBottom->setDocumentMode(true);

  fillTimer_ = new QTimer(this);
  // With an interval of 0, each slice runs on the next turn of the event loop, after the events
  // already waiting.
  fillTimer_->setInterval(0);
  connect(fillTimer_, &QTimer::timeout, this, &TThumbnailStrips::fillSlice);
}

TThumbnailStrips::~TThumbnailStrips()
{
  // The worker goes first, so no picture arrives for a frame being freed.
  delete thumbnails_;
  thumbnails_ = nullptr;
}

void TThumbnailStrips::buildPage(int index, QWidget *page, const QString &boxName, const QString &header)
{
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto *box = new QScrollArea(page);
  box->setObjectName(boxName);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The strip scrolls only sideways; its height is fixed by the content.
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps the size set here and in AddFrame or placeFrom, so its width grows with its
  // frames and the scroll bar follows.
  box->setWidgetResizable(false);
  QPalette white = box->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  box->setPalette(white);
  box->viewport()->setAutoFillBackground(true);
  v->addWidget(box, 1);
  strips_[index].ScrollBox = box;
  resetContent(strips_[index]);

  // The header and the close button lie over the strip's top edge rather than above it: the strip
  // area is only 172 px high, which a 150 px thumbnail and the scroll bar nearly fill.
  auto *label = new QLabel(QStringLiteral(" ") + header + QStringLiteral(" "), page);
  label->setObjectName(index == SessionStrip ? QStringLiteral("labelSessionHeader")
                                             : QStringLiteral("labelSearchHeader"));
  label->setAccessibleName(header);
  label->setAutoFillBackground(true);
  label->setPalette(white);
  label->adjustSize();
  // The label is placed at the page's top left and raised over the scroll area added before it.
  label->move(0, 0);
  label->raise();
  if (index == SessionStrip) {
    labelSessionHeader = label;
  } else {
    labelSearchHeader = label;
    bCloseSearch = new QToolButton(page);
    bCloseSearch->setObjectName(QStringLiteral("bCloseSearch"));
    bCloseSearch->setText(QStringLiteral("x"));
    bCloseSearch->setToolTip(QStringLiteral("Close the search results"));
    bCloseSearch->setAccessibleName(QStringLiteral("Close the search results"));
    bCloseSearch->adjustSize();
    connect(bCloseSearch, &QToolButton::clicked, this, &TThumbnailStrips::bCloseSearchClick);
    // The filter on this page keeps the close button at its right edge; see eventFilter.
    page->installEventFilter(this);
  }
}

bool TThumbnailStrips::eventFilter(QObject *watched, QEvent *event)
{
  // Showing or resizing "All pictures" puts its close button at the area's right edge, in front.
  if (watched == tsAllPictures && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    // For a page 800 wide and a button 24 wide, the button sits at x = 776, y = 0.
    bCloseSearch->move(tsAllPictures->width() - bCloseSearch->width(), 0);
    bCloseSearch->raise();
  }
  return QObject::eventFilter(watched, event);
}

void TThumbnailStrips::resetContent(TStrip &strip)
{
  // A fresh content widget: freeing the old one frees all its frames at once.
  auto *content = new QWidget;
  content->setObjectName(strip.ScrollBox->objectName() + QStringLiteral("Content"));
  content->setAutoFillBackground(true);
  QPalette white = content->palette();
  white.setColor(QPalette::Window, Qt::white);
  content->setPalette(white);
  // A frame's height, one line of text and 12 px. The width stays 0 until frames are added.
  content->resize(0, kFrameHeight + content->fontMetrics().height() + 12);
  // The old content is deleted with every frame under it. On the first call takeWidget has nothing
  // to give, and deleting null does nothing.
  delete strip.ScrollBox->takeWidget();
  strip.ScrollBox->setWidget(content);
  strip.content = content;
}

int TThumbnailStrips::stripIndex(const QString &stripId) const
{
  // Only "session" and "search" are known; any other id gives -1, which every caller refuses.
  if (stripId == u"session")
    return SessionStrip;
  if (stripId == u"search")
    return SearchStrip;
  return -1;
}

bool TThumbnailStrips::areaHidden() const
{
  const QList<int> sizes = context_.splitterBottom ? context_.splitterBottom->sizes() : QList<int>{};
  // The area counts as hidden only when the splitter has exactly two panes and the second one is 0
  // high.
  return sizes.size() == 2 && sizes[1] == 0;
}

void TThumbnailStrips::ShowStripArea()
{
  if (context_.ensureBottomArea)
    context_.ensureBottomArea();
}

void TThumbnailStrips::ShowSearchPage()
{
  context_.pcBottom->setCurrentWidget(tsAllPictures);
  ShowStripArea();
  bCloseSearch->raise();
}

bool TThumbnailStrips::AddFrame(const QString &stripId, const QString &file)
{
  const QString picturesFolder = context_.picturesFolder ? context_.picturesFolder() : QString();
  const QString thumbs = JoinPath(picturesFolder, QStringLiteral("thumbs"));
  const int index = stripIndex(stripId);
  if (index < 0)
    return false;
  TStrip &strip = strips_[index];
  // At kStripLimit the search strip refuses with a message, while the session strip empties itself
  // and starts again with this picture.
  if (strip.FramesXAr.size() >= kStripLimit) {
    if (index == SearchStrip) {
      ShowInfo(StripFullMessage());
      return false;
    }
    ClearStrip(QStringLiteral("session"));
  }
  // The file is checked after the limit, so a missing file on a full session strip still leaves
  // that strip emptied.
  if (!QFileInfo::exists(file))
    return false;

  auto *frame = new TFrameX(file, thumbs, kFrameHeight, strip.content);
  // nextId_ only grows, so each strip's ids stay in ascending order, which picturesReady relies
  // on.
  const quint64 id = nextId_++;
  strip.FramesXAr.append(frame);
  strip.ids.append(id);
  byId_.insert(id, frame);
  frame->SetComment(GetTagsFromFileName(file).trimmed());
  frame->setHint(TFrameX::HintOf(file));
  frame->move(strip.LastFrameX, 0);
  frame->show();
  // LastFrameX is where the next frame goes: a frame w wide at x leaves it at x + w + kFrameGap.
  strip.LastFrameX += frame->width() + kFrameGap;
  strip.content->resize(strip.LastFrameX, std::max(strip.content->height(), frame->height()));
  // The range is updated now so the setValue below is not clamped to the old maximum.
  syncRange(strip);

  connect(frame, &TFrameX::imageMouseDown, this, &TThumbnailStrips::frameMouseDown);
  connect(frame, &TFrameX::imageEntered, this, &TThumbnailStrips::frameEntered);
  connect(frame, &TFrameX::imageDoubleClicked, this, &TThumbnailStrips::frameDoubleClicked);
  connect(frame, &TFrameX::menuRequested, this, &TThumbnailStrips::frameMenu);

  if (index == SearchStrip) {
    ShowStripArea();
    context_.pcBottom->setCurrentWidget(tsAllPictures);
  } else {
    // The strip follows new pictures while the user stays at its right end.
    QScrollBar *bar = strip.ScrollBox->horizontalScrollBar();
    // PrevPosition is the scroll value that showed the right end before this frame.
    // setValue(LastFrameX) is clamped to the new maximum.
    if (bar->value() >= strip.PrevPosition)
      bar->setValue(strip.LastFrameX);
    // With a viewport 600 wide and LastFrameX at 1000, PrevPosition becomes 400.
    strip.PrevPosition = strip.LastFrameX - strip.ScrollBox->viewport()->width();
    // The view switches to the session page only when the area was collapsed, so search results
    // the user is reading stay in front.
    if (areaHidden())
      context_.pcBottom->setCurrentWidget(tsSessionPictures);
    ShowStripArea();
    labelSessionHeader->raise();
  }
  // The job goes last, after the frame has been placed; its picture arrives later through
  // picturesReady.
  thumbnails_->Add(StripThumbnails::Job{id, file, thumbs, picturesFolder, kFrameHeight});
  return true;
}

bool TThumbnailStrips::AddSessionFrame(const QString &file)
{
  return AddFrame(QStringLiteral("session"), file);
}

void TThumbnailStrips::ClearStrip(const QString &stripId)
{
  const int index = stripIndex(stripId);
  if (index < 0) {
    ShowInfo(QStringLiteral("invalid id"));
    return;
  }
  TStrip &strip = strips_[index];
  // Jobs not yet started are dropped. Pictures still being made arrive with ids no longer in
  // byId_, and picturesReady skips them.
  thumbnails_->Cancel(strip.ids);
  for (quint64 id : std::as_const(strip.ids))
    byId_.remove(id);
  strip.FramesXAr.clear();
  strip.ids.clear();
  strip.LastFrameX = 0;
  strip.PrevPosition = 0;
  // Selection and hover are reset even when they were in the other strip.
  selected_ = nullptr;
  hovered_ = nullptr;
  // FramesXAr was emptied first, so no pointer to the deleted frames is kept.
  resetContent(strip);
  if (index == SearchStrip) {
    fillPaths_.clear();
    fillIndex_ = 0;
    fillTimer_->stop();
  }
}

void TThumbnailStrips::bCloseSearchClick()
{
  // Closing stops a filling still under way; the frames already made stay for the page's tab.
  fillPaths_.clear();
  fillIndex_ = 0;
  fillTimer_->stop();
  context_.pcBottom->setCurrentWidget(tsSessionPictures);
  QSplitter *splitter = context_.splitterBottom;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // The strip area gets 120 px: a total of 700 splits into 580 and 120. With no session frames the
  // area closes to 0 and its splitter handle disappears.
  splitter->setSizes({std::max(0, total - 120), 120});
  if (!strips_[SessionStrip].FramesXAr.isEmpty()) {
    ShowStripArea();
  } else {
    splitter->setSizes({total, 0});
    splitter->setHandleWidth(0);
  }
}

void TThumbnailStrips::syncRange(TStrip &strip)
{
  // The box learns the content's new width only when the resize reaches it, later and not at all
  // while its page is hidden; the strip's own placement needs the range now.
  QScrollBar *bar = strip.ScrollBox->horizontalScrollBar();
  const int view = strip.ScrollBox->viewport()->width();
  // A content 1500 wide in a 600 wide viewport gives a range of 0 to 900.
  bar->setRange(0, std::max(0, strip.content->width() - view));
  bar->setPageStep(view);
}

void TThumbnailStrips::placeFrom(int index, int first)
{
  TStrip &strip = strips_[index];
  QScrollBar *bar = strip.ScrollBox->horizontalScrollBar();
  // Following is decided before the layout changes, against the old PrevPosition.
  const bool following = index == SessionStrip && bar->value() >= strip.PrevPosition;
  int x = 0;
  // Frames before `first` keep their places, and x starts just right of frame first - 1.
  if (first > 0) {
    const TFrameX *before = strip.FramesXAr[first - 1];
    x = before->x() + before->width() + kFrameGap;
  }
  // Starting from the content's height means the strip never gets shorter here.
  int height = strip.content->height();
  for (qsizetype i = first; i < strip.FramesXAr.size(); ++i) {
    TFrameX *frame = strip.FramesXAr[i];
    // Frames already in place are not moved again.
    if (frame->x() != x)
      frame->move(x, 0);
    x += frame->width() + kFrameGap;
    height = std::max(height, frame->height());
  }
  strip.LastFrameX = x;
  strip.content->resize(x, height);
  syncRange(strip);
  if (following) {
    bar->setValue(bar->maximum());
    strip.PrevPosition = strip.LastFrameX - strip.ScrollBox->viewport()->width();
  }
}

void TThumbnailStrips::picturesReady(const QList<StripThumbnails::Delivery> &pictures)
{
  int firstChanged[2] = {-1, -1};
  for (const StripThumbnails::Delivery &d : pictures) {
    TFrameX *frame = byId_.value(d.id);
    if (!frame)
      continue; // its strip was cleared meanwhile
    // The frame's strip is found from the content widget it sits in.
    const int index = frame->parentWidget() == strips_[SessionStrip].content ? SessionStrip : SearchStrip;
    const int width = frame->width();
    frame->setThumbnail(d.picture);
    // A picture that leaves the frame's width unchanged moves no neighbour, so no layout is
    // needed.
    if (frame->width() == width)
      continue;
    const QList<quint64> &ids = strips_[index].ids;
    // With ascending ids, lower_bound finds the frame's position: in ids {7, 8, 9, 12}, id 9 gives
    // 2.
    const int at = int(std::lower_bound(ids.begin(), ids.end(), d.id) - ids.begin());
    // Only the leftmost changed frame per strip is kept, so each strip is laid out once per batch.
    if (firstChanged[index] < 0 || at < firstChanged[index])
      firstChanged[index] = at;
  }
  for (int index : {SessionStrip, SearchStrip})
    if (firstChanged[index] >= 0)
      placeFrom(index, firstChanged[index]);
}

void TThumbnailStrips::FillSearchStrip(const QStringList &paths, bool limitReached)
{
  // Clearing first also stops a filling still under way for earlier results.
  ClearStrip(QStringLiteral("search"));
  fillPaths_ = paths;
  fillIndex_ = 0;
  fillLimitReached_ = limitReached;
  // The first slice runs right away; the timer carries on only if paths remain.
  fillSlice();
}

void TThumbnailStrips::fillSlice()
{
  QElapsedTimer slice;
  slice.start();
  while (fillIndex_ < fillPaths_.size()) {
    const QString &path = fillPaths_[fillIndex_++];
    // Files still listed but gone, or of kinds the strips do not show, are passed over silently.
    if (IsStripPictureFile(path) && QFileInfo::exists(path) && !AddFrame(QStringLiteral("search"), path) &&
        strips_[SearchStrip].FramesXAr.size() >= kStripLimit) {
      fillIndex_ = fillPaths_.size();
      fillLimitReached_ = false; // AddFrame has said so already
      break;
    }
    // The time is checked after each path, so every slice handles at least one path, and at 8 ms
    // or more it yields.
    if (slice.elapsed() >= kFillSliceMs)
      break;
  }
  if (fillIndex_ < fillPaths_.size()) {
    // The repeating zero-interval timer fires on each loop turn until the last slice stops it.
    fillTimer_->start();
    return;
  }
  fillTimer_->stop();
  fillPaths_.clear();
  fillIndex_ = 0;
  // The caller's flag that the search results hit their own cap is reported only once the filling
  // has finished.
  if (fillLimitReached_)
    ShowInfo(StripFullMessage());
  fillLimitReached_ = false;
  // searchFilled is emitted both at the end of the list and when the strip fills. It is not
  // emitted when a filling is stopped by the close button or ClearStrip.
  emit searchFilled();
}

void TThumbnailStrips::PruneThumbnailCache()
{
  // Without a way to find the pictures folder, no prune is queued.
  if (context_.picturesFolder)
    thumbnails_->Prune(context_.picturesFolder());
}

} // namespace pictavo
