#pragma once
// The program's shortcuts as freedesktop .desktop entries, and its icons in the user's hicolor icon
// theme. Entries are written as the desktop-entry format wants them: UTF-8 without a byte-order mark,
// one key a line, the program's path quoted in Exec.

#include <QString>
#include <QStringList>

namespace pictavo {

struct InstallUser;

// The name under which the program's icon is installed in the icon theme (Icon= of its entries).
inline const QString kProgramIconName = QStringLiteral("orvane-pictavo");
// The menu entries' file names in the applications folder.
inline const QString kMenuEntryFile = QStringLiteral("orvane-pictavo.desktop");
inline const QString kUninstallEntryFile = QStringLiteral("orvane-pictavo-uninstall.desktop");

struct DesktopEntrySpec {
  QString name;
  QString comment;
  QStringList exec; // program and arguments
  QString workingFolder;
  QString icon;
  QString categories; // "Graphics;Photography;" for the program; empty: none
};

// One argument of Exec, quoted when it holds a reserved character ('/opt/Orvane Software/pictavo'
// -> '"/opt/Orvane Software/pictavo"'), with "%" doubled and the string-value escapes applied.
QString QuoteExecArgument(const QString &arg);
QString DesktopEntryText(const DesktopEntrySpec &entry);
// Writes the entry (replacing), optionally executable (a launcher on the desktop must be), and hands
// it and the folders created for it to the user. False when it cannot be written.
bool WriteDesktopEntry(const QString &path, const DesktopEntrySpec &entry, bool executable,
                       const InstallUser &user);

// The icon files of a bundle ("icons/pictavo-48.png" ...) and where each goes in a hicolor theme
// ("48x48/apps/orvane-pictavo.png" ...).
struct IconPlacement {
  QString bundleFile;
  QString themeFile;
};
QList<IconPlacement> ProgramIconPlacements();
// Copies the bundle's icons into iconsRoot/hicolor (for the user: <data home>/icons). False when one
// could not be copied.
bool InstallProgramIcons(const QString &bundleFolder, const QString &iconsRoot, const InstallUser &user);
void RemoveProgramIcons(const QString &iconsRoot);

} // namespace pictavo
