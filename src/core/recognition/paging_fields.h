#pragma once
// The paging state of the listing last read in the window, and the address template the
// save-pages command expands.

#include <QString>

namespace pictavo {

// Stands for the page number in pageUrlTemplate.
inline constexpr char16_t kPageNoPlaceholder[] = u"[PAGE_NO]";

struct PagingFields {
  QString pagePrevUrl;
  QString pageNextUrl;
  QString pageFirstUrl;
  QString pageLastUrl;
  qint32 currentPage = 0;
  qint32 maxPages = 0;
  qint32 totalPicturesInAllPages = 0;
  QString pageUrlTemplate;

  bool operator==(const PagingFields &) const = default;
};

} // namespace pictavo
