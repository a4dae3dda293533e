// A listing page from anywhere: the layout detection and the listing reading as the window and the
// page worker run them, then every one of the six readers on the same page whatever its layout (a
// page that fools the detection reaches the other readers too), and the q2 lines the page worker
// would make of the thumbnail lines.

#include "fuzz_support.h"

#include "pipeline/listing_expansion.h"
#include "pipeline/queue_lines.h"
#include "recognition/listing_layout.h"
#include "recognition/page_recognition.h"
#include "recognition/thumbnail_parsers.h"
#include "support/text_search.h"

using namespace pictavo;

namespace {

const QString kSitePrefix = QStringLiteral("http://www.photos.localhost");

void queueLinesOf(const QStringList &thumbLines)
{
  const QString ending = PageLineEnding(2, QStringLiteral("sea"), QString());
  for (const QString &thumbLine : thumbLines) {
    const QStringList ar = thumbLine.split(kQueueLineSeparator);
    FUZZ_CHECK(ar.size() >= 3, thumbLine);
    const QString line = SiteAddress(ar.first(), kSitePrefix) + ending;
    const ParsedLine<PageLine> parsed = ParsePageLine(line);
    FUZZ_CHECK(parsed.fieldCount == kQueueLineFields, line);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QString html = fuzz::TextOf(bytes, size);
  qsizetype noticeChars = 0;
  const NoticeSink notices = [&](const ParseNotice &notice) { noticeChars += notice.text.size(); };

  const ListingRecognition listing = RecogniseListingPage(html, notices);
  FUZZ_CHECK(listing.layout == DetectListingLayout(html), QString::number(listing.layout));
  FUZZ_CHECK((listing.layout == kNoListing) == (listing.displayKind == 0), QString::number(listing.layout));
  if (listing.thumbLines)
    queueLinesOf(*listing.thumbLines);

  for (int layout : {kSetPage, kPhotoParagraphs, kGroupPool, kSingleContainer, kSeveralContainers,
                     kRenderedSearchResults}) {
    const ThumbLines lines = ParseThumbnails(layout, html, notices);
    if (lines)
      queueLinesOf(*lines);
  }
  // Notices quote the page; however long the page, the quote is bounded.
  FUZZ_CHECK(NoticeHtmlExcerpt(html).size() <= kNoticeHtmlLimit + 3, QString::number(html.size()));
  return 0;
}
