#pragma once
// Where the paging buttons and the page menu of the selection panel go.

#include "recognition/paging_fields.h"

#include <QString>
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

} // namespace pictavo
