/*
 * Scans the lines once and collects the non-blank lines that follow a matching header, up to the
 * next header.
 */
#include "support/ini_text.h"

#include "support/text_search.h"

namespace pictavo {

QStringList ReadIniSection(const QString &section, const QStringList &lines, bool ignoreCase)
{
  const QString wanted = section.startsWith(u'[') ? section : u'[' + section + u']';
  const QString wantedFolded = LowerAscii(wanted);
  QStringList out;
  bool collecting = false;
  for (const QString &line : lines) {
    const QString trimmed = Trim(line);
    if (trimmed.isEmpty())
      continue;
    if (trimmed.startsWith(u'[')) {
      // LowerAscii folds only ASCII letters.
      const bool selects = ignoreCase ? LowerAscii(trimmed) == wantedFolded : trimmed == wanted;
      if (selects) {
        collecting = true;
      } else {
        // A different header ends the search only after something was collected; before that, a
        // later header of the same name can still match.
        if (!out.isEmpty())
          break;
        collecting = false;
      }
      continue;
    }
    if (collecting)
      out << line;
  }
  return out;
}

QString ReadIniSectionText(const QStringList &lines, const QString &section, bool ignoreCase)
{
  // The section's lines joined with CR LF, with the outer blanks trimmed.
  return Trim(ReadIniSection(section, lines, ignoreCase).join(u"\r\n"));
}

} // namespace pictavo
