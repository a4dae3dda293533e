#pragma once
// The report of a page the recognisers could not read: one multipart POST to the maker's service, so
// its markers can be brought up to date. The window asks one of the two questions, then calls
// SubmitPageReport on a worker thread (the window stays responsive while it runs) and shows
// kPageReportThanks or kPageReportFailed.
//
//   PageReport report{version, addressBoxText, documentSource, renderedHtml, engineMajorVersion};
//   const bool sent = SubmitPageReport(servicesPrefix, report);

#include <QString>

#include <atomic>

namespace pictavo {

struct PageReport {
  QString appVersion; // the program's file version text
  QString pageUrl;    // the address box text
  QString pageSource; // the main browser's document source
  QString pageAjax;   // the rendered HTML the browser last saw
  int ieVersion = 0;  // the browser engine's major version
  bool operator==(const PageReport &) const = default;
};

inline const QString kPageReportPath = QStringLiteral("/FlickrSubmitPage.aspx");

// bSubmitPage1: the page showed neither a picture nor a listing.
inline const QString kSubmitPageQuestion1 =
    QStringLiteral("The program did not identify any pictures on this page.\r\n"
                   "If you believe there are pictures that the program should had identified, \r\n"
                   "please submit this page so that we can examine it.\r\n"
                   "\r\n"
                   "Do you want to submit this page? (no personal information will be sent)");
// bSubmitPage2: a listing whose paginator gave no page address template.
inline const QString kSubmitPageQuestion2 =
    QStringLiteral("The program did not identify any *additional* pages.\r\n"
                   "If you believe there are pages that the program should had identified, \r\n"
                   "please submit this page so that we can examine it.\r\n"
                   "\r\n"
                   "Do you want to submit this page? (no personal information will be sent)");
inline const QString kPageReportThanks = QStringLiteral("Thank you!");
inline const QString kPageReportFailed = QStringLiteral("Page url could not be submitted");

// Posts the five fields app_version, page_url, page_source, page_ajax and ie_version (decimal), in
// that order, to servicesPrefix + kPageReportPath. True when the service took it (any reply below
// 400; the reply itself is not read). False on any failure, at once and sending nothing when
// servicesPrefix is empty, and when abortFlag (the caller's closing flag) stops the transfer.
// No cookies go with it: the report carries no personal information. Blocks; any thread.
bool SubmitPageReport(const QString &servicesPrefix, const PageReport &report,
                      const std::atomic<bool> *abortFlag = nullptr);

} // namespace pictavo
