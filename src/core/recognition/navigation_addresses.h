#pragma once
// The addresses the navigation bar opens: what a typed address stands for, the site search and
// sign-in pages, and the address part of a favorite. Pure functions of the text and the site
// prefix ("http://" and the photo site's host, no trailing "/").

#include <QString>
#include <QStringList>

namespace pictavo {

// The address the browser opens for the address box's text (trimmed; empty stays empty):
//   "https://a.example/x", "about:blank", "file:///tmp/x"  -> unchanged (it names its scheme)
//   "www.example.com/x", "127.0.0.1:8080"                   -> "http://" in front: the part before
//                                                              the first "/" holds a dot, a host
//   "/photos/x", "photos/x"                                 -> a path on the photo site
QString TypedAddress(const QString &text, const QString &sitePrefix);

// sitePrefix + "/search/?q=[query]&w=all", [query] being the trimmed term percent-encoded as UTF-8;
// empty for a term of blanks.
QString SiteSearchAddress(const QString &sitePrefix, const QString &term);
QString SignInAddress(const QString &sitePrefix);

// The host of the site prefix without a leading "www." and without the port: what the search box
// names as the photo site ("http://www.flickr.com" -> "flickr.com").
QString SiteDomainName(const QString &sitePrefix);

// A favorite's caption up to its first " - " (a note the user wrote after the address), trimmed.
QString FavoriteAddress(const QString &caption);

// The first entry equal to text when both are trimmed and case is ignored; -1 when none.
int IndexOf_CI(const QStringList &list, const QString &text);

} // namespace pictavo
