#include "pipeline/saver/picture_file_name.h"

#include "support/file_names.h"
#include "support/file_paths.h"
#include "support/text_search.h"

#include <algorithm>

namespace pictavo {

namespace {

// The longest prefix of text, in whole characters, whose UTF-8 takes at most maxBytes.
QString cutToBytes(const QString &text, int maxBytes)
{
  int bytes = 0;
  qsizetype end = 0;
  while (end < text.size()) {
    const QChar c = text[end];
    qsizetype units = 1;
    int need = 0;
    if (c.isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) {
      units = 2;
      need = 4;
    } else if (c.unicode() < 0x80) {
      need = 1;
    } else if (c.unicode() < 0x800) {
      need = 2;
    } else {
      need = 3; // a lone surrogate is written as the replacement character, also 3 bytes
    }
    if (bytes + need > maxBytes)
      break;
    bytes += need;
    end += units;
  }
  return text.left(end);
}

int utf8Bytes(const QString &text)
{
  return int(text.toUtf8().size());
}

QString limitComponents(const QString &folder)
{
  QStringList parts = folder.split(u'/');
  for (QString &part : parts)
    if (utf8Bytes(part) > kPictureNameMaxBytes)
      part = cutToBytes(part, kPictureNameMaxBytes);
  return parts.join(u'/');
}

} // namespace

QString PictureFileExtension(const QString &fileUrl)
{
  if (Contains(u"jpg", fileUrl))
    return QStringLiteral(".jpg");
  if (Contains(u"png", fileUrl))
    return QStringLiteral(".png");
  return QStringLiteral(".jpg");
}

QString PictureFileName(const QString &description, const QString &sizeLetter, const QString &fileUrl)
{
  QString name = SafeFileName(description);
  QString suffix;
  if (!sizeLetter.isEmpty())
    suffix = SafeFileName(u'_' + sizeLetter);
  name = ReplaceAll(name + suffix, u"__", u"_");
  const QString ext = PictureFileExtension(fileUrl);
  if (utf8Bytes(name) + utf8Bytes(ext) <= kPictureNameMaxBytes)
    return name + ext;
  // Keep the size suffix as the name ends after the "__" rule (it may have merged with a "_").
  QString keptSuffix;
  if (!suffix.isEmpty() && name.endsWith(suffix))
    keptSuffix = suffix;
  const QString base = name.left(name.size() - keptSuffix.size());
  return cutToBytes(base, kPictureNameMaxBytes - utf8Bytes(keptSuffix + ext)) + keptSuffix + ext;
}

QString PictureFolder(const QString &lineFolder, const QString &picturesFolder, const QString &subfolder)
{
  QString folder = lineFolder;
  if (folder.isEmpty()) {
    folder = picturesFolder;
    if (!subfolder.isEmpty())
      folder = JoinPath(folder, subfolder);
  }
  return limitComponents(SafeFilePath(folder));
}

QString PictureFilePath(const QString &fileUrl, const QString &description, const QString &sizeLetter,
                        const QString &lineFolder, const QString &picturesFolder, const QString &subfolder)
{
  return WithSlash(PictureFolder(lineFolder, picturesFolder, subfolder)) +
         PictureFileName(description, sizeLetter, fileUrl);
}

TrimmedPath TrimLongPicturePath(const QString &path, int maxChars)
{
  if (path.size() <= maxChars)
    return {path, false};
  const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
  const QString ext = FileExtension(path.mid(nameStart));
  QString stem = path.left(path.size() - ext.size());
  QString ending = ext;
  if (stem.size() - nameStart >= 2 && stem[stem.size() - 2] == u'_') {
    ending = stem.right(2) + ext;
    stem.chop(2);
  }
  // The cut stays inside the name, which keeps at least its first character.
  const qsizetype floor = std::min<qsizetype>(stem.size(), nameStart + 1);
  qsizetype cut = std::clamp<qsizetype>(maxChars - ending.size(), floor, stem.size());
  if (cut < stem.size() && stem[cut - 1].isHighSurrogate() && stem[cut].isLowSurrogate())
    cut = cut - 1 >= floor ? cut - 1 : cut + 1;
  return {stem.left(cut) + ending, true};
}

TrimmedPath PicturePathForWriting(const QString &path, int maxChars)
{
  TrimmedPath result = TrimLongPicturePath(path, maxChars);
  QString unique = UniqueFileName(result.path);
  if (unique != result.path && unique.size() > maxChars) {
    // The counter made it too long: shorten the name by as much and look again (the counter has
    // a fixed width, so once is enough).
    const TrimmedPath shorter = TrimLongPicturePath(path, maxChars - int(unique.size() - maxChars));
    if (shorter.path.size() < result.path.size()) {
      result = {shorter.path, true};
      unique = UniqueFileName(result.path);
    }
  }
  result.path = unique;
  return result;
}

} // namespace pictavo
