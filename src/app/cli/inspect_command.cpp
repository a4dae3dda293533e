// pictavo-cli inspect: what the page recognition makes of one saved page, as one JSON object.
// It reads the page as the window does (picture reading, then listing reading, the paginator
// only for a listing), so it is also the tool to run when a page is not recognised.

#include "cli_commands.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace pictavo::cli {

namespace {

// The demo photo site's host; a real site is named with --site.
constexpr char kDefaultSitePrefix[] = "http://www.photos.localhost";
// Pages above this size are refused, as the page downloads refuse them.
constexpr qint64 kMaxPageBytes = 64 * 1024 * 1024;

struct InspectArgs {
  QString url;
  QString sitePrefix = QString::fromLatin1(kDefaultSitePrefix);
  QString file;
};

int fail(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli inspect: " << message << '\n';
  return 2;
}

std::optional<InspectArgs> parseArgs(const QStringList &args, QString &error)
{
  InspectArgs parsed;
  bool haveFile = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    QString *target = nullptr;
    QString value;
    for (const auto &[name, field] : {std::pair{QStringLiteral("--url"), &parsed.url},
                                      std::pair{QStringLiteral("--site"), &parsed.sitePrefix}}) {
      if (arg == name) {
        if (i + 1 >= args.size()) {
          error = name + QStringLiteral(" needs a value");
          return std::nullopt;
        }
        target = field;
        value = args[++i];
      } else if (arg.startsWith(name + u'=')) {
        target = field;
        value = arg.mid(name.size() + 1);
      }
    }
    if (target) {
      *target = value;
      continue;
    }
    if (arg.startsWith(u'-') && arg != u"-") {
      error = QStringLiteral("unknown option \"%1\"").arg(arg);
      return std::nullopt;
    }
    if (haveFile) {
      error = QStringLiteral("only one page can be inspected at a time");
      return std::nullopt;
    }
    parsed.file = arg;
    haveFile = true;
  }
  if (!haveFile) {
    error = QStringLiteral("no page given (a file name, or - for standard input)");
    return std::nullopt;
  }
  return parsed;
}

std::optional<QString> readPage(const QString &name, QString &error)
{
  QFile file(name);
  const bool opened = name == u"-" ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
  if (!opened) {
    error = QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString());
    return std::nullopt;
  }
  const QByteArray bytes = file.read(kMaxPageBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    error = QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString());
    return std::nullopt;
  }
  if (bytes.size() > kMaxPageBytes) {
    error = QStringLiteral("\"%1\" is larger than 64 MiB").arg(name);
    return std::nullopt;
  }
  QStringDecoder utf8(QStringDecoder::Utf8); // drops a byte-order mark, marks bad bytes U+FFFD
  return QString(utf8(bytes));
}

QJsonValue linesOrNull(const std::optional<QStringList> &lines)
{
  return lines ? QJsonValue(QJsonArray::fromStringList(*lines)) : QJsonValue(QJsonValue::Null);
}

QJsonObject pictureJson(const TImageData &d)
{
  return QJsonObject{{"ImageId", d.ImageId},
                     {"ImageSecretID", d.ImageSecretID},
                     {"ImageName", d.ImageName},
                     {"ImageIdX", d.ImageIdX},
                     {"AllSizesAvailable", d.AllSizesAvailable},
                     {"PageVersion", d.PageVersion},
                     {"PageUrl", d.PageUrl},
                     {"ImagesStr", QJsonArray::fromStringList(d.ImagesStr)}};
}

QJsonObject paginatorJson(const PaginatorResult &r)
{
  const PagingFields &f = r.fields;
  return QJsonObject{{"found", r.found},
                     {"complete", r.complete},
                     {"pagePrevUrl", f.pagePrevUrl},
                     {"pageNextUrl", f.pageNextUrl},
                     {"pageFirstUrl", f.pageFirstUrl},
                     {"pageLastUrl", f.pageLastUrl},
                     {"currentPage", f.currentPage},
                     {"maxPages", f.maxPages},
                     {"totalPicturesInAllPages", f.totalPicturesInAllPages},
                     {"pageUrlTemplate", f.pageUrlTemplate},
                     {"gotoPageItems", QJsonArray::fromStringList(r.controls.gotoPageItems)}};
}

} // namespace

int runInspect(const QStringList &args)
{
  if (args.contains(u"--help") || args.contains(u"-h")) {
    QTextStream(stdout) << "usage: pictavo-cli inspect [--url ADDRESS] [--site PREFIX] FILE|-\n"
                           "Reads one page (a file, or - for standard input; UTF-8) as the window does and\n"
                           "prints what was recognised as JSON.\n"
                           "  --url ADDRESS  the page's address, also taken as the address box text\n"
                           "  --site PREFIX  \"http://\" and the photo site's host (default "
                        << kDefaultSitePrefix
                        << ")\n"
                           "thumbLines is null when the listing reader handed nothing over; paginator is\n"
                           "null when no listing layout was found (the window reads it only for listings).\n";
    return 0;
  }
  QString error;
  const std::optional<InspectArgs> parsed = parseArgs(args, error);
  if (!parsed)
    return fail(error);
  const std::optional<QString> html = readPage(parsed->file, error);
  if (!html)
    return fail(error);

  QJsonArray notices;
  QJsonArray log;
  RecognitionContext context;
  context.navigatingUrl = parsed->url;
  context.notices = [&notices](const ParseNotice &n) { notices.append(n.text); };

  const TImageData picture = RecognisePicturePage(*html, parsed->url, context);
  if (const std::optional<QString> line = ClosingBodyLogLine(*html, parsed->url))
    log.append(*line);

  // As the window does: the paginator is read only when a listing layout was found.
  const ListingRecognition listing = RecogniseListingPage(*html, context.notices);
  QJsonValue paginator = QJsonValue::Null;
  if (listing.layout != -1) {
    const PaginatorResult r =
        ReadPaginator(*html, parsed->url, parsed->sitePrefix, PagingFields(), parsed->url);
    paginator = paginatorJson(r);
    for (const QString &line : r.log)
      log.append(line);
  }

  const QJsonObject out{
      {"picture", pictureJson(picture)},
      {"siteUserName", context.siteUserName},
      {"layout", listing.layout},
      {"displayKind", listing.layout == -1 ? QJsonValue(QJsonValue::Null) : QJsonValue(listing.displayKind)},
      {"thumbLines", linesOrNull(listing.thumbLines)},
      {"paginator", paginator},
      {"notices", notices},
      {"log", log},
  };
  QFile output;
  if (!output.open(stdout, QIODevice::WriteOnly) || output.write(QJsonDocument(out).toJson()) < 0)
    return fail(QStringLiteral("cannot write the result"));
  return 0;
}

} // namespace pictavo::cli
