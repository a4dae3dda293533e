// pictavo-cli save: queues pages as the window's save commands do and runs the workers until every
// line is finished.
//   save [--size current|large|original] [--tags T] [--folder SUBFOLDER] [--pictures DIR]
//        [--site PREFIX] [--all-pages] [--skip-private] [--cookies FILE] [--data DIR] URL...
// Each address is read once to tell what it is: a picture page becomes an "id:1" line, a listing an
// "id:2" line (with --all-pages one per page of its paginator). Exit 0 when every line finished, 1
// when some failed (listed), 2 for bad arguments, 130 after Ctrl-C (the work stays in the session).

#include "cli_commands.h"
#include "net/ie_http.h"
#include "pipeline_command_run.h"
#include "recognition/page_recognition.h"

#include <QTextStream>

namespace pictavo::cli {

namespace {

const char kCommand[] = "save";

int usageError(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli save: " << message << "\nusage: pictavo-cli save " << kSaveUsage
                      << '\n';
  return kExitUsage;
}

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

} // namespace

int runSave(const QStringList &args)
{
  QCommandLineParser parser;
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  AddPipelineOptions(parser);
  parser.addOption({u"size"_qs, u"current, large or original."_qs, u"SIZE"_qs, u"current"_qs});
  parser.addOption({u"tags"_qs, u"Tags added to every file name."_qs, u"T"_qs});
  parser.addOption({u"folder"_qs, u"Subfolder of the pictures folder."_qs, u"SUBFOLDER"_qs});
  parser.addOption({u"all-pages"_qs, u"Save every page of a listing."_qs});
  if (!parser.parse(QStringList{u"pictavo-cli save"_qs} + args))
    return usageError(parser.errorText());

  const QStringList sizes{u"current"_qs, u"large"_qs, u"original"_qs};
  const int sizeIndex = int(sizes.indexOf(parser.value(u"size"_qs).toLower()));
  if (sizeIndex < 0)
    return usageError(QStringLiteral("--size must be current, large or original"));
  const QStringList urls = parser.positionalArguments();
  if (urls.isEmpty())
    return usageError(QStringLiteral("give at least one address"));
  QString error;
  std::optional<PipelineSetup> setup = ReadPipelineOptions(parser, error);
  if (!setup)
    return usageError(error);
  if (setup->sitePrefix.isEmpty())
    setup->sitePrefix = SitePrefixOf(urls.first());
  const QString tags = parser.value(u"tags"_qs);
  const QString subfolder = parser.value(u"folder"_qs);
  const bool allPages = parser.isSet(u"all-pages"_qs);

  InstallStopSignals();
  RunningPipeline run = StartPipeline(*setup, kCommand);
  if (!run.pipeline)
    return kExitSomeFailed;
  Pipeline &pipeline = *run.pipeline;
  ConsoleHost &host = *run.host;
  const QString folder = pipeline.DownloadFolder(subfolder);

  QStringList failures;
  for (const QString &given : urls) {
    if (StopRequested())
      return StopRun(run, kCommand);
    const QString address = pipeline.AbsoluteAddress(given);
    const ReadPage page = readPage(address, pipeline.config().cookies);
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
      const int queued = host.withList([&](QueueListModel &list) {
        if (!allPages)
          return pipeline.QueueListingPage(list, address, sizeIndex, tags, folder) ==
                         Pipeline::QueueResult::Queued
                     ? 1
                     : 0;
        return pipeline.QueueAllListingPages(list, page.html, address, sizeIndex, tags, folder, &log);
      });
      for (const QString &line : log)
        host.message(line);
      if (allPages)
        host.message(QStringLiteral("%1 page(s) of %2 queued").arg(queued).arg(address));
      break;
    }
    case PageType::Search:
      host.message(QStringLiteral("search result pages are filled in by the browser: save them from the "
                                  "window (pictavo): ") +
                   address);
      failures.append(address);
      break;
    case PageType::Unreadable:
      host.message(QStringLiteral("URL failed: ") + address + QStringLiteral(", error=") + page.error);
      failures.append(address);
      break;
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
