/*
 * Builds the q1 line for a saved picture: PictureDescription joins the image key, the title and
 * any tags into one field, and BuildPictureQueueLine fills a PictureLine from the image data with
 * it and hands that to FormatPictureLine.
 */
#include "pipeline/saver/picture_queue_line.h"

#include "pipeline/queue_lines.h"
#include "support/file_names.h"
#include "support/text_search.h"

namespace pictavo {

QString PictureDescription(const QString &imageId, const QString &secretId, const QString &imageName,
                           const QString &tags)
{
  QString description = imageId + u'_' + secretId + u' ' + imageName;
  if (!tags.isEmpty())
    description += QStringLiteral(" [tags] ") + ReplaceAll(SafeFileName(tags), u"_", u" ");
  // Done last, so a "|" from any part (key, title or tags) is replaced, not only one from the
  // tags.
  return ReplaceAll(description, u"|", u"_");
}

QString BuildPictureQueueLine(const QString &fileUrl, const TImageData &data, const QString &tags,
                              const QString &folder, const QString &sizeLetter)
{
  PictureLine line;
  line.fileUrl = fileUrl;
  line.description = PictureDescription(data.ImageId, data.ImageSecretID, data.ImageName, tags);
  line.sizeLetter = sizeLetter;
  line.pageUrl = data.PageUrl;
  line.folder = folder;
  return FormatPictureLine(line);
}

} // namespace pictavo
