#pragma once
// Shortcuts here are freedesktop .desktop entries and symbolic links.

#include <QString>
#include <QStringList>

namespace pictavo {

struct DesktopEntry {
  QString type;      // "Application", "Link", ...
  QString url;       // URL= of a Link entry
  QStringList exec;  // Exec= of an Application entry as arguments, field codes (%f, %U ...) removed
};

// The [Desktop Entry] group of a .desktop file; empty fields when it cannot be read.
DesktopEntry ReadDesktopEntry(const QString &path);
// The target of a shortcut: a link's target path; a .desktop file's URL (for a local file: its path)
// or its program. Empty when there is none.
QString ResolveShortcut(const QString &path);

} // namespace pictavo
