/*
 * Resolves names against the data folder: DataPath keeps absolute paths and joins the rest to
 * DataFolder, and AppendStampedLine and ProgramLogFileName both build on it.
 */
#include "platform/data_paths.h"

#include "platform/program_folders.h"
#include "support/file_paths.h"
#include "support/line_appends.h"

#include <QDir>

namespace pictavo {

QString DataPath(const QString &name)
{
  if (QDir::isAbsolutePath(name))
    return name;
  return JoinPath(DataFolder(), name);
}

bool AppendStampedLine(const QString &path, const QString &text)
{
  const QString full = path.contains(u'/') ? path : DataPath(path);
  return AppendStampedLineTo(full, text);
}

QString ProgramLogFileName() { return DataPath(ExeName() + QStringLiteral(".log")); }

} // namespace pictavo
