#pragma once
// Reading one section of an INI text held as lines.

#include <QString>
#include <QStringList>

namespace pictavo {

// The lines of the section, untrimmed, blank lines skipped; "name" or "[name]" both work.
QStringList ReadIniSection(const QString &section, const QStringList &lines, bool ignoreCase);
QString ReadIniSectionText(const QStringList &lines, const QString &section, bool ignoreCase);

} // namespace pictavo
