/*
 * Reads the bundle manifest and uses it to copy, recognise and remove the program's files.
 * BundleFiles supplies the file list to both CopyBundle and RemoveBundle, and it always includes
 * the manifest so the manifest travels with the files it names. IsBundleFile also consults the
 * package manager's file list for files that no manifest names.
 */
#include "install/program_bundle.h"

#include "support/file_paths.h"
#include "support/text_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace pictavo {
namespace {

// A manifest line that stays inside the folder: relative, no "..".
bool safeRelative(const QString &line)
{
  // Refuses absolute paths and any "." or ".." part, so a manifest line never reaches outside the
  // folder it is read in.
  if (line.isEmpty() || line.startsWith(u'/'))
    return false;
  const QStringList parts = line.split(u'/');
  return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}

} // namespace

QStringList BundleFiles(const QString &folder, const QString &exeName)
{
  const auto text = TryReadTextFile(JoinPath(folder, kBundleManifest));
  if (!text)
    return QFileInfo::exists(JoinPath(folder, exeName)) ? QStringList{exeName} : QStringList{};
  QStringList out;
  for (QString line : text->split(u'\n')) {
    // Trimming also drops the carriage return left by CRLF line ends; a duplicate line is kept
    // once.
    line = line.trimmed();
    if (safeRelative(line) && !out.contains(line))
      out << line;
  }
  // Appended when missing, so the manifest is copied with the files and removed last by
  // RemoveBundle.
  if (!out.contains(kBundleManifest))
    out << kBundleManifest;
  return out;
}

bool IsBundleFile(const QString &folder, const QString &name, const QString &packageList)
{
  if (name == kBundleManifest)
    return true;
  const auto manifest = TryReadTextFile(JoinPath(folder, kBundleManifest));
  // Requires an existing manifest; without one, BundleFiles would fall back to the bare
  // executable, which is not taken as proof here.
  if (manifest && BundleFiles(folder).contains(name))
    return true;
  const auto shipped = TryReadTextFile(packageList);
  if (!shipped)
    return false;
  // The package list holds absolute paths, so the name is joined and cleaned first: folder
  // "/opt/p/" and "pictavo" give "/opt/p/pictavo".
  const QString path = QDir::cleanPath(JoinPath(folder, name));
  for (const QString &line : shipped->split(u'\n')) {
    if (line.trimmed() == path)
      return true;
  }
  return false;
}

QString CopyBundle(const QString &fromFolder, const QString &toFolder)
{
  const QStringList files = BundleFiles(fromFolder);
  if (files.isEmpty())
    return QStringLiteral("No program files found in ") + fromFolder;
  // The folder is made before the canonical comparison, because canonicalFilePath is empty for a
  // folder that does not exist.
  if (!QDir().mkpath(toFolder))
    return QStringLiteral("Could not create destination path");
  // Installing from the install folder itself therefore succeeds without touching any file.
  if (QFileInfo(fromFolder).canonicalFilePath() == QFileInfo(toFolder).canonicalFilePath())
    return QString(); // already in place
  for (const QString &name : files) {
    const QString source = JoinPath(fromFolder, name);
    const QString target = JoinPath(toFolder, name);
    // Stops at the first missing file; files already copied stay replaced.
    if (!QFileInfo(source).isFile())
      return QStringLiteral("Missing program file: ") + source;
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
      QFile::remove(part);
      return QStringLiteral("Could not copy ") + source + QStringLiteral(" to ") + target;
    }
    // Carries the source's permissions over, so the executables stay executable after the rename.
    QFile::setPermissions(part, QFile::permissions(source));
    // rename() replaces the target in one step; a running program keeps its old file open.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
      QFile::remove(part);
      return QStringLiteral("Could not replace ") + target;
    }
  }
  return QString();
}

QString RemoveBundle(const QString &folder)
{
  const QStringList files = BundleFiles(folder);
  QSet<QString> folders;
  QString failed;
  // The manifest last: as long as a file is left, it still names it.
  QStringList order = files;
  order.removeAll(kBundleManifest);
  order << kBundleManifest;
  for (const QString &name : order) {
    const QString path = JoinPath(folder, name);
    // A manifest line that names a folder is skipped; folders are handled only by the rmdir pass
    // below.
    if (QFileInfo(path).isDir())
      continue;
    // Keeps going after a failure and reports only the first one.
    if (QFileInfo::exists(path) && !QFile::remove(path) && failed.isEmpty())
      failed = QStringLiteral("Could not delete file: ") + path;
    // Collects every parent of the file: "icons/hicolor/a.png" adds "icons/hicolor", then "icons";
    // the path of a bare name is ".", which ends the loop.
    for (QString sub = QFileInfo(name).path(); sub != u"." && !sub.isEmpty(); sub = QFileInfo(sub).path())
      folders.insert(sub);
  }
  QStringList deepestFirst = folders.values();
  // Deeper paths sort first, so a subfolder is removed before its parent and the parent can be
  // empty by then.
  std::sort(deepestFirst.begin(), deepestFirst.end(),
            [](const QString &a, const QString &b) { return a.count(u'/') > b.count(u'/'); });
  for (const QString &sub : deepestFirst)
    QDir(folder).rmdir(sub);
  // Succeeds only when nothing else, such as data files, is left in the folder.
  QDir().rmdir(WithoutSlash(folder));
  return failed;
}

} // namespace pictavo
