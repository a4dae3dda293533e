#include "library/picture_tags.h"

#include "support/file_names.h"
#include "support/text_search.h"

#include <QFile>
#include <QFileInfo>

namespace pictavo {

namespace {

const QString kMarker = QStringLiteral("[tags]");

} // namespace

QString GetTagsFromFileName(const QString &text)
{
  // Only the file name carries tags; a folder that happens to contain the marker does not.
  const qsizetype at = text.indexOf(kMarker, text.lastIndexOf(u'/') + 1);
  if (at < 0)
    return {};
  QString s = text.mid(at, 1000);
  s.remove(kMarker);
  const qsizetype dot = s.lastIndexOf(u'.');
  if (dot >= 0)
    s.truncate(dot);
  if (s.size() >= 2 && s[s.size() - 2] == u'_')
    s.chop(2);
  return s;
}

QString GetTitleFromFileName(const QString &text)
{
  if (!text.contains(u'_'))
    return {};
  QString s = text.mid(text.lastIndexOf(u'/') + 1);
  const qsizetype underscore = s.lastIndexOf(u'_');
  if (underscore >= 0)
    s.truncate(underscore);
  const qsizetype blank = s.indexOf(u' ');
  if (blank >= 0)
    s = s.mid(blank + 1);
  return Trim(s);
}

QString TagsForFileName(const QString &typed)
{
  // A typed marker would make the next edit cut the wrong part of the name.
  return SafeFileName(typed).replace(u'_', u' ').remove(kMarker);
}

QString PathWithTags(const QString &path, const QString &typed)
{
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString folder = path.left(slash + 1);
  QString name = path.mid(slash + 1);
  const QString tags = TagsForFileName(typed);

  const qsizetype at = name.indexOf(kMarker);
  if (at >= 0) // the old marker and old tags go; the blank before the marker stays
    name.remove(at, kMarker.size() + GetTagsFromFileName(name).size());
  // Before the extension, whatever its length: a ".jpeg" name keeps its extension whole.
  const qsizetype dot = name.lastIndexOf(u'.');
  name.insert(dot < 0 ? name.size() : dot, kMarker + tags);
  return folder + name;
}

TagRename RenameWithTags(const QString &path, const QString &typed)
{
  TagRename r;
  r.newPath = path;
  r.tags = TagsForFileName(typed);
  if (path.isEmpty()) {
    r.message = QStringLiteral("No file to edit");
    return r;
  }
  if (!QFileInfo(path).isFile()) {
    r.message = QStringLiteral("Picture file ") + path + QStringLiteral(" does not exist");
    return r;
  }
  const QString target = PathWithTags(path, typed);
  if (target == path) {
    r.ok = true;
    return r;
  }
  if (QFileInfo::exists(target)) {
    r.message = QStringLiteral("Cannot rename ") + path + QStringLiteral(": a file named ") + target +
                QStringLiteral(" already exists");
    return r;
  }
  // QFile::rename refuses to replace an existing file, so a target that appears meanwhile is safe.
  QFile file(path);
  if (!file.rename(target)) {
    r.message = QStringLiteral("Cannot rename ") + path + QStringLiteral(" to ") + target +
                QStringLiteral(": ") + file.errorString();
    return r;
  }
  r.ok = true;
  r.newPath = target;
  return r;
}

} // namespace pictavo
