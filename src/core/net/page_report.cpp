/*
 * Sends a page report as one multipart POST through a TIEHttp without a cookie jar, and turns
 * every outcome into true or false. An EIEHttpError, an empty prefix and a set abort flag all give
 * false.
 */
#include "net/page_report.h"

#include "net/ie_http.h"

namespace pictavo {

bool SubmitPageReport(const QString &servicesPrefix, const PageReport &report,
                      const std::atomic<bool> *abortFlag)
{
  QString prefix = servicesPrefix.trimmed();
  // Trailing slashes are cut off, so the path's own leading slash is the only one at the join.
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  if (prefix.isEmpty())
    return false;
  // A flag that is already set sends nothing.
  if (abortFlag && abortFlag->load())
    return false;
  TIEHttp http; // no cookie jar: nothing of the user's goes with the page
  if (abortFlag)
    http.SetAbortFlag(abortFlag);
  http.URL = prefix + kPageReportPath;
  http.RequestMethod = QStringLiteral("POST");
  http.MultipartPOST = true;
  http.AddMultipartVar(QStringLiteral("app_version"), report.appVersion);
  http.AddMultipartVar(QStringLiteral("page_url"), report.pageUrl);
  http.AddMultipartVar(QStringLiteral("page_source"), report.pageSource);
  http.AddMultipartVar(QStringLiteral("page_ajax"), report.pageAjax);
  http.AddMultipartVar(QStringLiteral("ie_version"), QString::number(report.ieVersion));
  try {
    http.Execute();
  } catch (const EIEHttpError &) {
    return false;
  }
  // A stop ends Execute without throwing, so Canceled has to be checked as well.
  return !http.Canceled;
}

} // namespace pictavo
