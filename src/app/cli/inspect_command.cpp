// pictavo-cli inspect: what the page recognition makes of one saved page, as one JSON object.
// It reads the page as the window does (picture reading, then listing reading, the paginator
// only for a listing), so it is also the tool to run when a page is not recognised.

#include "cli_commands.h"
#include "command_options.h"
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

// Prints the message on stderr under the command's name and returns the usage exit status, so a
// page that cannot be read ends the command the same way a bad argument does.
int fail(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli inspect: " << message << '\n';
  return kExitUsage;
}


// Reads the whole page from the named file, or from standard input when the name is "-", and
// decodes it as UTF-8; on any failure it fills error and returns nothing. It asks for one byte
// more than the limit so that an oversized page can be told apart: a page of exactly 64 MiB reads
// 67108864 bytes and passes, a larger one reads 67108865 and is refused.
std::optional<QString> readPage(const QString &name, QString &error)
{
  QFile file(name);
  const bool opened = name == u"-" ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
  if (!opened) {
    error = QStringLiteral("cannot read \"%1\": %2").arg(name, file.errorString());
    return std::nullopt;
  }
  const QByteArray bytes = file.read(kMaxPageBytes + 1);
  // The open can succeed and the read still fail (an unreadable file, a broken pipe), so the
  // device's error is checked separately before the size.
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

// A missing list becomes JSON null and a present one, even an empty one, becomes an array, so the
// output tells "the listing reader handed nothing over" apart from "it handed over no lines".
QJsonValue linesOrNull(const std::optional<QStringList> &lines)
{
  return lines ? QJsonValue(QJsonArray::fromStringList(*lines)) : QJsonValue(QJsonValue::Null);
}

// The JSON keys are the picture record's member names as they stand, so the output can be matched
// field by field against the record.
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
  CommandLine command({"inspect", "FILE|-",
                       "Reads one page (a file, or - for standard input; UTF-8) as the window does and prints "
                       "what was recognised as JSON. thumbLines is null when the listing reader handed nothing "
                       "over; paginator is null when no listing layout was found."});
  command.add({u"url"_qs, u"The page's address, also taken as the address box text."_qs, u"ADDRESS"_qs});
  command.add({u"site"_qs, u"\"http://\" and the photo site's host (default "_qs + QLatin1String(kDefaultSitePrefix) + u")."_qs,
               u"PREFIX"_qs, QString::fromLatin1(kDefaultSitePrefix)});
  if (const std::optional<int> status = command.parse(args))
    return *status;
  // Exactly one page is accepted: no name and two or more names are both usage errors, raised
  // before anything is opened.
  const QStringList files = command.positionalArguments();
  if (files.isEmpty())
    return command.usageError(QStringLiteral("no page given (a file name, or - for standard input)"));
  if (files.size() > 1)
    return command.usageError(QStringLiteral("only one page can be inspected at a time"));
  const QString url = command.value(u"url"_qs);
  const QString sitePrefix = command.value(u"site"_qs);
  QString error;
  const std::optional<QString> html = readPage(files.first(), error);
  if (!html)
    return fail(error);

  QJsonArray notices;
  QJsonArray log;
  RecognitionContext context;
  context.navigatingUrl = url;
  // The notices are collected in their order of arrival; capturing the local array by reference
  // holds because the context lives only within this function.
  context.notices = [&notices](const ParseNotice &n) { notices.append(n.text); };

  // The picture reading runs on every page, listing or not; the closing-body log line is added
  // only when one is returned.
  const TImageData picture = RecognisePicturePage(*html, url, context);
  if (const std::optional<QString> line = ClosingBodyLogLine(*html, url))
    log.append(*line);

  // As the window does: the paginator is read only when a listing layout was found.
  const ListingRecognition listing = RecogniseListingPage(*html, context.notices);
  QJsonValue paginator = QJsonValue::Null;
  // A layout of -1 means no listing layout was found; the paginator then stays null, and
  // displayKind is nulled below on the same test.
  if (listing.layout != -1) {
    // The paginator starts from empty paging fields. The same url fills two of its parameters,
    // which fits the --url help: the page's address and also the address box text.
    const PaginatorResult r =
        ReadPaginator(*html, url, sitePrefix, PagingFields(), url);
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
  // Writing through a QFile opened on stdout reports a failed write as a negative count, so the
  // command then ends with the usage status instead of 0.
  QFile output;
  if (!output.open(stdout, QIODevice::WriteOnly) || output.write(QJsonDocument(out).toJson()) < 0)
    return fail(QStringLiteral("cannot write the result"));
  return 0;
}

} // namespace pictavo::cli
