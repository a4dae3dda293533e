#include "recognition/listing_layout.h"

namespace pictavo {

namespace {

// "More than once" as counted by deleting occurrences one at a time (CountOccurrences). The
// fragment cannot overlap itself, so separate occurrences are all found by a plain search; and
// a deletion joins two halves into a new occurrence only when the text before the deleted one
// ends with a start of the fragment, which never holds for the one inside the container marker
// (it follows `class="`). So two plain occurrences decide exactly as the deleting count does,
// without its copy of the page.
bool occursMoreThanOnce(QStringView fragment, QStringView html)
{
  const qsizetype first = html.indexOf(fragment);
  return first >= 0 && html.indexOf(fragment, first + fragment.size()) >= 0;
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
