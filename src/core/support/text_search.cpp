/*
 * Text helpers on QStringView: trimming, A-Z-only case folding, replacing, splitting, fragment
 * tests, cuts at the first occurrence and small conversions. The private find treats an empty
 * needle as never found. Contains, CopyBefore, CopyAfter and CopyThrough inherit that rule, so an
 * empty fragment is absent and the cuts return the whole text. The NoCase variants fold both sides
 * with LowerAscii, which keeps every length, so a position in the folded copy is the same position
 * in the original. The random helpers draw from Qt's global generator.
 */
#include "support/text_search.h"

#include <QRandomGenerator>

namespace pictavo {

namespace {

inline QChar lowerAsciiChar(QChar c)
{
  const char16_t u = c.unicode();
  // Only U+0041 to U+005A move, by 32 to a-z; letters such as 'Ä' stay, so the length never
  // changes.
  return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

// Covers space, tab, CR, LF and the other control codes, but not Unicode spaces such as U+00A0.
inline bool isTrimmable(QChar c) { return c.unicode() <= 32; }

// Position of the first case-sensitive occurrence; an empty needle is never found, as the
// callers (written for a "Pos"-style search) expect.
inline qsizetype find(QStringView needle, QStringView text, qsizetype from = 0)
{
  if (needle.isEmpty())
    return -1;
  return text.indexOf(needle, from);
}

} // namespace

QString Trim(QStringView text)
{
  qsizetype b = 0, e = text.size();
  while (b < e && isTrimmable(text[b]))
    ++b;
  // The e > b bound makes an all-blank text end empty: for '  \r\n', b reaches 4, then e stays 4.
  while (e > b && isTrimmable(text[e - 1]))
    --e;
  return text.mid(b, e - b).toString();
}

QString LowerAscii(QStringView text)
{
  QString out(text.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (qsizetype i = 0; i < text.size(); ++i)
    d[i] = lowerAsciiChar(text[i]);
  return out;
}

QString ReplaceAll(const QString &text, QStringView search, QStringView replacement)
{
  // An empty search leaves the text as it is, and the contains test skips the copy when nothing
  // matches.
  if (search.isEmpty() || !text.contains(search))
    return text;
  QString out = text;
  out.replace(search.toString(), replacement.toString());
  return out;
}

QString ReplaceAllNoCase(const QString &text, QStringView search, QStringView replacement)
{
  if (search.isEmpty())
    return text;
  // Lower-casing A-Z keeps every position, so matches found in the folded copy map 1:1.
  const QString foldedText = LowerAscii(text);
  const QString foldedSearch = LowerAscii(search);
  QString out;
  qsizetype from = 0;
  // Matches come from the folded copy and the text from the original: replacing 'photo' by 'x' in
  // 'Photo PHOTO' gives 'x x'.
  for (qsizetype at = foldedText.indexOf(foldedSearch); at >= 0;
       at = foldedText.indexOf(foldedSearch, from)) {
    out += QStringView(text).mid(from, at - from);
    out += replacement;
    // The search resumes past the whole match, so matches never overlap: 'aa' in 'aaa' is replaced
    // once and the last 'a' stays.
    from = at + search.size();
  }
  // from stays 0 only when nothing matched, because a match at 0 still moves it past the search
  // text.
  if (from == 0)
    return text;
  out += QStringView(text).mid(from);
  return out;
}

QStringList SplitText(QStringView text, QStringView separator, bool trim)
{
  QStringList parts;
  if (text.isEmpty())
    return parts;
  if (separator.isEmpty()) {
    parts << (trim ? Trim(text) : text.toString());
    return parts;
  }
  qsizetype from = 0;
  // Adjacent or leading separators give empty elements: '|a' gives '' and 'a'.
  for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
    const QStringView part = text.mid(from, at - from);
    parts << (trim ? Trim(part) : part.toString());
    from = at + separator.size();
  }
  const QStringView last = text.mid(from);
  parts << (trim ? Trim(last) : last.toString());
  return parts;
}

bool Contains(QStringView fragment, QStringView text) { return find(fragment, text) >= 0; }

bool ContainsNoCase(QStringView fragment, QStringView text)
{
  return Contains(LowerAscii(fragment), LowerAscii(text));
}

bool NotContains(QStringView fragment, QStringView text) { return !Contains(fragment, text); }

bool NotContainsNoCase(QStringView fragment, QStringView text)
{
  return !ContainsNoCase(fragment, text);
}

bool StartsWith(QStringView fragment, QStringView text)
{
  // An empty fragment gives false, in keeping with find.
  return !fragment.isEmpty() && text.startsWith(fragment);
}

QStringView CopyBefore(QStringView fragment, QStringView text)
{
  const qsizetype at = find(fragment, text);
  // The views point into text, which must outlive them; for 'k=v' and '=', CopyBefore gives 'k',
  // CopyAfter 'v' and CopyThrough 'k='.
  return at < 0 ? text : text.left(at);
}

QStringView CopyAfter(QStringView fragment, QStringView text)
{
  const qsizetype at = find(fragment, text);
  return at < 0 ? text : text.mid(at + fragment.size());
}

QStringView CopyThrough(QStringView fragment, QStringView text)
{
  const qsizetype at = find(fragment, text);
  return at < 0 ? text : text.left(at + fragment.size());
}

QString TrimSuffix(QStringView text, QStringView suffix)
{
  const QString t = Trim(text);
  const QString s = Trim(suffix);
  if (t.isEmpty() || s.isEmpty())
    return t;
  // Only the last occurrence is removed, and only when it ends the text: 'a.jpg.jpg' with '.jpg'
  // gives 'a.jpg'. The rest is not trimmed again, so 'a .' with '.' gives 'a '.
  const qsizetype at = t.lastIndexOf(s);
  if (at >= 0 && at + s.size() == t.size())
    return t.left(at);
  return t;
}

// lastIndexOf gives -1 when the character is absent, so adding 1 yields the 1-based position with
// 0 for absent: '/' in 'a/b/c' gives 4.
qsizetype LastCharPos(QChar c, QStringView text) { return text.lastIndexOf(c) + 1; }

int CountOccurrences(QStringView fragment, QStringView text)
{
  if (fragment.isEmpty())
    return 0;
  // Deleting the first occurrence again and again is quadratic on a large page. Scanning once
  // while keeping the undeleted text on a stack, and dropping the fragment whenever the stack
  // ends with it, deletes the same occurrences (a deletion can only create a new occurrence that
  // ends at or after the join) in one pass.
  const qsizetype m = fragment.size();
  QString stack;
  stack.reserve(text.size());
  int count = 0;
  const QChar last = fragment[m - 1];
  for (QChar c : text) {
    stack.append(c);
    // Testing the last character first skips most comparisons. For 'ab' in 'aabb': the stack
    // reaches 'aab', ends in 'ab' and drops to 'a' (count 1); adding 'b' makes 'ab' again, which
    // leaves it empty (count 2).
    if (c == last && stack.size() >= m && QStringView(stack).right(m) == fragment) {
      stack.chop(m);
      ++count;
    }
  }
  return count;
}

int CompareNoCase(const QString &a, const QString &b)
{
  const int r = QString::compare(a, b, Qt::CaseInsensitive);
  // QString::compare returns any negative or positive value, so the result is narrowed to -1, 0 or
  // 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString PadZeros(const QString &text, int width)
{
  if (text.size() >= width)
    return text;
  // '7' at width 3 gives '007'; a longer text is never cut, and a width of 0 or less returns it as
  // it is.
  return QString(width - text.size(), u'0') + text;
}

QString DigitsOnly(QStringView text)
{
  QString out;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9')
      out += c;
  }
  return out.isEmpty() ? QStringLiteral("-1") : out;
}

QString Unquote(const QString &text)
{
  // The size check keeps a lone '"' from counting as both quotes, and only the outer pair is
  // removed: '""x""' gives '"x"'.
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
    return text.mid(1, text.size() - 2);
  return text;
}

// 'A&B' gives 'A&&B', the form Qt widget text uses to show one literal ampersand.
QString DoubleAmpersands(const QString &text) { return ReplaceAll(text, u"&", u"&&"); }

QChar NextSpinnerChar(QChar c)
{
  switch (c.unicode()) {
  case u'-': return u'\\';
  case u'\\': return u'|';
  case u'|': return u'/';
  case u'/': return u'-';
  default: return c;
  }
}

QString RandomLetters(int count)
{
  QString out;
  out.reserve(qMax(count, 0));
  for (int i = 0; i < count; ++i)
    out += QChar(char16_t(u'A' + QRandomGenerator::global()->bounded(26)));
  return out;
}

int RandomBetween(int low, int high)
{
  if (high < low)
    std::swap(low, high);
  // bounded excludes its upper limit, hence high + 1, computed in qint64 so that a high of INT_MAX
  // cannot overflow; swapped arguments give the same range.
  return int(QRandomGenerator::global()->bounded(qint64(low), qint64(high) + 1));
}

} // namespace pictavo
