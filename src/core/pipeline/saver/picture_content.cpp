/*
 * Checks a downloaded file against the picture kind its target name's extension names, by
 * comparing the file's first bytes to that format's signature.
 */
#include "pipeline/saver/picture_content.h"

#include <QFile>
#include <QFileInfo>

namespace pictavo {

QString PictureContentProblem(const QString &file, const QString &targetName)
{
  // The extension test ignores case, so "A.JPG" is checked as JPEG. Any other extension, or none,
  // skips the check and counts as fine.
  const QString ext = QFileInfo(targetName).suffix().toLower();
  QByteArray signature;
  QString kind;
  if (ext == u"jpg" || ext == u"jpeg") {
    signature = QByteArray("\xFF\xD8\xFF", 3);
    kind = QStringLiteral("JPEG");
  } else if (ext == u"png") {
    signature = QByteArray("\x89PNG\r\n\x1A\n", 8);
    kind = QStringLiteral("PNG");
  } else if (ext == u"gif") {
    signature = QByteArray("GIF8");
    kind = QStringLiteral("GIF");
  } else {
    return QString();
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("the downloaded file could not be read: ") + f.errorString();
  // A file shorter than 512 bytes gives what it has, and an empty one fails the signature test.
  const QByteArray head = f.read(512);
  if (head.startsWith(signature))
    return QString();
  // Leading whitespace is trimmed first, so an HTML page that starts with a newline still reads as
  // a web page.
  if (head.trimmed().startsWith('<'))
    return QStringLiteral("the server sent a web page instead of the picture");
  return QStringLiteral("the server sent something that is not a %1 picture").arg(kind);
}

} // namespace pictavo
