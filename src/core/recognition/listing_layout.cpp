#include "recognition/listing_layout.h"

#include "support/text.h"

namespace pictavo {

namespace {

// "More than once" as counted by deleting occurrences one at a time. Two separate occurrences
// settle it at once; only otherwise is the full count (which finds halves joined by a deletion)
// needed.
bool occursMoreThanOnce(QStringView fragment, QStringView html)
{
  const qsizetype first = html.indexOf(fragment);
  if (first < 0)
    return false;
  if (html.indexOf(fragment, first + fragment.size()) >= 0)
    return true;
  return CountOccurrences(fragment, html) > 1;
}

} // namespace

int DetectListingLayout(QStringView html)
{
  if (html.contains(u"page_photo_id") && html.contains(u"page_p.title"))
    return kNoListing;
  if (html.contains(u"<div id=\"photo\">"))
    return kNoListing;
  if (html.contains(u"<div id=\"setThumbs\""))
    return kSetPage;
  if (html.contains(u"<p class=\"Photo\""))
    return kPhotoParagraphs;
  if (html.contains(u"<div class=\"HoldPhotos\""))
    return kGroupPool;
  if (html.contains(u"<span class=\"photo_container pc_"))
    return occursMoreThanOnce(u"photo_container pc_", html) ? kSeveralContainers : kSingleContainer;
  if (html.contains(u"<DIV id=ResultsThumbsDiv class=ResultsThumbs>"))
    return kRenderedSearchResults;
  return kNoListing;
}

int DisplayKindForLayout(int layout)
{
  switch (layout) {
  case kSetPage:
    return 1;
  case kPhotoParagraphs:
    return 2;
  case kGroupPool:
  case kSingleContainer:
  case kSeveralContainers:
  case kRenderedSearchResults:
    return 3;
  default:
    return 0;
  }
}

} // namespace pictavo
