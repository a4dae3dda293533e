/*
 * Makes text usable as a file name or path by replacing ASCII characters outside a small allowed
 * set with "_" and collapsing runs of underscores. It also adds a timestamp before a name's
 * extension.
 */
#include "support/file_names.h"

#include "support/stamps_numbers.h"
#include "support/text_search.h"

namespace pictavo {

namespace {

bool isAllowedAscii(char16_t c)
{
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
    return true;
  switch (c) {
  case u' ': case u'\'': case u'+': case u'-': case u'.':
  case u'[': case u']': case u'^': case u'_': case u'~':
    return true;
  default:
    return false;
  }
}

QString sanitise(const QString &text, bool keepSlash)
{
  QString out = text;
  for (QChar &c : out) {
    const char16_t u = c.unicode();
    // Characters from 128 up, such as accented letters, are kept as they are.
    if (u < 128 && !isAllowedAscii(u) && !(keepSlash && u == u'/'))
      c = u'_';
  }
  // Twice, as the original rule does: runs of up to four underscores become one.
  out = ReplaceAll(out, u"__", u"_");
  // Together with the pass above, this collapses runs of up to four underscores into one.
  return ReplaceAll(out, u"__", u"_");
}

} // namespace

QString SafeFileName(const QString &text) { return sanitise(text, false); }

QString SafeFilePath(const QString &text)
{
  QString t = text;
  while (t.endsWith(u'.') || (t != Trim(t)))
    t = TrimSuffix(t, u".");
  return sanitise(t, true);
}

QString AddTimestamp(const QString &name)
{
  // Only the last dot splits: "a.tar.gz" becomes "a.tar_<stamp>.gz", and ".bashrc" gets the stamp
  // in front of it.
  const qsizetype dot = name.lastIndexOf(u'.');
  QString base = dot < 0 ? name : name.left(dot);
  const QString ext = dot < 0 ? QString() : name.mid(dot);
  if (!base.isEmpty() && !base.endsWith(u'_'))
    base += u'_';
  return base + FileNameStamp(QDateTime::currentDateTime()) + ext;
}

} // namespace pictavo
