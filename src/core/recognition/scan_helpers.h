#pragma once
// Small scanning tools shared by the page parsers. They work on views into the page, so a
// parser walks the page once instead of copying what is left of it at every step.

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <vector>

namespace pictavo::scan {

inline char16_t lowerAscii(char16_t c)
{
  return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// First position of lowerNeedle (written in lower case) in text, folding A-Z only; -1 when absent.
qsizetype indexOfNoCase(QStringView text, QStringView lowerNeedle, qsizetype from = 0);

// Removes leading and trailing characters with a code of 32 or less, without copying.
QStringView trimmed(QStringView text);

// The piece with the given index (0 = first) when text is split at every separator; empty when
// there are fewer pieces. Same as SplitText(text, separator, trim)[index].
QStringView piece(QStringView text, QStringView separator, int index, bool trim);

// Every occurrence of what removed.
QString strip(QString text, QStringView what);

// Finds one needle again and again in one text. A parser that asks for "the next X after
// position p" with rising p would rescan the same stretch for every thumbnail when X is far
// away or missing; the finder remembers its last answer and reuses it while it still holds.
class ForwardFinder {
public:
  ForwardFinder(QStringView text, QStringView needle) : text_(text), needle_(needle) {}
  // Position of the first occurrence at or after from; -1 when none.
  qsizetype find(qsizetype from);

private:
  QStringView text_;
  QStringView needle_;
  qsizetype from_ = -1; // the last search started here ...
  qsizetype at_ = -1;   // ... and found this (-1: nothing up to the end)
};

// Lines cut at CR, LF or CR LF, for a reader whose lines do nothing unless they hold a marker
// that still matters (wanted(i) for markers[i]; once false it stays false). While settled() is
// false only the lines holding a wanted marker are visited, found by searching the page for the
// markers instead of walking it line by line; once settled() is true every following line is
// visited. lineFn(line) returns false to stop.
template <class Wanted, class Settled, class LineFn>
void forEachMarkedLine(QStringView text, std::initializer_list<QStringView> markers, Wanted wanted,
                       Settled settled, LineFn lineFn)
{
  std::vector<ForwardFinder> finders;
  for (QStringView marker : markers)
    finders.emplace_back(text, marker);
  ForwardFinder carriageReturn(text, u"\r");
  ForwardFinder lineFeed(text, u"\n");
  const qsizetype n = text.size();
  qsizetype start = 0;
  while (start < n) {
    if (!settled()) {
      qsizetype hit = -1;
      for (size_t i = 0; i < finders.size(); ++i) {
        if (!wanted(i))
          continue;
        const qsizetype at = finders[i].find(start);
        if (at >= 0 && (hit < 0 || at < hit))
          hit = at;
      }
      if (hit < 0)
        return;
      qsizetype lineStart = hit;
      while (lineStart > start && text[lineStart - 1] != u'\r' && text[lineStart - 1] != u'\n')
        --lineStart;
      start = lineStart;
    }
    const qsizetype cr = carriageReturn.find(start);
    const qsizetype lf = lineFeed.find(start);
    qsizetype end = n;
    if (cr >= 0)
      end = cr;
    if (lf >= 0 && lf < end)
      end = lf;
    if (!lineFn(text.mid(start, end - start)))
      return;
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
      ++end;
    start = end + 1;
  }
}

} // namespace pictavo::scan
