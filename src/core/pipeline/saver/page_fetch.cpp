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
  http.LowSpeedBytes = env.lowSpeedBytes;
  http.LowSpeedSeconds = env.lowSpeedSeconds;
  http.SetAbortFlag(env.closing);
  const auto closing = [&env] { return env.closing && env.closing->load(); };
  bool unreachable = false;
  int limitedInRow = 0;
  for (int attempt = 0; attempt < std::max(1, env.fetchTries) && !closing(); ++attempt) {
    if (env.waitTurn && !env.waitTurn())
      break;
    try {
      http.Execute();
      break;
    } catch (const EIEHttpError &e) {
      http.ResultMs.clear();
      http.ResultSl.clear();
      result.error = e.message();
      unreachable = e.unreachable();
      // Asked to slow down: no failure, unless the site keeps asking.
      if (e.rateLimited() && env.rateLimited && env.rateLimited(e, ++limitedInRow)) {
        --attempt;
        continue;
      }
      limitedInRow = 0;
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
