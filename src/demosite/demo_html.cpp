// Shared markup of the demo site: escaping, the document frame, and the plain pages
// (home, set list, sign-in) that no recogniser reads.

#include "demo_pages.h"

namespace pictavo {

QString DemoPageContext::pictureUrl(const DemoPicture &picture, const QString &size) const
{
  return QStringLiteral("http://farm%1.static.photos.localhost:%2").arg(picture.farm).arg(port)
         + demoPicturePath(picture, size);
}

// Always on farm1, with the file named by the account's nsid as it stands.
QString DemoPageContext::buddyIconUrl(const DemoAccount &account) const
{
  // Buddy icons live on the picture servers too; the picture saver must skip them.
  return QStringLiteral("http://farm1.static.photos.localhost:%1/buddyicons/%2.jpg")
      .arg(port).arg(account.nsid);
}

// Status 200 and the default UTF-8 HTML content type; only the body is set.
DemoReply DemoReply::html(const QString &text)
{
  DemoReply r;
  r.body = text.toUtf8();
  return r;
}

// The text is escaped before it goes into the page, so a requested path cannot add markup.
DemoReply DemoReply::notFound(const QString &what)
{
  DemoReply r;
  r.status = 404;
  r.body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title>"
                          "</head>\n<body><h1>Not found</h1><p>%1</p></body></html>\n")
               .arg(demoHtmlEscape(what)).toUtf8();
  return r;
}

// A 302 whose Location header carries the address as UTF-8; the short body is for clients that
// display it.
DemoReply DemoReply::redirect(const QString &location)
{
  DemoReply r;
  r.status = 302;
  r.headers << qMakePair(QByteArray("Location"), location.toUtf8());
  r.body = QByteArray("<!DOCTYPE html>\n<html><body>Moved</body></html>\n");
  return r;
}

QString demoHtmlEscape(const QString &text)
{
  QString out;
  out.reserve(text.size() + 16);
  for (QChar c : text) {
    switch (c.unicode()) {
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    case u'"': out += u"&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

// Wraps the text in apostrophes, so It's becomes 'It\'s'. Line breaks become \n and \r so the
// literal stays on one line.
QString demoScriptString(const QString &text)
{
  QString out = QStringLiteral("'");
  for (QChar c : text) {
    switch (c.unicode()) {
    case u'\\': out += u"\\\\"; break;
    case u'\'': out += u"\\'"; break;
    case u'"': out += u"\\\""; break;
    case u'<': out += u"\\x3c"; break;  // keeps "</script>" out of the literal
    case u'\n': out += u"\\n"; break;
    case u'\r': out += u"\\r"; break;
    default: out += c;
    }
  }
  return out + u'\'';
}

QString demoPageFrame(const DemoPageContext &ctx, const QString &title, const QString &head,
                      const QString &body)
{
  // The visitor's name is escaped; the links around it are fixed markup.
  QString signIn = ctx.userName.isEmpty()
      ? QStringLiteral("<a href=\"/signin/\" class=\"signin\">Sign In</a>")
      : QStringLiteral("Signed in as <b>%1</b> <a href=\"/signout/\" class=\"signin\">Sign Out</a>")
            .arg(demoHtmlEscape(ctx.userName));
  // Only the title is escaped here: head and body go in as they are, so callers must pass finished
  // markup. The four-argument arg() fills every placeholder in one pass, so a percent sign inside
  // title or body is not read as a placeholder.
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>%1</title>\n%2</head>\n<body>\n"
             "<div id=\"head\"><a href=\"/\" class=\"logo\">photos.localhost</a>\n"
             "<form action=\"/search/\" method=\"get\" class=\"searchbox\">"
             "<input type=\"text\" name=\"q\"><input type=\"hidden\" name=\"w\" value=\"all\">"
             "<input type=\"submit\" value=\"Search\"></form>\n%3</div>\n"
             "<div id=\"main\">\n%4\n</div>\n"
             "<div id=\"foot\">A demo photo site for Pictavo: every picture is generated.</div>\n"
             "</body>\n</html>\n")
      .arg(demoHtmlEscape(title), head, signIn, body);
}

// Links to each page kind of every account, the groups, a search, each private picture, a zoom and
// a sizes page of the first catalogue picture, and the services address.
DemoReply demoHomePage(const DemoPageContext &ctx)
{
  const DemoCatalogue &c = demoCatalogue();
  QString b = QStringLiteral("<h1>Demo photo site</h1>\n<h2>Accounts</h2>\n<ul>\n");
  for (const DemoAccount &a : c.accounts) {
    const QString base = QStringLiteral("/photos/") + a.name + u'/';
    // %2 appears several times and every occurrence takes the same base; the tag link uses the
    // first tag name.
    b += QStringLiteral("<li>%1: <a href=\"%2\">photostream</a> · <a href=\"%2page2/\">page 2</a>"
                        " · <a href=\"%2sets/\">sets</a> · <a href=\"%2favorites/\">favorites</a>"
                        " · <a href=\"%2tags/%3/\">tag %3</a></li>\n")
             .arg(demoHtmlEscape(a.displayName), base, c.tagNames.first());
  }
  b += u"</ul>\n<h2>Groups</h2>\n<ul>\n";
  for (const DemoGroup &g : c.groups)
    b += QStringLiteral("<li><a href=\"/groups/%1/pool/\">%2</a></li>\n").arg(g.slug, demoHtmlEscape(g.name));
  b += u"</ul>\n<h2>More</h2>\n<ul>\n"
       u"<li><a href=\"/search/?q=boats&amp;w=all\">search for boats</a> (results come from a script)</li>\n";
  for (const DemoPicture &p : c.pictures) {
    if (p.isPrivate)
      b += QStringLiteral("<li><a href=\"/photos/%1/%2/\">a private picture</a></li>\n").arg(p.account, p.id);
  }
  const DemoPicture &first = c.pictures.first();
  b += QStringLiteral("<li><a href=\"/photo_zoom.gne?id=%1&amp;context=photostream&amp;size=l\">a zoom page</a></li>\n"
                      "<li><a href=\"/photos/%2/%1/sizes/o/\">a sizes page</a></li>\n"
                      "<li><a href=\"/signin/\">sign in</a></li>\n</ul>\n"
                      "<p>Services: %3 (received requests: <a href=\"%3/_demo/received\">%3/_demo/received</a>)</p>\n")
           .arg(first.id, first.account, ctx.servicesPrefix);
  return DemoReply::html(demoPageFrame(ctx, QStringLiteral("Demo photo site"), {}, b));
}

DemoReply demoSetListPage(const DemoPageContext &ctx, const DemoAccount &account)
{
  // Scans all sets and keeps this account's; the chained arg(int) fills %4, the lowest placeholder
  // left once the first three are replaced.
  QString b = QStringLiteral("<h1>%1's sets</h1>\n<ul>\n").arg(demoHtmlEscape(account.displayName));
  for (const DemoSet &s : demoCatalogue().sets) {
    if (s.account == account.name)
      b += QStringLiteral("<li><a href=\"/photos/%1/sets/%2/\">%3</a> (%4 photos)</li>\n")
               .arg(account.name, s.id, demoHtmlEscape(s.title)).arg(s.pictures.size());
  }
  b += u"</ul>\n";
  return DemoReply::html(demoPageFrame(ctx, account.displayName + QStringLiteral("'s sets"), {}, b));
}

DemoReply demoSignInPage(const DemoPageContext &ctx)
{
  // The form is prefilled with the account name demo_visitor and posts back to /signin/.
  const QString b = QStringLiteral(
      "<h1>Sign in</h1>\n<form action=\"/signin/\" method=\"post\" id=\"signin_form\">\n"
      "<label>Account <input type=\"text\" name=\"username\" value=\"demo_visitor\"></label>\n"
      "<label>Password <input type=\"password\" name=\"password\"></label>\n"
      "<input type=\"submit\" value=\"Sign In\">\n</form>\n"
      "<p>Any password is accepted; the account name is kept in a session cookie.</p>\n");
  return DemoReply::html(demoPageFrame(ctx, QStringLiteral("Sign in"), {}, b));
}

} // namespace pictavo
