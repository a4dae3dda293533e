#include "recognition/navigation_addresses.h"

#include "support/text_encodings.h"
#include "support/text_search.h"

#include <QRegularExpression>
#include <QUrl>

namespace pictavo {

namespace {

bool namesItsScheme(const QString &text)
{
  // "scheme://" as RFC 3986 spells a scheme, and the two schemes without "//" the browser is
  // given by hand.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(text).hasMatch() || text.startsWith(u"about:", Qt::CaseInsensitive) ||
         text.startsWith(u"file:", Qt::CaseInsensitive);
}

} // namespace

QString TypedAddress(const QString &text, const QString &sitePrefix)
{
  const QString a = Trim(text);
  if (a.isEmpty() || namesItsScheme(a))
    return a;
  if (a.section(u'/', 0, 0).contains(u'.'))
    return QStringLiteral("http://") + a;
  // A missing leading "/" is added, so "photos/x" becomes sitePrefix + "/photos/x".
  return sitePrefix + (a.startsWith(u'/') ? a : u'/' + a);
}

QString SiteSearchAddress(const QString &sitePrefix, const QString &term)
{
  const QString trimmed = Trim(term);
  if (trimmed.isEmpty())
    return QString();
  // The trimmed term is encoded before it replaces "[query]", so its blanks and "&" cannot break
  // the query.
  return sitePrefix + ReplaceAll(QStringLiteral("/search/?q=[query]&w=all"), u"[query]", UrlEncode(trimmed));
}

QString SignInAddress(const QString &sitePrefix)
{
  return sitePrefix + QStringLiteral("/signin/");
}

QString SiteDomainName(const QString &sitePrefix)
{
  QString host = QUrl(sitePrefix).host();
  if (host.startsWith(u"www.", Qt::CaseInsensitive))
    host.remove(0, 4);
  return host;
}

QString FavoriteAddress(const QString &caption)
{
  return Trim(CopyBefore(u" - ", caption));
}

int IndexOf_CI(const QStringList &list, const QString &text)
{
  const QString wanted = Trim(text);
  for (int i = 0; i < list.size(); ++i) {
    // Both sides are trimmed, so " Foo " matches "foo"; the first match wins.
    if (QString::compare(Trim(list[i]), wanted, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

} // namespace pictavo
