#pragma once
// The six listing readers. Each turns a listing page into thumbnail lines
// "page address|thumbnail address|title", fields as written in the page (nothing decoded).
//
// std::nullopt means "nothing handed over": the start marker was missing, and the caller's list
// must stay as it was. An engaged but empty list is a found listing without pictures.

#include "recognition/parse_notice.h"

#include <QStringList>
#include <QStringView>
#include <optional>

namespace pictavo {

using ThumbLines = std::optional<QStringList>;

// Set pages: the links into the set between <div id="setThumbs" and <div id="vsPagination">.
ThumbLines ParseSetThumbs(QStringView html, const NoticeSink &notices);
// Pages of <p class="Photo" ...>...</p> paragraphs.
ThumbLines ParsePhotoParagraphs(QStringView html, const NoticeSink &notices);
// Group pools: <p id="pool_...">...</p> paragraphs after <div class="HoldPhotos">.
ThumbLines ParsePoolThumbs(QStringView html, const NoticeSink &notices);
// One photo container holding pool paragraphs.
ThumbLines ParseSingleContainerThumbs(QStringView html, const NoticeSink &notices);
// Photostreams: the first link, picture and alt text after each photo container (a container
// without its own link takes the next one's). Always hands over.
ThumbLines ParseContainerThumbs(QStringView html, const NoticeSink &notices);
// Search results as the browser renders them (upper-case tags). Always hands over.
ThumbLines ParseSearchResultThumbs(QStringView html, const NoticeSink &notices);

// The reader of a layout code; std::nullopt for a code without one.
ThumbLines ParseThumbnails(int layout, QStringView html, const NoticeSink &notices);

} // namespace pictavo
