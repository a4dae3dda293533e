/*
 * Finds each "<" followed by "img " in any ASCII case and keeps the text from there to the next
 * ">", with line breaks turned into blanks; RecognisePicturePage stores the result as ImagesStr.
 */
#include "recognition/img_tags.h"

#include "recognition/scan_helpers.h"

namespace pictavo {

QStringList ExtractImgTags(QStringView html)
{
  static constexpr char16_t kAfterOpen[] = u"img ";
  QStringList tags;
  const qsizetype n = html.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype open = html.indexOf(u'<', i);
    if (open < 0)
      break;
    qsizetype j = open + 1;
    int matched = 0;
    while (matched < 4 && j < n && scan::lowerAscii(html[j].unicode()) == kAfterOpen[matched]) {
      ++j;
      ++matched;
    }
    if (matched < 4) {
      i = j + 1; // the character that broke the match is skipped, not re-examined
      continue;
    }
    const qsizetype close = html.indexOf(u'>', j);
    if (close < 0)
      break;
    // The tag text starts after the blank and leaves out ">": "<IMG src=a>" gives "src=a".
    // "<img\nsrc=a>" is not taken, because a blank must follow "img".
    QString tag = html.mid(j, close - j).toString();
    for (QChar &c : tag) {
      if (c == u'\r' || c == u'\n')
        c = u' ';
    }
    tags << tag;
    i = close + 1;
  }
  return tags;
}

} // namespace pictavo
