/*
 * Text scanning helpers that return views into the caller's text where they can, so pieces and
 * trimmed values cost no copy. The forward finder keeps its last hit so that searches from rising
 * offsets do not scan the text again.
 */
#include "recognition/scan_helpers.h"

namespace pictavo::scan {

qsizetype indexOfNoCase(QStringView text, QStringView lowerNeedle, qsizetype from)
{
  const qsizetype m = lowerNeedle.size();
  if (m == 0)
    return -1;
  const auto matchesAt = [&](qsizetype i) {
    for (qsizetype k = 0; k < m; ++k) {
      if (lowerAscii(text[i + k].unicode()) != lowerNeedle[k].unicode())
        return false;
    }
    return true;
  };
  const qsizetype last = text.size() - m;
  // A character that has no other case (not a letter) can be searched for as it is, which is
  // far faster than folding every character of the page; candidates are then checked in full.
  qsizetype anchor = 0;
  // The anchor is the first needle character outside a..z. For id="photo the '=' at index 2 is
  // searched, and a hit at 50 means a candidate start at 48.
  while (anchor < m && lowerNeedle[anchor] >= u'a' && lowerNeedle[anchor] <= u'z')
    ++anchor;
  // An all-letter needle has no anchor, so every start is tried.
  if (anchor == m) {
    for (qsizetype i = qMax<qsizetype>(from, 0); i <= last; ++i) {
      if (matchesAt(i))
        return i;
    }
    return -1;
  }
  const QChar anchorChar = lowerNeedle[anchor];
  for (qsizetype at = text.indexOf(anchorChar, qMax<qsizetype>(from, 0) + anchor); at >= 0;
       at = text.indexOf(anchorChar, at + 1)) {
    const qsizetype i = at - anchor;
    // Hits come in rising order, so once a candidate start passes the last possible one, no later
    // hit can match.
    if (i > last)
      return -1;
    if (matchesAt(i))
      return i;
  }
  return -1;
}

QStringView trimmed(QStringView text)
{
  qsizetype b = 0, e = text.size();
  // Every code unit up to 32 counts as space, control characters included.
  while (b < e && text[b].unicode() <= 32)
    ++b;
  while (e > b && text[e - 1].unicode() <= 32)
    --e;
  return text.mid(b, e - b);
}

QStringView piece(QStringView text, QStringView separator, int index, bool trim)
{
  // With nothing to split, the whole text is piece 0 and no other piece exists.
  if (text.isEmpty() || separator.isEmpty())
    return index == 0 ? (trim ? trimmed(text) : text) : QStringView();
  qsizetype from = 0;
  for (int i = 0; i < index; ++i) {
    const qsizetype at = text.indexOf(separator, from);
    // Fewer separators than index give an empty view; the last piece runs to the text's end.
    if (at < 0)
      return {};
    from = at + separator.size();
  }
  const qsizetype end = text.indexOf(separator, from);
  const QStringView result = text.mid(from, (end < 0 ? text.size() : end) - from);
  return trim ? trimmed(result) : result;
}

QString strip(QString text, QStringView what)
{
  if (!what.isEmpty() && text.contains(what))
    text.remove(what.toString());
  return text;
}

qsizetype ForwardFinder::find(qsizetype from)
{
  // The cached hit answers a start at or after the cached start while the hit does not lie before
  // the new start; a cached miss holds for every later start. Otherwise the search runs again.
  if (from_ >= 0 && from_ <= from && (at_ < 0 || at_ >= from))
    return at_;
  from_ = from;
  at_ = needle_.isEmpty() ? -1 : text_.indexOf(needle_, from);
  return at_;
}

} // namespace pictavo::scan
