/*
 * Turns a shortcut spec into freedesktop desktop-entry text and writes it, and copies the
 * program's icons into a hicolor theme or removes them. QuoteExecArgument quotes each Exec
 * argument, DesktopEntryText assembles the keys, and WriteDesktopEntry creates missing folders
 * through makeFolderFor, writes the file, sets its mode and hands file and new folders to the
 * install user with GiveToUser. Install and removal both walk ProgramIconPlacements, so they cover
 * the same icon files.
 */
#include "install/desktop_entries.h"

#include "install/install_user.h"
#include "support/file_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pictavo {
namespace {

// Walks up until a path exists or no "/" is left. With only "/home/u/.local" existing,
// "/home/u/.local/share/applications" gives "/home/u/.local".
QString existingAncestor(const QString &path)
{
  QString p = WithoutSlash(path);
  while (!QFileInfo::exists(p) && p.contains(u'/'))
    p = WithoutSlash(ParentFolder(p));
  return p;
}

// A path and the folders that did not exist before: made, then handed to the user.
bool makeFolderFor(const QString &file, const InstallUser &user)
{
  const QString folder = QFileInfo(file).absolutePath();
  // Taken before mkpath, so afterwards it marks where the newly made folders begin; GiveToUser
  // hands over the folder and its parents down to, but not including, this one.
  const QString before = existingAncestor(folder);
  if (!QDir().mkpath(folder))
    return false;
  if (before != folder)
    GiveToUser(user, folder, before);
  return true;
}

} // namespace

QString QuoteExecArgument(const QString &arg)
{
  // Any of these characters, or an empty argument, puts the whole argument in double quotes; an
  // empty argument becomes "" so it still counts as one argument.
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString quoted = arg;
  // "%" is doubled whether or not the argument is quoted.
  quoted.replace(u'%', QStringLiteral("%%"));
  bool needsQuotes = arg.isEmpty();
  for (QChar c : arg)
    needsQuotes = needsQuotes || reserved.contains(c);
  if (needsQuotes) {
    QString inner;
    for (QChar c : quoted) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
        inner += u'\\';
      inner += c;
    }
    quoted = u'"' + inner + u'"';
  }
  // The string-value escape of the file format comes on top of the quoting.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  return quoted;
}

QString DesktopEntryText(const DesktopEntrySpec &entry)
{
  QStringList exec;
  for (const QString &arg : entry.exec)
    exec << QuoteExecArgument(arg);
  // Type, Name, Exec and Terminal=false are always written; Comment, Path, Icon and Categories are
  // written only when non-empty. Only Exec is quoted; the other values go in as given.
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + entry.name + u'\n';
  if (!entry.comment.isEmpty())
    text += QStringLiteral("Comment=") + entry.comment + u'\n';
  text += QStringLiteral("Exec=") + exec.join(u' ') + u'\n';
  if (!entry.workingFolder.isEmpty())
    text += QStringLiteral("Path=") + entry.workingFolder + u'\n';
  if (!entry.icon.isEmpty())
    text += QStringLiteral("Icon=") + entry.icon + u'\n';
  text += QStringLiteral("Terminal=false\n");
  if (!entry.categories.isEmpty())
    text += QStringLiteral("Categories=") + entry.categories + u'\n';
  return text;
}

bool WriteDesktopEntry(const QString &path, const DesktopEntrySpec &entry, bool executable,
                       const InstallUser &user)
{
  if (!makeFolderFor(path, user))
    return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  f.write(DesktopEntryText(entry).toUtf8());
  if (!f.commit())
    return false;
  // The mode is set outright: 0644, or 0755 for a launcher that must be executable.
  QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (executable)
    perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  QFile::setPermissions(path, perms);
  GiveToUser(user, path);
  return true;
}

QList<IconPlacement> ProgramIconPlacements()
{
  QList<IconPlacement> out;
  // Tracing size 48: "icons/pictavo-48.png" goes to "48x48/apps/orvane-pictavo.png". The SVG goes
  // under "scalable/apps/".
  for (int size : {48, 128, 256}) {
    out.append({QStringLiteral("icons/pictavo-%1.png").arg(size),
                QStringLiteral("%1x%1/apps/").arg(size) + kProgramIconName + QStringLiteral(".png")});
  }
  out.append({QStringLiteral("icons/pictavo.svg"),
              QStringLiteral("scalable/apps/") + kProgramIconName + QStringLiteral(".svg")});
  return out;
}

bool InstallProgramIcons(const QString &bundleFolder, const QString &iconsRoot, const InstallUser &user)
{
  bool ok = true;
  for (const IconPlacement &icon : ProgramIconPlacements()) {
    const QString source = JoinPath(bundleFolder, icon.bundleFile);
    const QString target = JoinPath3(iconsRoot, QStringLiteral("hicolor"), icon.themeFile);
    if (!makeFolderFor(target, user)) {
      ok = false;
      continue;
    }
    // QFile::copy does not overwrite, so the old icon is removed first. A failed icon clears ok,
    // but the loop goes on so the other icons are still installed.
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
      ok = false;
      continue;
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    GiveToUser(user, target);
  }
  return ok;
}

void RemoveProgramIcons(const QString &iconsRoot)
{
  // Files that are already gone are skipped without error; the theme folders stay.
  for (const IconPlacement &icon : ProgramIconPlacements())
    QFile::remove(JoinPath3(iconsRoot, QStringLiteral("hicolor"), icon.themeFile));
}

} // namespace pictavo
