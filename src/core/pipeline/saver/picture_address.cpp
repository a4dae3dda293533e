/*
 * Finds the file address of a recognised picture and turns it into a queue plan.
 * FindPictureAddress picks one of three ways by page version: the img tags already on the picture
 * page, the zoom page, or the sizes pages. The latter two fetch pages through FetchPageText and
 * share finishFromPage for the size letter and address. A Search collects every report of one
 * attempt so the result carries them all. PlanPictureSave then checks for a cancel in progress and
 * builds the q1 line and the file name.
 */
#include "pipeline/saver/picture_address.h"

#include "pipeline/saver/img_src.h"
#include "pipeline/saver/picture_file_name.h"
#include "pipeline/saver/picture_queue_line.h"
#include "recognition/img_tags.h"
#include "support/text_search.h"

namespace pictavo {

namespace {

// Id and secret joined by an underscore, then ": ", which is how failure reports name the picture.
QString pictureKey(const TImageData &data)
{
  return data.ImageId + u'_' + data.ImageSecretID + QStringLiteral(": ");
}

QString largerSizesPrefix(const TImageData &data)
{
  return QStringLiteral("URL failed (L/O): ") + pictureKey(data) + QStringLiteral(", error= ");
}

// Holds one search's reports and result. fail and done copy the reports collected so far into the
// result, so either one must end the search.
struct Search {
  explicit Search(const SaverEnvironment &env) : reports(env) {}
  SaverReports reports;
  PictureAddress result;

  PictureAddress fail(const QString &text)
  {
    reports(text);
    result.failure = text;
    return done();
  }
  PictureAddress done()
  {
    result.reports = reports.all();
    return result;
  }
};

// A fetched page: the text as served (for the addresses) and lower-cased (for the markers).
struct Page {
  QString text;
  QString lower;
};

// A fetch whose tries all failed gives an empty page, which the later marker tests read as naming
// no size.
Page fetch(const QString &address, const QString &prefix, const SaverEnvironment &env, SaverReports &reports)
{
  Page page;
  page.text = FetchPageText(address, prefix, env, reports).text;
  page.lower = LowerAscii(page.text);
  return page;
}

// What the zoom and the sizes way share once the page is in: which size it shows, and the address.
PictureAddress finishFromPage(const Page &page, const QString &prefix, Search &search)
{
  const QString letter = SizeLetterOfPage(page.lower);
  // When no size is named, the search ends with no file and no failure report.
  if (letter.isEmpty())
    return search.done();
  // The markers are read lower-cased, the address as the page gives it: a file name may well
  // carry capitals on a server that tells them apart.
  const QStringList tags = ExtractImgTags(page.text);
  // The tag is chosen on the lower-cased tags but read from the original-case ones. The range
  // check keeps that lookup in bounds should the two lists differ in length.
  const int picked = PickedImgTag(ExtractImgTags(page.lower));
  if (picked < 0 || picked >= tags.size())
    return search.fail(prefix + QStringLiteral("farm string not found"));
  const QString src = ExtractSrc(tags[picked]);
  if (src.isEmpty())
    return search.fail(prefix + kImageSrcNotFound);
  search.result.fileUrl = src;
  search.result.sizeLetter = letter;
  return search.done();
}

} // namespace

// Index 0, and any index outside the three, asks for the shown size.
RequestedSize RequestedSizeOf(int itemIndex)
{
  switch (itemIndex) {
  case 1:
    return RequestedSize::Large;
  case 2:
    return RequestedSize::Original;
  default:
    return RequestedSize::Current;
  }
}

QString ZoomPageAddress(const QString &sitePrefix, const QString &imageId, const QString &sizeLetter)
{
  return sitePrefix + QStringLiteral("/photo_zoom.gne?id=") + imageId +
         QStringLiteral("&context=photostream&size=") + sizeLetter;
}

QString SizesPageAddress(const QString &pageUrl, const QString &sizeLetter)
{
  return CopyBefore(u"/in/", pageUrl).toString() + QStringLiteral("/sizes/") + sizeLetter + u'/';
}

PictureAddress SaveFromImagesStr(const TImageData &data, const SaverEnvironment &env)
{
  Search search(env);
  const QString src = PictureSrcOfImagesStr(data.ImagesStr);
  // Empty means no tag names a picture server, so nothing is reported.
  if (src.isEmpty())
    return search.done();
  if (src == kImageSrcNotFound)
    return search.fail(QStringLiteral("URL failed (N): ") + pictureKey(data) + QStringLiteral(", error= ") +
                       kImageSrcNotFound);
  search.result.fileUrl = src;
  // "x" marks the size shown on the picture page; this way fetches no page.
  search.result.sizeLetter = QStringLiteral("x");
  return search.done();
}

PictureAddress SaveFromZoomPage(const TImageData &data, const QString &letter, const SaverEnvironment &env)
{
  Search search(env);
  const QString prefix = largerSizesPrefix(data);
  const bool original = letter == u"O";
  const QString zoom = ZoomPageAddress(env.sitePrefix, data.ImageId, original ? u"o"_qs : u"l"_qs);
  Page page = fetch(zoom, prefix, env, search.reports);
  // Without the download icon the zoom page offers no larger size, and the search fails before any
  // fallback.
  if (NotContains(u"icon_download.gif", page.lower))
    return search.fail(prefix + QStringLiteral("icon icon_download not found, url=") + zoom);
  // When an original is asked for and neither an original nor a large file is named, the large
  // zoom page is fetched once. A large request gets no second fetch.
  if (original && !NamesOriginalOrLarge(page.lower))
    page = fetch(ZoomPageAddress(env.sitePrefix, data.ImageId, u"l"_qs), prefix, env, search.reports);
  return finishFromPage(page, prefix, search);
}

PictureAddress SaveFromSizesPage(const TImageData &data, const QString &letter, const SaverEnvironment &env)
{
  Search search(env);
  const QString prefix = largerSizesPrefix(data);
  const QString original = SizesPageAddress(data.PageUrl, u"o"_qs);
  const QString large = SizesPageAddress(data.PageUrl, u"l"_qs);
  const QString medium = SizesPageAddress(data.PageUrl, u"m"_qs);
  const bool askedOriginal = letter == u"O";
  const bool askedLarge = letter == u"L";
  // Falls back from original to large to medium, or from large to medium, fetching only while the
  // page so far names no wanted file. For example, asked "O" where the o page names neither "_o"
  // nor "_b" and the l page names "_b": two fetches, and the l page is read.
  Page page = fetch(askedOriginal ? original : askedLarge ? large : medium, prefix, env, search.reports);
  if (askedOriginal && !NamesOriginalOrLarge(page.lower))
    page = fetch(large, prefix, env, search.reports);
  if (askedOriginal && !NamesOriginalOrLarge(page.lower))
    page = fetch(medium, prefix, env, search.reports);
  if (askedLarge && !NamesLarge(page.lower))
    page = fetch(medium, prefix, env, search.reports);
  return finishFromPage(page, prefix, search);
}

PictureAddress FindPictureAddress(const TImageData &data, RequestedSize size, const SaverEnvironment &env)
{
  // Version 1 asking for the current size, or lacking all sizes, uses the shown picture.
  switch (data.PageVersion) {
  case 1:
    if (size == RequestedSize::Large && data.AllSizesAvailable)
      return SaveFromZoomPage(data, u"L"_qs, env);
    if (size == RequestedSize::Original && data.AllSizesAvailable)
      return SaveFromZoomPage(data, u"O"_qs, env);
    return SaveFromImagesStr(data, env);
  case 2:
    return SaveFromSizesPage(data,
                             size == RequestedSize::Large      ? u"L"_qs
                             : size == RequestedSize::Original ? u"O"_qs
                                                               : u"M"_qs,
                             env);
  default:
    // Returns an empty address with no failure, so PlanPictureSave queues and reports nothing.
    return {};
  }
}

PicturePlan PlanPictureSave(const TImageData &data, RequestedSize size, const QString &userTags,
                            const QString &downloadFolder, const SaverEnvironment &env)
{
  PicturePlan plan;
  plan.address = FindPictureAddress(data, size, env);
  if (!plan.address.found()) {
    plan.failure = plan.address.failure;
    return plan;
  }
  // Checked after the page fetches and their retries, so a cancel that started meanwhile still
  // stops the queueing.
  if (env.cancelInProgress && env.cancelInProgress()) {
    plan.failure = kCancelInProgressNotice;
    return plan;
  }
  // The queue line and the file name are both built from the found address and size letter.
  plan.queueLine =
      BuildPictureQueueLine(plan.address.fileUrl, data, userTags, downloadFolder, plan.address.sizeLetter);
  plan.fileName =
      PictureFileName(PictureDescription(data.ImageId, data.ImageSecretID, data.ImageName, userTags),
                      plan.address.sizeLetter, plan.address.fileUrl);
  return plan;
}

} // namespace pictavo
