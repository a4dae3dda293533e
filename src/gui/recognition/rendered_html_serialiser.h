#pragma once
// The rendered HTML in the old engine's style. The listing and paginator readers match the
// rendering of the old browser, which wrote tag names in upper case, left simple attribute
// values unquoted and wrote style property names in upper case:
//   <DIV id=ResultsThumbsDiv class=ResultsThumbs><DIV style="DISPLAY: block" class=ResultsThumbsChild>
// Chromium's own serialisation is lower-case and quotes everything, so the page is serialised by a
// script injected into the page's isolated world (the page's own scripts cannot see or change it).
//
// Rules: element names upper case; attributes in the element's order, names as they are; a value
// made only of letters, digits and "-", "_", "." is unquoted, any other value (empty included) is
// in double quotes with "&" and '"' escaped; a style attribute is rewritten as "NAME: value" pairs
// joined by "; ", names upper case; text escapes "&", "<", ">" and a no-break space as "&nbsp;";
// script and style contents stay raw; void elements get no end tag; comments stay.
// While the page is still loading, the source ends before "</body>": it holds only what has
// arrived, and the end tags the engine adds would say the page were complete.

#include <QString>

namespace pictavo {

// A script expression whose value is an object {hasDocument, hasRoot, inner, source}: inner is
// the root element's inner HTML in the style above, source the document's HTML (doctype and
// root element as Chromium serialises it).
QString BrowserSnapshotScript();

} // namespace pictavo
