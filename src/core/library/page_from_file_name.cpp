/*
 * Turns a saved picture's file name back into a page address on the photo site. The name's key
 * pieces are taken, "id_secret" is looked up through a function the caller supplies, and the
 * result is either the recorded address or the id's zoom page, together with any message to show.
 */
#include "library/page_from_file_name.h"

#include "support/text_search.h"

#include <QUrl>

namespace pictavo {

QStringList KeyPartsOfFileName(const QString &path)
{
  // Without a slash, lastIndexOf gives -1 and the +1 makes it 0, so the whole path is taken as the
  // name.
  const QString name = Trim(QStringView(path).mid(path.lastIndexOf(u'/') + 1));
  if (name.isEmpty())
    return {};
  QStringView cut = CopyBefore(u".", name);
  cut = CopyBefore(u" ", cut);
  return SplitText(cut, u"_");
}

QString ZoomPageAddress(const QString &sitePrefix, const QString &imageId)
{
  return sitePrefix + QStringLiteral("/photo_zoom.gne?id=") +
         QString::fromLatin1(QUrl::toPercentEncoding(imageId)) +
         QStringLiteral("&context=photostream&size=o");
}

PageTarget GotoPageFromFileName(const QString &path,
                                const std::function<QString(const QString &imageIdX)> &findPictureRecord,
                                const QString &sitePrefix)
{
  const QStringList key = KeyPartsOfFileName(path);
  if (key.size() < 2)
    return {};
  // A missing look-up function is treated the same as a record that was not found.
  const QString record = findPictureRecord ? findPictureRecord(key[0] + u'_' + key[1]) : QString();
  if (record.isEmpty()) {
    return {ZoomPageAddress(sitePrefix, key[0]),
            QStringLiteral("Could not find URL for picture. Will try to locate it directly.")};
  }
  const QStringList fields = SplitText(record, u"|");
  // Only records with at least three "|" pieces are trusted; "key|address" alone counts as
  // corrupt.
  if (fields.size() <= 2)
    return {QString(), QStringLiteral("Corrupt images database")};
  QString address = fields[1];
  if (address.startsWith(u'/'))
    address.prepend(sitePrefix);
  return {address, QString()};
}

QString GotoZoomPageFromFileName(const QString &path, const QString &sitePrefix)
{
  const QStringList key = KeyPartsOfFileName(path);
  return key.size() < 2 ? QString() : ZoomPageAddress(sitePrefix, key[0]);
}

} // namespace pictavo
