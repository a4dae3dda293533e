/*
 * Picks the hint for an unreadable page. The approval button means restricted and not reportable;
 * any other page gets the plain reportable request.
 */
#include "recognition/unrecognised_page_hint.h"

namespace pictavo {

bool HoldsApprovalButton(QStringView html)
{
  return html.contains(kApprovalMarker);
}

UnrecognisedPageHint UnrecognisedPageHintFor(QStringView html)
{
  if (HoldsApprovalButton(html))
    return {kRestrictedPictureText, false};
  return {kUnrecognisedPageText, true};
}

} // namespace pictavo
