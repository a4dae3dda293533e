#pragma once
// What the window says about a page that holds neither a picture nor a listing. Most such pages get
// the plain request to go to a picture or a listing (and may be reported); a restricted picture's
// page holds the site's confirmation button instead, and the user needs to hear that the picture
// waits for their approval in the page, not that they are in the wrong place.

#include <QString>
#include <QStringView>

namespace pictavo {

// The site's button on the page of a restricted picture ("Yes, show me this picture"). The page
// worker looks for it too, to offer the page for approval.
inline const QString kApprovalMarker = QStringLiteral("class=\"confirmation_button\"");

inline const QString kUnrecognisedPageText =
    QStringLiteral("Please navigate to a single picture page\r\nor to a thumbnails view.");
inline const QString kRestrictedPictureText =
    QStringLiteral("This picture is restricted: it needs your approval in the page first.\r\n"
                   "Click the site's confirmation button in the page, then save the picture.");

struct UnrecognisedPageHint {
  QString text;
  // The page may be sent as a page the program failed to read (a restricted page is understood).
  bool reportable = true;

  bool operator==(const UnrecognisedPageHint &) const = default;
};

// The document source of the page the main browser shows.
bool HoldsApprovalButton(QStringView html);
UnrecognisedPageHint UnrecognisedPageHintFor(QStringView html);

} // namespace pictavo
