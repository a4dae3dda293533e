#pragma once
// Where the paging buttons and the page menu of the selection panel go.

#include "recognition/paging_fields.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace pictavo {

enum class PagingCommand {
  Prev,  // bPage_PrevClick
  Next,  // bPage_NextClick
  First, // bPage_FirstClick, piFirstPageClick
  Last,  // bPage_LastClick, piLastPageClick
};

// The address to open. The stored field is updated as the command leaves it: "&amp;" turned into
// "&" (not for First) and the site prefix put in front of an address without "http".
QString PagingCommandAddress(PagingCommand command, PagingFields &fields, QStringView sitePrefix);

// piGotoPageNClick: the page number of a "Goto page" item caption ("7" or "> 7 <") put into the
// template. std::nullopt (nothing to open) when the caption holds no number that can be read.
std::optional<QString> GotoPageAddress(QStringView caption, const QString &pageUrlTemplate,
                                       QStringView sitePrefix);

// The save-pages commands ("Save pages 1 to c", "Save pages c to m", "Save all pages"): the template
// is built again with maxPages (on a copy of fields) and expanded for the pages from..to in increasing
// order, each with the site prefix in front when it lacks "http". An empty template gives no address
// (its "unknown page type: " line goes to *log; browserUrl is named in it). Pages below 1 are left
// out, and never more than kMaxGotoPageItems addresses come back: the page count is read from digits
// on the page, and a broken paginator must not queue millions of lines.
//
//   SavePagesAddresses(fields, fields.currentPage, fields.maxPages, prefix, url)
//     -> {".../page3/", ".../page4/", ...}
QStringList SavePagesAddresses(const PagingFields &fields, int from, int to, const QString &sitePrefix,
                               const QString &browserUrl, QStringList *log = nullptr);

} // namespace pictavo
