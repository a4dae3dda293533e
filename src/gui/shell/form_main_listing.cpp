// The main window's side of listings: the selection panel and its thumbnails, hung on the listing
// reading of the main browser, the "Save pictures" button, the page reports, and copying queue rows.

#include "shell/form_main.h"

#include "pipeline/pipeline.h"
#include "pipeline/selection_panel.h"
#include "pipeline/selection_thumbnails.h"
#include "platform/program_folders.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/page_report_command.h"
#include "recognition/web_browser_k.h"
#include "settings/app_settings.h"
#include "support/file_markers.h"
#include "support/file_paths.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace pictavo {

// Builds the selection panel that lists a page's pictures, gives it pointers into the pipeline
// plus callbacks into the window, and attaches the thumbnail loader and the panel's signals to
// window actions. The thumbnail object must come after the panel, and its queue is then handed
// back to the panel. wireListingSignals lets the main browser's handlers drive the panel: a new
// listing hides and empties it, a recognised listing fills it, and a reset closes it.
// bSaveMultipleClick and bClosePhotosetPageClick swap between the "Save pictures" button and the
// panel. Page reports and copying queue rows to the clipboard sit alongside.
void TFormMain::buildSelectionPanel()
{
  SelectionPanelContext c;
  c.picturesDb = &pipeline_->picturesDb();
  c.queues = &pipeline_->queues();
  c.pipeline = pipeline_.get();
  c.queueList = &queueList_;
  c.paging = &browserHandlers_->paging;
  // These lambdas read the prefix and address box when the panel calls them, so later changes are
  // seen.
  c.sitePrefix = [this] { return sitePrefix_; };
  c.addressBoxText = [this] { return edURL->text(); };
  c.selectedQueued = [this](int count) { selectedPicturesQueued(count); };
  // Only a non-zero count brings up a hidden queue panel; a count of 0 leaves it as it is.
  c.pagesQueued = [this](int count) {
    if (count > 0 && panelQueueStatus->isHidden()) {
      panelQueueStatus->show();
      panelQueueStatus->raise();
    }
  };
  c.logMessage = [this](const QString &line) { LogMessage(line); };
  selectionPanel = new TSelectionPanel(c, panelSelectPictures->content());
  // The layout makes the panel fill the caption panel's content area.
  auto *layout = new QVBoxLayout(panelSelectPictures->content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(selectionPanel);
  panelSelectPictures->setResizable(true);

  // The loader gets the pipeline's closing flag and cookie jar, so it stops with the pipeline and
  // sends the same cookies.
  selectionThumbs_ =
      new SelectionThumbnails(selectionPanel, TempPath(QStringLiteral("url_cache")), sitePrefix_, cookieJar_,
                              pipeline_->flags().appClosingFlag(), this);
  // Optional override of the loader's two intervals, passed in as first and second.
  if (config_.thumbnailIntervals)
    selectionThumbs_->setIntervals(config_.thumbnailIntervals->first, config_.thumbnailIntervals->second);
  // The context's thumbnail list comes from the thumbnails object, made after the panel.
  selectionPanel->setThumbnailQueue(&selectionThumbs_->ieThumbsQueue(), [this] { selectionThumbs_->wake(); });

  connect(selectionPanel, &TSelectionPanel::navigate, this, &TFormMain::Navigate);
  connect(selectionPanel, &TSelectionPanel::maximize, this, &TFormMain::ActionMaximizeMultiExecute);
  connect(selectionPanel, &TSelectionPanel::openSubfolder, this, [this] { settings_->OpenSubfolder(); });
  connect(selectionPanel->pagingRow, &TPagingRow::submitPage, this, [this] { bSubmitPage2Click(true); });
  connect(selectionPanel->pagingRow, &TPagingRow::reload, this,
          [this] { browserHandlers_->ParseHTMLSourceGui(); });
  connect(panelSelectPictures, &TCaptionPanelK::buttonClick, this, &TFormMain::bClosePhotosetPageClick);
  // The hidden number boxes follow the panel, so the settings keep where the user left it.
  connect(panelSelectPictures, &TCaptionPanelK::boundsChanged, this, [this](const QRect &r) {
    // The boxes go before the panel when the window is torn down.
    if (destroyed_)
      return;
    multiqueue_left->setValue(r.left());
    multiqueue_top->setValue(r.top());
    multiqueue_width->setValue(r.width());
    multiqueue_height->setValue(r.height());
  });
  connect(pageKindPanels->bSaveMultiple, &QPushButton::clicked, this, [this] { bSaveMultipleClick(true); });
  connect(pageKindPanels->bSubmitPage1, &QPushButton::clicked, this, [this] { bSubmitPage2Click(false); });

  // Ctrl+C on the queue list copies the selected rows: caption, status and details, a line each.
  auto *copy = new QShortcut(QKeySequence::Copy, lvQueue, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, &TFormMain::copyQueueRows);

  wireListingSignals();
}

void TFormMain::wireListingSignals()
{
  // Reports true while either the save button or the selection panel is not explicitly hidden.
  browserHandlers_->ListingPanelsVisible = [this] {
    return !pageKindPanels->bSaveMultiple->isHidden() || !panelSelectPictures->isHidden();
  };
  // A new listing drops both the pending thumbnail requests and the thumbnails already on the
  // panel.
  connect(browserHandlers_, &MainBrowserHandlers::listingChanged, this, [this] {
    panelSelectPictures->hide();
    selectionThumbs_->ieThumbsQueue().Clear();
    selectionPanel->ClearSelectionThumbnails();
  });
  connect(browserHandlers_, &MainBrowserHandlers::openSelectionPanel, this,
          [this] { bSaveMultipleClick(false); });
  connect(browserHandlers_, &MainBrowserHandlers::paginatorRead, this, [this](const PaginatorResult &result) {
    selectionPanel->pagingRow->ApplyPaginator(result.controls);
  });
  connect(browserHandlers_, &MainBrowserHandlers::listingRecognised, this,
          [this](const ListingRecognition &l) {
            // thumbLines is optional; the status refresh runs whether or not the panel was
            // refilled.
            if (l.thumbLines)
              selectionPanel->FillSelectionPanel(*l.thumbLines, l.displayKind);
            selectionPanel->bRefreshStatusClick();
          });
  connect(browserHandlers_, &MainBrowserHandlers::picturePanelReset, this, [this](bool closeSelection) {
    // Closing goes through bClosePhotosetPageClick, which shows the save button again; the next
    // line then hides it.
    if (closeSelection && !panelSelectPictures->isHidden())
      bClosePhotosetPageClick();
    pageKindPanels->bSaveMultiple->hide();
  });
}

void TFormMain::bSaveMultipleClick(bool fromButton)
{
  // The pictures folder is resolved before the panel shows.
  pipeline_->picturesDb().ResolvePicturesFolder();
  pageKindPanels->bSaveMultiple->hide();
  panelSelectPictures->show();
  panelSelectPictures->raise();
  panelSelectPictures->captionBar()->show();
  // Only the button path refreshes here; when the handlers open the panel, listingRecognised
  // already refreshes it.
  if (fromButton)
    selectionPanel->bRefreshStatusClick();
}

void TFormMain::bClosePhotosetPageClick()
{
  panelSelectPictures->hide();
  pageKindPanels->bSaveMultiple->show();
  pageKindPanels->showSheet(pageKindPanels->ts4);
  if (wbMainBrowser)
    wbMainBrowser->setFocus();
}

void TFormMain::selectedPicturesQueued(int count)
{
  if (count > 0 && panelQueueStatus->isHidden()) {
    // The label tells whether the queue is paused or starting; repaint draws it at once rather
    // than on the next paint pass.
    panelQueueStatus->show();
    labelDownloading->setText(pipeline_->flags().queuePaused() ? QStringLiteral("--PAUSED-- click resume...")
                                                               : QStringLiteral("preparing queue.."));
    labelDownloading->show();
    panelQueueStatus->repaint();
  }
  // A count of 0 leaves an already visible message in place; otherwise, for example, 3 shows "3
  // images added to download queue." and clears the tags box.
  if (count == 0 && panelQueueMessage->isVisible())
    return;
  ShowQueueMessage(QString::number(count) + QStringLiteral(" images added to download queue."));
  selectionPanel->edImageTags2->clear();
}

void TFormMain::bSubmitPage2Click(bool fromListing)
{
  // The page source and Ajax text are empty strings when wbMainBrowser is null, as it is after
  // teardown deletes it.
  const auto makeReport = [this] {
    PageReport r;
    r.appVersion = FileVersionText(QCoreApplication::applicationFilePath());
    r.pageUrl = edURL->text();
    r.pageSource = wbMainBrowser ? wbMainBrowser->GetBrowserHtml2() : QString();
    r.pageAjax = wbMainBrowser ? wbMainBrowser->Get_LastHtmlAjax() : QString();
    r.ieVersion = TWebBrowserK::GetIEVersionMajor();
    return r;
  };
  RunPageReport(fromListing, makeReport, servicesPrefix_, &pipeline_->flags().appClosingFlag());
}

void TFormMain::copyQueueRows()
{
  QStringList text;
  // One line per selected row, in the order the selection model returns them; an empty selection
  // leaves the clipboard untouched.
  const QModelIndexList rows = lvQueue->selectionModel()->selectedRows();
  for (const QModelIndex &index : rows)
    text << queueList_.RowClipboardText(index.row());
  if (!text.isEmpty())
    QApplication::clipboard()->setText(text.join(u'\n'));
}

} // namespace pictavo
