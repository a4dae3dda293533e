#include "library/pictures_folder_setting.h"

#include "support/delimited_text.h"
#include "support/file_error.h"
#include "support/file_paths.h"
#include "support/text_files.h"

#include <QFileInfo>

namespace pictavo {

namespace {

const QString kHeader = QStringLiteral("[edOutputPath.Text]");

// A section runs from its header to the next header line; values never begin with "[" because the
// writer puts ">" before every line of a text.
QString sectionValue(const QStringList &lines, const QString &header)
{
  const qsizetype at = lines.indexOf(header);
  if (at < 0)
    return QString();
  QStringList value;
  for (qsizetype i = at + 1; i < lines.size(); ++i) {
    const QString line = lines.at(i).trimmed();
    if (line.startsWith(u'['))
      break;
    if (line.isEmpty())
      continue;
    value << (line.startsWith(u'>') ? line.mid(1) : line);
  }
  return value.join(QStringLiteral("\r\n")).trimmed();
}

} // namespace

QString PicturesFolderFromSettingsFiles(const QString &dataFolder)
{
  for (const char *name : {"pictavo2.ini", "pictavo.ini"}) {
    const QString path = JoinPath(dataFolder, QString::fromLatin1(name));
    if (!QFileInfo::exists(path))
      continue;
    try {
      return sectionValue(SplitLines(DecodeText(ReadBytesFile(path))), kHeader);
    } catch (const FileError &) {
      return QString();
    }
  }
  return QString();
}

} // namespace pictavo
