#pragma once
// What the window (mode 1) and the page expansion worker (mode 2) learn from one page. Both
// call these same functions; only the window then shows the results.

#include "recognition/image_data.h"
#include "recognition/recognition_context.h"
#include "recognition/thumbnail_parsers.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace pictavo {

// The single-picture reading: version 1 markup first, version 2 when it found no id; then the
// page's img tags and the page address. ImageId empty: no picture on this page.
TImageData RecognisePicturePage(QStringView html, const QString &pageUrl, RecognitionContext &context);

// The window logs this when the address box is not a search address and the page has no
// "</body>" (any case); the page is read all the same.
std::optional<QString> ClosingBodyLogLine(QStringView html, QStringView addressBoxText);

struct ListingRecognition {
  int layout = -1;     // DetectListingLayout; -1: no listing, nothing else happened
  int displayKind = 0; // how the selection panel sizes its frames; 0 with no listing
  // The lines handed over; std::nullopt when the layout's reader found no start marker, so the
  // caller's list must stay untouched. An empty list is a listing without pictures.
  ThumbLines thumbLines;
};

// The listing reading. The window reads the paginator (ReadPaginator) on the same HTML when
// layout is not -1, before it shows the lines.
ListingRecognition RecogniseListingPage(QStringView html, const NoticeSink &notices);

} // namespace pictavo
