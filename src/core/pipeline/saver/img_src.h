#pragma once
// Finding the picture file among the img tags of a picture, zoom or sizes page.

#include <QString>
#include <QStringList>

namespace pictavo {

// The first tag that names a picture server ("farm") and is not an owner's icon ("buddy"); both
// tests are case-sensitive. -1 when no tag qualifies.
int PickedImgTag(const QStringList &imgTags);

// The address after "src=" (found in any case) of one img tag's text: at most 1000 characters
// taken from right after the "s"; an opening double quote among the first nine characters is
// dropped with everything before it, and then a closing one past the tenth ends the address.
// Empty when the text has no "src=".
QString ExtractSrc(const QString &imgTag);

// What the shown-size way saves from a page's img tags: the picked tag's address; the text
// "image src not found" when that tag has none; empty when no tag qualifies.
QString PictureSrcOfImagesStr(const QStringList &imagesStr);
inline const QString kImageSrcNotFound = QStringLiteral("image src not found");

// The size letter a lower-cased zoom or sizes page shows: "O" for "_o.jpg"/"_o.png", "L" for
// "_b.jpg"/"_b.png", "M" for any ".jpg"/".png" on a page that names "farm"; empty otherwise.
QString SizeLetterOfPage(const QString &lowerText);
// Whether a lower-cased page names an original or a large file.
bool NamesOriginalOrLarge(const QString &lowerText);
bool NamesLarge(const QString &lowerText);

} // namespace pictavo
