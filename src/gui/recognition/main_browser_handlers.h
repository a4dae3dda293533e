#pragma once
// The main window's side of page recognition: the handlers of the visible browser wbMainBrowser
// and the mode 1 parse that shows its result in the page-kind panels. TFormMain owns one and
// gives it the browser, the panels, the address box and the back and forward buttons; the
// handlers are connected to the browser's events by the constructor.
//
//   wbMainBrowser.BeforeNavigate2    -> wbMainBrowserBeforeNavigate2 (may cancel)
//   wbMainBrowser.CommandStateChange -> wbMainBrowserCommandStateChange (bGoBack, bGoForward)
//   wbMainBrowser.TitleChange        -> wbMainBrowserTitleChange (pageTitle)
//   wbMainBrowser.NewHTML            -> wbMainBrowserNewHTML (repeat filter, then ParseHTMLSourceGui)
//
// What lies outside recognition is reached through the signals and hooks below, so the shell
// wires the selection panel, the local copy, the ratings and the log without this class knowing
// them. The parse runs on the GUI thread; the readers are plain substring searches (a 1 MB
// listing takes a few milliseconds), so the window stays responsive without a thread.

#include "recognition/image_data.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"
#include "recognition/paging_fields.h"
#include "recognition/recognition_context.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace pictavo {

class PageKindPanels;
class TWebBrowserK;

class MainBrowserHandlers : public QObject {
  Q_OBJECT
public:
  // Any of the buttons may be nullptr. The panels are put in their initial state and
  // ResetPicturePanel runs once, as at window creation.
  MainBrowserHandlers(TWebBrowserK *wbMainBrowser, PageKindPanels *panels, QLineEdit *edURL,
                      QAbstractButton *bGoBack, QAbstractButton *bGoForward, QObject *parent = nullptr);

  // "http://" + the photo site's web host, e.g. "http://www.photos.localhost:8080". Navigations
  // whose address does not contain that host (other sites, advertisement frames) are ignored by
  // the before-navigate handler, and the paginator completes site-relative links with it.
  void setSitePrefix(const QString &sitePrefix);
  QString sitePrefix() const { return sitePrefix_; }
  // The host part of the site prefix, lower-cased ("www.photos.localhost:8080").
  QString siteHost() const { return siteHost_; }

  // Page state of the main window.
  bool documentParsed = false;
  PagingFields paging; // pagePrevUrl ... pageUrlTemplate, from the last paginator read
  QString lastUrlWithSlashBODY;
  QString lastHtmlWithSlashBODY;
  QString navigatingUrl;
  QString pageTitle;
  TImageData currentImageData;
  QString lastListingUrl;
  // What the picture parses know besides the page (the signed-in user's name); its notices are
  // raised as parseNotice.
  RecognitionContext context;

  // Handlers.
  void wbMainBrowserBeforeNavigate2(const QString &url, bool isMainFrame, bool *cancel);
  void wbMainBrowserCommandStateChange(int command, bool enable);
  void wbMainBrowserTitleChange(const QString &title);
  void wbMainBrowserNewHTML();

  // Mode 1 parses of the page shown in the main browser: the picture reading, then the listing
  // reading. Also run by the selection panel's "refresh" link (bReload).
  void ParseHTMLSourceGui();
  void ParseHTMLSource_PicturePage();
  void ParseHTMLSource_MatrixPage();
  void ResetPicturePanel();

  // The "Go" command: forget the last parsed HTML (so the page is parsed even when it comes back
  // unchanged) and open the address.
  void Go(const QString &url);

  // A search address: the address box contains "/search", any case.
  bool isSearchAddress() const;

  // Hooks (optional; called on the GUI thread).
  // "Save pictures" or the selection panel is visible: a listing is being handled. Unset: this
  // class's own record of whether the last listing parse found a listing, kept until a navigation
  // to another address.
  std::function<bool()> ListingPanelsVisible;
  // ShowLocalCopy(picture id): shows the saved copy, "(in queue)" or the save controls and brings
  // ts1 to front. Unset: ts1 is brought to front.
  std::function<void(const QString &imageId)> ShowLocalCopy;

  // Milliseconds the last ParseHTMLSourceGui took (both readings, panels included).
  double lastParseMs() const { return lastParseMs_; }

signals:
  // A line for the "Messages" panel (LogMessage).
  void logMessage(const QString &message);
  // A message for the user (ShowInfo), e.g. "label_working.Visible = true".
  void showMessage(const QString &message);
  // A parser notice (coded listing notices as message boxes, the image_src notice as an Alert),
  // after the parse that raised it: one of each kind per parse, the others only logged.
  void parseNotice(const ParseNotice &notice);
  // A picture page was recognised and shown: the rating panel should read and show its stars
  // (ShowStars(0), currentRating := ReadRating(ImageIdX), ShowStars(currentRating)).
  void pictureRecognised(const TImageData &data);
  // A navigation was let through and the picture panel was reset. closeSelectionPanel: the
  // selection panel shows another listing than the address being opened and must close as by its
  // "X" button (when it is open).
  void picturePanelReset(bool closeSelectionPanel);
  // Step 2 of the listing reading: a different listing. Hide bSaveMultiple and the selection
  // panel, empty ieThumbsQueue, ClearSelectionThumbnails, empty shownThumbLines.
  void listingChanged(const QString &listingUrl);
  // A listing was found: open the selection panel as bSaveMultipleClick does without a sender.
  void openSelectionPanel();
  // The paginator read of the listing (fields already stored in `paging`); the selection panel's
  // paging row applies the controls.
  void paginatorRead(const PaginatorResult &result);
  // The listing's thumbnail lines (std::nullopt in thumbLines: the reader found no start marker
  // and the shown lines must stay as they are).
  void listingRecognised(const ListingRecognition &listing);
  // The new-HTML handler parsed the page (after the panels were updated).
  void pageParsed(const QString &url);

private:
  QString htmlForListing() const;
  bool listingPanelsVisible() const;
  // Shows the notices collected during one parse: at most one box and one passing notice.
  void flushNotices();

  QPointer<TWebBrowserK> wb_;
  QPointer<PageKindPanels> panels_;
  QPointer<QLineEdit> edURL_;
  QPointer<QAbstractButton> bGoBack_;
  QPointer<QAbstractButton> bGoForward_;
  QString sitePrefix_;
  QString siteHost_;
  bool listingShown_ = false;
  // A parse (with the notices it shows afterwards) is running; a new page seen meanwhile waits.
  bool busy_ = false;
  bool newHtmlWhileBusy_ = false;
  QList<ParseNotice> pendingNotices_;
  double lastParseMs_ = 0;
};

} // namespace pictavo
