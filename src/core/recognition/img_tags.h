#pragma once
// The img tags of a page, as the picture saver looks for the displayed picture among them.

#include <QStringList>
#include <QStringView>

namespace pictavo {

// The text between "<img " (any case) and the next ">" of every img tag, in page order, with CR
// and LF turned into blanks. A character that breaks a half-matched "<img " is not looked at
// again, so "<<img " is not a tag; a tag without its ">" at the end of the page is dropped.
QStringList ExtractImgTags(QStringView html);

} // namespace pictavo
