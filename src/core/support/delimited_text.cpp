/*
 * Converts string lists to and from CR LF lines, and to and from delimiter-separated values with a
 * quote character. SplitDelimited reads back what JoinDelimited writes, treating blanks and
 * control characters outside quotes as separators.
 */
#include "support/delimited_text.h"

namespace pictavo {

QString JoinLinesCrLf(const QStringList &lines)
{
  QString out;
  for (const QString &line : lines) {
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

QStringList SplitLines(QStringView text)
{
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n')
      continue;
    out.append(text.mid(start, i - start).toString());
    // A CR directly followed by LF counts as one break, while "a\n\nb" still gives {"a", "", "b"}.
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  if (start < n)
    out.append(text.mid(start).toString());
  return out;
}

QString JoinDelimited(const QStringList &items, QChar delimiter, QChar quote)
{
  QString out;
  for (qsizetype k = 0; k < items.size(); ++k) {
    const QString &s = items[k];
    bool needsQuotes = s.isEmpty();
    for (QChar c : s) {
      // Quoting anything up to the blank is what lets SplitDelimited, which splits on those
      // characters, give the string back whole.
      if (c.unicode() <= 32 || c == delimiter || c == quote) {
        needsQuotes = true;
        break;
      }
    }
    if (k > 0)
      out += delimiter;
    if (needsQuotes) {
      QString doubled = s;
      doubled.replace(quote, QString(2, quote));
      out += quote + doubled + quote;
    } else {
      out += s;
    }
  }
  return out;
}

QStringList SplitDelimited(QStringView text, QChar delimiter, QChar quote)
{
  QStringList out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Stopping at the delimiter lets an empty slot, such as the middle of "a,,b", come out as an
  // empty string.
  auto skipBlanks = [&] {
    while (i < n && text[i].unicode() <= 32 && text[i] != delimiter)
      ++i;
  };
  skipBlanks();
  while (i < n) {
    QString item;
    if (text[i] == quote) {
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          // Inside quotes, a doubled quote stands for one quote character.
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Text glued to the closing quote belongs to the same item, as in 'a"b"c'.
      while (i < n && text[i].unicode() > 32 && text[i] != delimiter)
        item += text[i++];
    } else {
      const qsizetype start = i;
      while (i < n && text[i].unicode() > 32 && text[i] != delimiter)
        ++i;
      item = text.mid(start, i - start).toString();
    }
    out.append(item);
    skipBlanks();
    if (i < n && text[i] == delimiter) {
      ++i;
      // The outer loop ends here, so without this "a," would give only {"a"}; "a, " still does,
      // since only a delimiter in the very last position adds the item.
      if (i == n)
        out.append(QString());
      skipBlanks();
    }
  }
  return out;
}

} // namespace pictavo
