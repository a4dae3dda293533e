#pragma once
// Finding a saved picture's page on the photo site again from its file name, which begins with the
// picture's key: its id, "_", its secret id.

#include <QString>
#include <QStringList>
#include <functional>

namespace pictavo {

// The pieces of the file name (without folder) cut before its first "." and then before its first
// blank, split at every "_": the id first, the secret second. Fewer than two pieces: no key.
// "/p/123_abc Sea [tags] blue sky_L.jpg" -> {"123", "abc"};  "123_abc_L.jpg" -> {"123", "abc", "L"};
// "holiday.jpg" -> {"holiday"}.
QStringList KeyPartsOfFileName(const QString &path);

// The site's zoom page of a picture id at the original size:
// sitePrefix + "/photo_zoom.gne?id=123&context=photostream&size=o". The id is percent-encoded.
QString ZoomPageAddress(const QString &sitePrefix, const QString &imageId);

// What to do for "Locate": open `address` when not empty, and show `message` first when not empty.
// Both empty: the name has no key and nothing happens.
struct PageTarget {
  QString address;
  QString message;
};

// Looks up the pictures-list line of the file's key (`findPictureRecord` gets "id_secret" and
// returns the line that begins with it and "|", or an empty text) and opens its recorded page
// address; without a record, says so and opens the zoom page of the id instead. A recorded
// address that is site-relative gets `sitePrefix` in front.
PageTarget GotoPageFromFileName(const QString &path,
                                const std::function<QString(const QString &imageIdX)> &findPictureRecord,
                                const QString &sitePrefix);

// The zoom page of the file's picture id; empty when the name has no key.
QString GotoZoomPageFromFileName(const QString &path, const QString &sitePrefix);

} // namespace pictavo
