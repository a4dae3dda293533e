/*
 * Picks a picture's img tag, reads its src address, and tells the size letter from markers in a
 * lower-cased page.
 */
#include "pipeline/saver/img_src.h"

#include "support/text_search.h"

namespace pictavo {

int PickedImgTag(const QStringList &imgTags)
{
  for (int i = 0; i < imgTags.size(); ++i)
    if (Contains(u"farm", imgTags[i]) && NotContains(u"buddy", imgTags[i]))
      return i;
  return -1;
}

QString ExtractSrc(const QString &imgTag)
{
  // Lower-casing only for the search lets "SRC=" match, while the address keeps its case.
  const qsizetype at = LowerAscii(imgTag).indexOf(u"src=");
  if (at < 0)
    return {};
  QString src = imgTag.mid(at + 1, 1000);
  // Positions below are counted from 1, as the rule is stated.
  qsizetype quote = src.indexOf(u'"') + 1;
  if (quote > 0 && quote < 10)
    src.remove(0, quote);
  quote = src.indexOf(u'"') + 1;
  if (quote > 10)
    src.truncate(quote - 1);
  return src;
}

QString PictureSrcOfImagesStr(const QStringList &imagesStr)
{
  const int picked = PickedImgTag(imagesStr);
  if (picked < 0)
    return {};
  const QString src = ExtractSrc(imagesStr[picked]);
  return src.isEmpty() ? kImageSrcNotFound : src;
}

bool NamesLarge(const QString &lowerText)
{
  return Contains(u"_b.jpg", lowerText) || Contains(u"_b.png", lowerText);
}

bool NamesOriginalOrLarge(const QString &lowerText)
{
  return Contains(u"_o.jpg", lowerText) || Contains(u"_o.png", lowerText) || NamesLarge(lowerText);
}

QString SizeLetterOfPage(const QString &lowerText)
{
  // The order of the tests matters: a page naming both "_o.jpg" and "_b.jpg" gives "O". Every
  // large name also holds ".jpg" or ".png", so the "M" test must come last.
  if (Contains(u"_o.jpg", lowerText) || Contains(u"_o.png", lowerText))
    return QStringLiteral("O");
  if (NamesLarge(lowerText))
    return QStringLiteral("L");
  if ((Contains(u".jpg", lowerText) || Contains(u".png", lowerText)) && Contains(u"farm", lowerText))
    return QStringLiteral("M");
  return {};
}

} // namespace pictavo
