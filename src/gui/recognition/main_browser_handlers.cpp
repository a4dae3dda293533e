/*
 * Connects the visible browser's events to page recognition and fills the page-kind panels with
 * the result. A new-HTML event passes a repeat filter, then ParseHTMLSourceGui runs the picture
 * reading and then the listing reading on the GUI thread. busy_ and newHtmlWhileBusy_ keep parses
 * from nesting: a page change or parse request that arrives while one runs is remembered and
 * replayed afterwards by a zero-delay timer. Notices raised during a parse wait in pendingNotices_
 * until flushNotices. Navigations record navigatingUrl, which ResetPicturePanel compares with
 * lastListingUrl to decide whether the selection panel must close.
 */
#include "recognition/main_browser_handlers.h"

#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

#include <exception>

namespace pictavo {

namespace {

// The hover and plain forms of a search thumbnail's class attribute; wbMainBrowserNewHTML rewrites
// the first into the second in both texts before comparing them.
const QString kHoverClass = QStringLiteral("class=\"ResultsThumbsChild ResultsThumbsChild_hover\"");
const QString kPlainClass = QStringLiteral("class=ResultsThumbsChild");

bool containsNoCase(const QString &text, QStringView what)
{
  return text.contains(what, Qt::CaseInsensitive);
}

} // namespace

MainBrowserHandlers::MainBrowserHandlers(TWebBrowserK *wbMainBrowser, PageKindPanels *panels,
                                         QLineEdit *edURL, QAbstractButton *bGoBack,
                                         QAbstractButton *bGoForward, QObject *parent)
    : QObject(parent), wb_(wbMainBrowser), panels_(panels), edURL_(edURL), bGoBack_(bGoBack),
      bGoForward_(bGoForward)
{
  // A parse collects its notices; the user sees them once it is over (see flushNotices).
  context.notices = [this](const ParseNotice &notice) {
    // During a parse, notices wait for flushNotices; outside one they are emitted at once.
    if (busy_)
      pendingNotices_ << notice;
    else
      emit parseNotice(notice);
  };
  connect(wbMainBrowser, &TWebBrowserK::BeforeNavigate2, this,
          &MainBrowserHandlers::wbMainBrowserBeforeNavigate2);
  connect(wbMainBrowser, &TWebBrowserK::CommandStateChange, this,
          &MainBrowserHandlers::wbMainBrowserCommandStateChange);
  connect(wbMainBrowser, &TWebBrowserK::TitleChange, this, &MainBrowserHandlers::wbMainBrowserTitleChange);
  connect(wbMainBrowser, &TWebBrowserK::NewHTML, this, &MainBrowserHandlers::wbMainBrowserNewHTML);
  if (bGoBack_)
    bGoBack_->setEnabled(false);
  if (bGoForward_)
    bGoForward_->setEnabled(false);
  panels_->ShowInitialState();
  ResetPicturePanel();
}

void MainBrowserHandlers::setSitePrefix(const QString &sitePrefix)
{
  sitePrefix_ = sitePrefix;
  QString host = sitePrefix;
  if (const qsizetype scheme = host.indexOf(u"://"); scheme >= 0)
    host = host.mid(scheme + 3);
  if (const qsizetype slash = host.indexOf(u'/'); slash >= 0)
    host.truncate(slash);
  siteHost_ = host.toLower();
}

bool MainBrowserHandlers::isSearchAddress() const
{
  return edURL_ && containsNoCase(edURL_->text(), u"/search");
}

bool MainBrowserHandlers::listingPanelsVisible() const
{
  return ListingPanelsVisible ? ListingPanelsVisible() : listingShown_;
}

void MainBrowserHandlers::wbMainBrowserBeforeNavigate2(const QString &url, bool isMainFrame, bool *cancel)
{
  Q_UNUSED(isMainFrame); // frames of the site count like the page itself
  if (url.compare(u"about:blank", Qt::CaseInsensitive) == 0)
    return;
  // Other sites and advertisement frames are not the photo site's pages.
  if (!url.toLower().contains(siteHost_))
    return;
  if (url.contains(u"search_sidebar"))
    return;
  navigatingUrl = url;
  context.navigatingUrl = url;
  // navigatingUrl is recorded before this check, so it holds the address even when the navigation
  // is cancelled here because a parse shows its working label.
  if (!panels_->labelWorking->isHidden()) {
    if (cancel)
      *cancel = true;
    emit showMessage(QStringLiteral("label_working.Visible = true"));
    return;
  }
  // Only navigations that are let through reset the picture panel.
  ResetPicturePanel();
}

void MainBrowserHandlers::wbMainBrowserCommandStateChange(int command, bool enable)
{
  // Command 2 drives the back button and command 1 the forward button; any other command is
  // ignored.
  if (command == 2 && bGoBack_)
    bGoBack_->setEnabled(enable);
  else if (command == 1 && bGoForward_)
    bGoForward_->setEnabled(enable);
}

void MainBrowserHandlers::wbMainBrowserTitleChange(const QString &title)
{
  pageTitle = title;
}

void MainBrowserHandlers::wbMainBrowserNewHTML()
{
  if (!wb_ || !edURL_)
    return;
  // A notice box of the last parse runs its own event loop; a page change seen meanwhile is read
  // once that parse is over.
  if (busy_) {
    newHtmlWhileBusy_ = true;
    return;
  }
  const QString lastUrl = wb_->Get_LastUrl();
  // The address box follows the browser, redirects included.
  if (edURL_->text() != lastUrl)
    edURL_->setText(lastUrl);
  const bool search = isSearchAddress();
  // Only non-search pages must hold a closing body tag in the full HTML before they are read.
  if (!search && !containsNoCase(wb_->GetBrowserHtml2(), u"</body>"))
    return; // still loading; a later event or check tries again

  // On the same address, an unchanged text (the inner HTML for search pages, the full HTML
  // otherwise) is not parsed again.
  if (lastUrlWithSlashBODY == lastUrl) {
    if (search ? lastHtmlWithSlashBODY == wb_->GetBrowserHtml_Inner()
               : lastHtmlWithSlashBODY == wb_->GetBrowserHtml2())
      return;
    // Only the pointer's highlight of a search thumbnail changed: nothing to read again.
    QString before = lastHtmlWithSlashBODY;
    QString now = wb_->GetBrowserHtml_Inner();
    before.replace(kHoverClass, kPlainClass);
    now.replace(kHoverClass, kPlainClass);
    if (before == now)
      return;
  }

  // Recorded before the parse, so an event replayed after a busy parse finds this page already
  // read unless its text changed.
  lastUrlWithSlashBODY = lastUrl;
  lastHtmlWithSlashBODY = search ? wb_->GetBrowserHtml_Inner() : wb_->GetBrowserHtml2();
  ParseHTMLSourceGui();
  documentParsed = true;
  panels_->setStatus(PageKindPanels::Status::Blue);
  emit pageParsed(lastUrl);
}

void MainBrowserHandlers::ParseHTMLSourceGui()
{
  if (busy_) {
    newHtmlWhileBusy_ = true;
    return;
  }
  // busy_ stays set until flushNotices has run, so a notice box's own event loop cannot start a
  // nested parse.
  busy_ = true;
  pendingNotices_.clear();
  QElapsedTimer clock;
  clock.start();
  ParseHTMLSource_PicturePage();
  ParseHTMLSource_MatrixPage();
  // Nanoseconds to milliseconds, e.g. 3 500 000 ns gives 3.5.
  lastParseMs_ = double(clock.nsecsElapsed()) / 1e6;
  flushNotices();
  busy_ = false;
  if (newHtmlWhileBusy_) {
    newHtmlWhileBusy_ = false;
    // The zero-delay timer runs the replay on a later turn of the event loop, after this call has
    // returned, not as a recursive call.
    QTimer::singleShot(0, this, &MainBrowserHandlers::wbMainBrowserNewHTML);
  }
}

// Example: three message-box notices and one Alert are each logged, the Alert is emitted, then the
// first box is emitted with "(and 2 more notices ...)".
void MainBrowserHandlers::flushNotices()
{
  // One box and one passing notice at most: a listing whose 50 thumbnails lack the same attribute
  // says so once, with the rest in the "Messages" panel.
  const QList<ParseNotice> notices = std::exchange(pendingNotices_, {});
  std::optional<ParseNotice> box;
  std::optional<ParseNotice> alert;
  int more = 0;
  for (const ParseNotice &n : notices) {
    // Every kind other than Alert shares the box slot; only the extra message-box notices are
    // counted in more.
    std::optional<ParseNotice> &slot = n.kind == NoticeKind::Alert ? alert : box;
    if (!slot)
      slot = n;
    else if (n.kind == NoticeKind::MessageBox)
      ++more;
    // A single notice is shown but not logged.
    if (notices.size() > 1)
      emit logMessage(n.text);
  }
  if (alert)
    emit parseNotice(*alert);
  if (box) {
    if (more > 0)
      box->text += QStringLiteral("\n\n(and %1 more notices of this page in the Messages panel)").arg(more);
    emit parseNotice(*box);
  }
}

void MainBrowserHandlers::ParseHTMLSource_PicturePage()
{
  if (!wb_ || !edURL_)
    return;
  QString html;
  try {
    // While labelWorking shows, the before-navigate handler cancels navigations.
    panels_->showWorking();
    html = wb_->GetBrowserHtml2();
    if (const auto line = ClosingBodyLogLine(html, edURL_->text()))
      emit logMessage(*line);
    currentImageData = RecognisePicturePage(html, edURL_->text(), context);
    // An empty ImageId leaves the picture fields as they are.
    if (!currentImageData.ImageId.isEmpty()) {
      panels_->edImageID->setText(currentImageData.ImageId);
      panels_->edImageSecretID->setText(currentImageData.ImageSecretID);
      panels_->edImageName->setText(currentImageData.ImageName);
      if (ShowLocalCopy)
        ShowLocalCopy(currentImageData.ImageId);
      else
        panels_->showSheet(panels_->ts1);
      panels_->cbAllSizesAvailable->setChecked(currentImageData.AllSizesAvailable);
      panels_->bSaveImage->setEnabled(true);
      panels_->cbImageSizeToSave->setEnabled(true);
      panels_->panel_flickr_page->show();
      panels_->panelRecommend->show();
      emit pictureRecognised(currentImageData);
    }
  } catch (const std::exception &e) {
    emit logMessage(QStringLiteral("picture page parse failed: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    emit logMessage(QStringLiteral("picture page parse failed"));
  }
  // Whatever happened above, the panels end up matching the outcome.
  panels_->hideWorking();
  // Both result panels are hidden first; when listing panels are visible, both stay hidden.
  panels_->panel_flickr_page->hide();
  panels_->panel_unrecognized_page->hide();
  if (listingPanelsVisible())
    return;
  // The field decides, not currentImageData: it keeps its text until ResetPicturePanel clears it.
  if (!panels_->edImageID->text().isEmpty()) {
    panels_->panel_flickr_page->show();
  } else {
    panels_->ShowUnrecognisedHint(UnrecognisedPageHintFor(html));
    panels_->panel_unrecognized_page->show();
    panels_->panel_flickr_page->hide();
    panels_->showSheet(panels_->ts2);
  }
}

QString MainBrowserHandlers::htmlForListing() const
{
  // Uses the browser's last address, not the address box, to choose between the inner and the full
  // HTML.
  return containsNoCase(wb_->Get_LastUrl(), u"/search") ? wb_->GetBrowserHtml_Inner()
                                                        : wb_->GetBrowserHtml2();
}

void MainBrowserHandlers::ParseHTMLSource_MatrixPage()
{
  if (!wb_ || !edURL_)
    return;
  const QString html = htmlForListing();
  const QString browserUrl = wb_->Get_LastUrl();
  if (lastListingUrl != browserUrl) {
    // Another listing: the selection panel's thumbnails belong to the old one.
    panels_->bSaveMultiple->hide();
    listingShown_ = false;
    lastListingUrl = browserUrl;
    emit listingChanged(browserUrl);
  }
  const ListingRecognition listing = RecogniseListingPage(html, context.notices);
  // A layout of -1 returns before the paginator is read, so paging keeps the values of the
  // previous listing.
  if (listing.layout == -1)
    return;
  panels_->showSheet(panels_->ts4);
  panels_->bSaveMultiple->show();
  listingShown_ = true;
  emit openSelectionPanel();
  const PaginatorResult pages = ReadPaginator(html, edURL_->text(), sitePrefix_, paging, browserUrl);
  paging = pages.fields;
  for (const QString &line : pages.log)
    emit logMessage(line);
  emit paginatorRead(pages);
  emit listingRecognised(listing);
}

void MainBrowserHandlers::ResetPicturePanel()
{
  documentParsed = false;
  panels_->ClearPictureFields();
  pageTitle.clear();
  // Opening the address of the listing already shown keeps the selection panel; at construction
  // both strings are empty, so nothing closes.
  const bool closeSelection = lastListingUrl != navigatingUrl;
  if (closeSelection)
    listingShown_ = false;
  emit picturePanelReset(closeSelection);
}

void MainBrowserHandlers::Go(const QString &url)
{
  lastHtmlWithSlashBODY.clear();
  if (wb_)
    wb_->Navigate(url);
}

} // namespace pictavo
