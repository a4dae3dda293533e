// pictavo-cli save: queues pages as the window's save commands do and runs the workers until every
// line is finished.
// Each address is read once to tell what it is: a picture page becomes an "id:1" line, a listing an
// "id:2" line; with --all-pages one per page of its paginator (1 to the last), with --pages A-B (or
// --pages N) one per page from A to B, read from the paginator of the page given, as the page menu's
// "Save pages" does. A range past the listing's last page ends at that page. Every address is read
// before anything is queued, so a --pages given with a picture page is refused with nothing written.
// Exit statuses as every command's (command_options.h); 130 after Ctrl-C keeps the work in the session.

#include "cli_commands.h"
#include "command_options.h"
#include "net/ie_http.h"
#include "pipeline_command_run.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"
#include "recognition/paging_commands.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <optional>

namespace pictavo::cli {

namespace {

const char kCommand[] = "save";

enum class PageType { Picture, Listing, Search, Unknown, Unreadable };

struct ReadPage {
  PageType type = PageType::Unknown;
  QString html;
  QString error;
};

// What the window would make of the page at address.
ReadPage readPage(const QString &address, const CookieJarPtr &cookies)
{
  ReadPage page;
  if (address.contains(u"/search")) {
    page.type = PageType::Search;
    return page;
  }
  TIEHttp http(cookies);
  http.UnzipMethod = QStringLiteral("G");
  // Ctrl-C and SIGTERM end the read at once, however slowly the site answers.
  http.SetAbortFlag(StopFlag());
  try {
    http.ExecuteUrl(address);
  } catch (const EIEHttpError &e) {
    page.type = PageType::Unreadable;
    page.error = e.message();
    return page;
  }
  page.html = QString::fromUtf8(http.ResultMs);
  // A private picture's page shows no picture until approved; the page worker waits for that.
  if (page.html.contains(u"class=\"confirmation_button\"")) {
    page.type = PageType::Picture;
    return page;
  }
  RecognitionContext context;
  if (!RecognisePicturePage(page.html, address, context).ImageId.isEmpty()) {
    page.type = PageType::Picture;
    return page;
  }
  if (RecogniseListingPage(page.html, NoticeSink{}).layout != -1)
    page.type = PageType::Listing;
  return page;
}

struct PageRange {
  int from = 1;
  int to = 1;
};

// "A-B" or "N": pages are numbered from 1 and a range never ends before it begins. Empty with the
// reason in error otherwise.
std::optional<PageRange> parsePageRange(const QString &text, QString &error)
{
  static const QRegularExpression form(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  bool fromOk = false;
  bool toOk = true;
  PageRange range;
  if (m.hasMatch()) {
    range.from = m.captured(1).toInt(&fromOk);
    range.to = m.captured(2).isEmpty() ? range.from : m.captured(2).toInt(&toOk);
  }
  if (!fromOk || !toOk) {
    error =
        QStringLiteral("--pages takes a page or a range of pages, such as 3-5 or 2 (got \"%1\")").arg(text);
    return std::nullopt;
  }
  if (range.from < 1) {
    error = QStringLiteral("--pages: pages are numbered from 1 (got \"%1\")").arg(text);
    return std::nullopt;
  }
  if (range.to < range.from) {
    error = QStringLiteral("--pages: the range %1 ends before it begins").arg(text);
    return std::nullopt;
  }
  return range;
}

// The listing page addresses of pages range.from..range.to of the listing shown at address, read
// from its paginator. Empty, with the reason in problem, when none of them exists or no address can
// be built; a range past the last page ends there, said in notes.
QStringList rangeAddresses(const ReadPage &page, const QString &address, const QString &sitePrefix,
                           PageRange range, QStringList &notes, QString &problem)
{
  const PaginatorResult read = ReadPaginator(page.html, address, sitePrefix, PagingFields{}, address);
  const bool paged = read.found && read.fields.maxPages > 1;
  const int last = paged ? read.fields.maxPages : 1;
  if (range.from > last) {
    problem = QStringLiteral("page %1 is past the last page (%2) of ").arg(range.from).arg(last) + address;
    return {};
  }
  if (range.to > last) {
    notes
        << QStringLiteral("%1 has %2 page(s): saving pages %3 to %2").arg(address).arg(last).arg(range.from);
    range.to = last;
  }
  // A listing of one page has no numbered address: the page itself is page 1.
  if (!paged)
    return {address};
  const QStringList addresses =
      SavePagesAddresses(read.fields, range.from, range.to, sitePrefix, address, &notes);
  if (addresses.isEmpty())
    problem = QStringLiteral("no page addresses could be built for ") + address;
  return addresses;
}

} // namespace

int runSave(const QStringList &args)
{
  CommandLine command({kCommand, "URL...",
                       "Saves the pictures of picture pages and listings (a set, a pool, a photostream) from "
                       "the photo site, as the window's save commands do, and runs until every line is "
                       "finished. Work left unfinished stays in the session for \"sessions --resume\"."});
  command.add({u"size"_qs, u"current, large or original (default current)."_qs, u"SIZE"_qs, u"current"_qs});
  command.add({u"tags"_qs, u"Tags added to every file name."_qs, u"T"_qs});
  command.add({u"folder"_qs, u"Subfolder of the pictures folder."_qs, u"SUBFOLDER"_qs});
  command.add({u"all-pages"_qs, u"Save every page of a listing."_qs});
  command.add({u"pages"_qs, u"Save pages A to B of a listing (A-B, or N for one page)."_qs, u"A-B"_qs});
  AddPipelineOptions(command);
  if (const std::optional<int> status = command.parse(args))
    return *status;
  const QCommandLineParser &parser = command.parser();
  const auto usageError = [&](const QString &message) { return command.usageError(message); };

  const QStringList sizes{u"current"_qs, u"large"_qs, u"original"_qs};
  const int sizeIndex = int(sizes.indexOf(parser.value(u"size"_qs).toLower()));
  if (sizeIndex < 0)
    return usageError(QStringLiteral("--size must be current, large or original"));
  const bool allPages = parser.isSet(u"all-pages"_qs);
  std::optional<PageRange> pages;
  if (parser.isSet(u"pages"_qs)) {
    if (allPages)
      return usageError(QStringLiteral("--pages and --all-pages cannot be used together"));
    QString error;
    pages = parsePageRange(parser.value(u"pages"_qs), error);
    if (!pages)
      return usageError(error);
  }
  const QStringList urls = parser.positionalArguments();
  if (urls.isEmpty())
    return usageError(QStringLiteral("give at least one address"));
  QString error;
  std::optional<PipelineSetup> setup = ReadPipelineOptions(command, error);
  if (!setup)
    return usageError(error);
  if (setup->sitePrefix.isEmpty())
    setup->sitePrefix = SitePrefixOf(urls.first());
  const QString tags = parser.value(u"tags"_qs);
  const QString subfolder = parser.value(u"folder"_qs);

  InstallStopSignals();
  // Every address is read before the pipeline starts: a page range given with a picture page is a
  // usage error, and it must leave nothing queued.
  CookieJarPtr readCookies = std::make_shared<CookieJar>();
  if (!setup->cookieFile.isEmpty())
    readCookies->load(setup->cookieFile);
  QList<QPair<QString, ReadPage>> read;
  for (const QString &given : urls) {
    if (StopRequested()) {
      QTextStream(stderr) << "pictavo-cli save: stopped before anything was queued\n";
      return kExitStopped;
    }
    const QString address = Pipeline::AbsoluteAddress(given, setup->sitePrefix);
    read.append({address, readPage(address, readCookies)});
    if (StopRequested()) {
      QTextStream(stderr) << "pictavo-cli save: stopped before anything was queued\n";
      return kExitStopped;
    }
    if (pages && read.last().second.type == PageType::Picture)
      return usageError(QStringLiteral("--pages applies to listings; this is a picture page: ") + address);
  }

  RunningPipeline run = StartPipeline(*setup, kCommand);
  if (!run.pipeline)
    return kExitBusy;
  Pipeline &pipeline = *run.pipeline;
  ConsoleHost &host = *run.host;
  const QString folder = pipeline.DownloadFolder(subfolder);

  QStringList failures;
  for (const auto &[address, page] : read) {
    if (StopRequested())
      return StopRun(run, kCommand);
    switch (page.type) {
    case PageType::Picture: {
      const auto result = host.withList([&](QueueListModel &list) {
        return pipeline.QueuePicturePage(list, address, sizeIndex, tags, folder);
      });
      if (result == Pipeline::QueueResult::OnDisk)
        host.message(QStringLiteral("already on disk: ") + address);
      break;
    }
    case PageType::Listing: {
      QStringList log;
      QString problem;
      QStringList addresses{address};
      if (pages)
        addresses = rangeAddresses(page, address, setup->sitePrefix, *pages, log, problem);
      const int queued = host.withList([&](QueueListModel &list) {
        if (allPages)
          return pipeline.QueueAllListingPages(list, page.html, address, sizeIndex, tags, folder, &log);
        return pipeline.QueueListingPages(list, addresses, sizeIndex, tags, folder);
      });
      for (const QString &line : log)
        host.message(line);
      if (!problem.isEmpty()) {
        host.message(problem);
        failures.append(address);
      } else if (allPages || pages) {
        host.message(QStringLiteral("%1 page(s) of %2 queued").arg(queued).arg(address));
      }
      break;
    }
    case PageType::Search:
      host.message(QStringLiteral("search result pages are filled in by the browser: save them from the "
                                  "window (pictavo): ") +
                   address);
      failures.append(address);
      break;
    case PageType::Unreadable: {
      // Queued all the same, so the line is kept in the session: the page worker tries it again now,
      // and a failure there leaves it for "sessions --resume". Its kind is told from its address.
      host.message(QStringLiteral("URL failed: ") + address + QStringLiteral(", error=") + page.error);
      static const QRegularExpression picturePath(u"^/photos/[^/]+/\\d+(/|$)"_qs);
      const bool picture = picturePath.match(QUrl(address).path()).hasMatch();
      host.withList([&](QueueListModel &list) {
        return picture ? pipeline.QueuePicturePage(list, address, sizeIndex, tags, folder)
                       : pipeline.QueueListingPage(list, address, sizeIndex, tags, folder);
      });
      break;
    }
    case PageType::Unknown:
      host.message(QStringLiteral("not a picture page or a listing: ") + address);
      failures.append(address);
      break;
    }
  }

  if (const std::optional<int> stopped = RunUntilIdle(run))
    return StopRun(run, kCommand);
  return FinishRun(run, failures, kCommand);
}

} // namespace pictavo::cli
