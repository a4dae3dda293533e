#pragma once
// Fetching the zoom and sizes pages for the picture saver, with its retries, reports and the
// "flickr.log" history line of a page that could not be had.

#include "net/cookie_jar.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace pictavo {

class EIEHttpError;

// What the saver needs from its surroundings. A worker fills it from the pipeline; tests point it
// at the demo site.
struct SaverEnvironment {
  // "http://" and the photo site's web host: the zoom page lives there.
  QString sitePrefix;
  CookieJarPtr cookies;
  // A bare name lands in the data folder.
  QString flickrLogPath = QStringLiteral("flickr.log");
  int fetchTries = 5;
  int timeoutSeconds = 90;
  // Every error report, in order (the worker posts it to the messages and then waits).
  std::function<void(const QString &)> report;
  // The last try of a fetch could not connect to the site at all (the error as libcurl says it).
  std::function<void(const QString &)> unreachable;
  // Waits for the turn of the next request to the site (the pace); false when closing.
  std::function<bool()> waitTurn;
  // The site answered 429 or 503 for the inRow-th time in a row: waits as it asked and gives true to
  // try again, or false when the try should count as failed (too many, or closing).
  std::function<bool(const EIEHttpError &answer, int inRow)> rateLimited;
  // A fetch slower than this many bytes a second for this long fails.
  int lowSpeedBytes = 1024;
  int lowSpeedSeconds = 60;
  // True while a cancel of either queue is in progress: the picture is then not queued.
  std::function<bool()> cancelInProgress;
  // The owner's closing flag (may be null): once set, a running fetch stops and no try follows, so
  // closing never waits for a slow or silent site.
  const std::atomic<bool> *closing = nullptr;
};

// Reports of one save: forwarded at once and kept for the result.
class SaverReports {
public:
  explicit SaverReports(const SaverEnvironment &env) : env_(env) {}
  void operator()(const QString &text);
  const QStringList &all() const { return all_; }

private:
  const SaverEnvironment &env_;
  QStringList all_;
};

struct FetchedPageText {
  QString text;  // the body as UTF-8; empty when every try failed or the body was empty
  QString error; // the last failed try's message
};

// Up to env.fetchTries GETs (gzip bodies unpacked even when unlabelled); each failed try reports
// reportPrefix + its error. When no try gave a body: a "flickr.log" line "URL failed (L/O): " +
// address + ", error=" + error, the report once more, and an empty text.
FetchedPageText FetchPageText(const QString &address, const QString &reportPrefix,
                              const SaverEnvironment &env, SaverReports &reports);

} // namespace pictavo
