/*
 * Bundles the page readings shared by the window and the page expansion worker. A picture page
 * goes through the two markup parsers in turn, then img-tag extraction. A listing page goes
 * through layout detection, then that layout's thumbnail reader. A page without a closing body tag
 * yields a log line.
 */
#include "recognition/page_recognition.h"

#include "recognition/img_tags.h"
#include "recognition/listing_layout.h"
#include "recognition/picture_page_parser.h"
#include "recognition/scan_helpers.h"

namespace pictavo {

TImageData RecognisePicturePage(QStringView html, const QString &pageUrl, RecognitionContext &context)
{
  TImageData data;
  ParsePicturePageV1(html, data, context);
  // Version 2 is tried only when version 1 left ImageId empty, so a version 1 reading is never
  // mixed with a version 2 one.
  if (data.ImageId.isEmpty())
    ParsePicturePageV2(html, data, context); // replaces the identity fields entirely
  // The img tags and the address are set for every page, even when no picture id was found.
  data.ImagesStr = ExtractImgTags(html);
  data.PageUrl = pageUrl;
  return data;
}

std::optional<QString> ClosingBodyLogLine(QStringView html, QStringView addressBoxText)
{
  // A search address, or a "</body>" in any case, means no log line.
  if (addressBoxText.contains(u"/search") || scan::indexOfNoCase(html, u"</body>") >= 0)
    return std::nullopt;
  return QStringLiteral("Closing </body> not found");
}

ListingRecognition RecogniseListingPage(QStringView html, const NoticeSink &notices)
{
  ListingRecognition result;
  result.layout = DetectListingLayout(html);
  // With no listing, displayKind stays 0 and thumbLines keeps its default, so no thumbnail reader
  // runs.
  if (result.layout == kNoListing)
    return result;
  result.displayKind = DisplayKindForLayout(result.layout);
  result.thumbLines = ParseThumbnails(result.layout, html, notices);
  return result;
}

} // namespace pictavo
