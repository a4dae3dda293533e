/*
 * Cuts a quoted page to kNoticeHtmlLimit characters, marking the cut with "...".
 */
#include "recognition/parse_notice.h"

namespace pictavo {

QString NoticeHtmlExcerpt(QStringView html)
{
  if (html.size() <= kNoticeHtmlLimit)
    return html.toString();
  return html.left(kNoticeHtmlLimit).toString() + QStringLiteral("...");
}

} // namespace pictavo
