#pragma once
// The classic string-list text forms: one line per string, and delimiter-separated values with
// quoting. Kept apart from the list class so that any QStringList can use them.

#include <QChar>
#include <QString>
#include <QStringList>

namespace pictavo {

// Every string followed by CR LF: {'a','b'} -> "a\r\nb\r\n"; an empty list gives "".
QString JoinLinesCrLf(const QStringList &lines);
// Splits at CR LF, LF or a lone CR; a final line break adds no empty string: "a\r\nb" -> {'a','b'}.
QStringList SplitLines(QStringView text);

// A string is quoted when it is empty or holds a character up to the blank, the delimiter or the
// quote; quotes inside are doubled: {'a b','c'} with ',' -> "\"a b\",c".
QString JoinDelimited(const QStringList &items, QChar delimiter, QChar quote = u'"');
// The reverse. Blanks and control characters separate too, unless quoted:
// 'a b,"c, d"' with ',' -> {'a','b','c, d'}; a delimiter at the very end adds an empty string.
QStringList SplitDelimited(QStringView text, QChar delimiter, QChar quote = u'"');

} // namespace pictavo
