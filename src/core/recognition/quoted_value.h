#pragma once
// The first double-quoted value after a marker, as the listing parsers read attributes.

#include "recognition/parse_notice.h"
#include "recognition/scan_helpers.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace pictavo {

// Double quotes are removed from the marker first (alt=" is searched as alt=). A missing marker,
// opening quote or closing quote gives an empty value and the p202, p203 or p204 notice.
QString QuotedValueAfter(QStringView marker, QStringView text, const NoticeSink &notices);

// QuotedValueAfter over the rest of one page from rising offsets, as the container parser asks
// for the first link after each container: the searches of one call carry over to the next, so
// the whole page is scanned about once however many thumbnails it has.
class QuotedValueScanner {
public:
  QuotedValueScanner(QStringView page, const NoticeSink &notices) : page_(page), notices_(notices) {}
  // QuotedValueAfter(marker, page.mid(from)).
  QString valueAfter(QStringView marker, qsizetype from);

private:
  struct MarkerState {
    QString key;    // the marker as the caller wrote it
    QString marker; // the same without double quotes, as searched
    scan::ForwardFinder markerFinder;
    scan::ForwardFinder openQuote;
    scan::ForwardFinder closeQuote;
  };
  MarkerState &stateFor(QStringView marker);

  QStringView page_;
  const NoticeSink &notices_;
  std::vector<std::unique_ptr<MarkerState>> states_;
};

} // namespace pictavo
