#pragma once
// Which listing layout a page uses, and how the selection panel sizes its frames for it.

#include <QStringView>

namespace pictavo {

// Layout codes; -1 is "no listing" (a single-picture page, or nothing known).
enum ListingLayout : int {
  kNoListing = -1,
  kSetPage = 1,
  kPhotoParagraphs = 2,
  kGroupPool = 3,
  kSingleContainer = 4,
  kSeveralContainers = 5,
  kRenderedSearchResults = 8,
};

int DetectListingLayout(QStringView html);

// The display kind handed to the selection panel with the thumbnail lines; 0 for no listing.
int DisplayKindForLayout(int layout);

} // namespace pictavo
