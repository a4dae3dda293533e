#include "pipeline/saver/page_fetch.h"

#include "net/ie_http.h"
#include "platform/data_paths.h"

namespace pictavo {

void SaverReports::operator()(const QString &text)
{
  all_.append(text);
  // A save cut short by closing is no failure worth a message (and the message log is going away).
  if (env_.report && !(env_.closing && env_.closing->load()))
    env_.report(text);
}

FetchedPageText FetchPageText(const QString &address, const QString &reportPrefix,
                              const SaverEnvironment &env, SaverReports &reports)
{
  FetchedPageText result;
  TIEHttp http(env.cookies);
  http.UnzipMethod = QStringLiteral("G");
  http.URL = address;
  http.Timeout = env.timeoutSeconds;
  http.SetAbortFlag(env.closing);
  const auto closing = [&env] { return env.closing && env.closing->load(); };
  bool unreachable = false;
  for (int attempt = 0; attempt < std::max(1, env.fetchTries) && !closing(); ++attempt) {
    try {
      http.Execute();
      break;
    } catch (const EIEHttpError &e) {
      http.ResultMs.clear();
      http.ResultSl.clear();
      result.error = e.message();
      unreachable = e.unreachable();
      reports(reportPrefix + result.error);
    }
  }
  if (!http.ResultMs.isEmpty()) {
    // The site's pages are UTF-8; titles and addresses then read as they were written.
    result.text = QString::fromUtf8(http.ResultMs);
    return result;
  }
  if (closing())
    return result; // stopped by closing: no failure to record
  AppendStampedLine(env.flickrLogPath, QStringLiteral("URL failed (L/O): ") + address +
                                           QStringLiteral(", error=") + result.error);
  reports(reportPrefix + result.error);
  if (unreachable && env.unreachable)
    env.unreachable(result.error);
  return result;
}

} // namespace pictavo
