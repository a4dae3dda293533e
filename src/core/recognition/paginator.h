#pragma once
// Reads the paginator block under a listing: the paging addresses, the page count, the result
// count and the page-address template, plus what the selection panel's paging row shows.

#include "recognition/paging_fields.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace pictavo {

// What the paging row and the page menu show after a read. The read starts by resetting the
// first group; the optional ones are set only when the read got that far (a read that ends
// early leaves those controls as they were: the window applies only the engaged values).
struct PaginatorControls {
  bool prevEnabled = false; // bPage_Prev
  QString prevCaption = QStringLiteral("<");
  bool nextEnabled = false; // bPage_Next
  QString nextCaption = QStringLiteral(">");
  QString currentPageText;           // lblCurrentPage
  bool gotoPageMenuAttached = false; // popupPages attached to bGotoPage
  bool gotoPageEnabled = false;      // bGotoPage
  bool submitPageVisible = true;     // bSubmitPage2, the invitation to report the page
  QStringList gotoPageItems;         // the "Goto page" submenu, page 1 first

  std::optional<QString> lastButtonCaption;      // bPage_Last
  std::optional<bool> firstEnabled;              // bPage_First
  std::optional<bool> lastEnabled;               // bPage_Last
  std::optional<QString> lastPageItemCaption;    // piLastPage
  std::optional<QString> totalImagesText;        // lblTotalImages
  std::optional<QString> savePagesBeforeCaption; // piSavePagesBefore
  std::optional<QString> savePagesAfterCaption;  // piSavePagesAfter
};

struct PaginatorResult {
  PagingFields fields; // the previous fields with what this read changed
  PaginatorControls controls;
  QStringList log;       // lines for the log ("unknown page type: ...")
  bool found = false;    // the page has a paginator block
  bool complete = false; // the read ran to its end (false: it stopped at a missing piece)
};

// The "Goto page" submenu never gets more items than this: the count comes from digits on the
// page, and a menu of millions of items would hang the window. Listings stay far below it.
inline constexpr int kMaxGotoPageItems = 10000;

// html: the page the window shows (source, or the rendering for search pages).
// addressBoxText: the text of the address box. sitePrefix: "http://" + the photo site's host.
// previous: the fields of the last read. browserUrl: the browser's address, for the log line.
PaginatorResult ReadPaginator(QStringView html, const QString &addressBoxText, const QString &sitePrefix,
                              const PagingFields &previous, const QString &browserUrl);

// Sets pageUrlTemplate from pageLastUrl (or pageNextUrl) by putting the placeholder where the page
// number `number` stands; an address without a known numbering form gives an empty template and
// a log line. Also turns "&amp;" into "&" in pageLastUrl and pageNextUrl.
void BuildPageUrlTemplate(PagingFields &fields, int number, const QString &browserUrl, QStringList &log);

} // namespace pictavo
