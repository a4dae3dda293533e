/*
 * Reads the [Desktop Entry] group of a .desktop file into its type, URL and split Exec arguments.
 * ResolveShortcut turns a symbolic link or such an entry into one target string, which ShellOpen
 * then opens, shows, or reports as missing.
 */
#include "platform/shortcuts.h"

#include "support/delimited_text.h"
#include "support/ini_text.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace pictavo {

DesktopEntry ReadDesktopEntry(const QString &path)
{
  DesktopEntry entry;
  const std::optional<QString> text = TryReadTextFile(path);
  if (!text)
    return entry;
  for (const QString &line : ReadIniSection(QStringLiteral("Desktop Entry"), SplitLines(*text), false)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
      continue;
    // Key and value are trimmed, so "Exec = gimp %U" still counts. A later Type or URL overwrites
    // an earlier one, while each Exec line appends its arguments.
    const QString key = Trim(QStringView(line).left(eq));
    const QString value = Trim(QStringView(line).mid(eq + 1));
    if (key == u"Type") {
      entry.type = value;
    } else if (key == u"URL") {
      entry.url = value;
    } else if (key == u"Exec") {
      // Exec quoting is close to the shell's; splitCommand reads it without running a shell.
      for (const QString &arg : QProcess::splitCommand(value)) {
        // Any two-character argument starting with "%" is dropped as a field code, for example
        // "%U" or "%%".
        if (arg.size() == 2 && arg[0] == u'%')
          continue;
        entry.exec.append(arg);
      }
    }
  }
  return entry;
}

QString ResolveShortcut(const QString &path)
{
  const QFileInfo info(path);
  // A symbolic link gives its target without reading the file as a desktop entry.
  if (info.isSymLink())
    return info.symLinkTarget();
  const DesktopEntry entry = ReadDesktopEntry(path);
  if (!entry.url.isEmpty()) {
    const QUrl url(entry.url);
    return url.isLocalFile() ? url.toLocalFile() : entry.url;
  }
  return entry.exec.isEmpty() ? QString() : entry.exec.first();
}

} // namespace pictavo
