// Which page or file an address of the pages host or of a picture host gets.

#include "demo_pictures.h"
#include "demo_site_state.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace pictavo {
namespace {

// A transparent 1 x 1 GIF for the download icon of the zoom and sizes pages.
const unsigned char kIconGif[] = {
  0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
  0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
  0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

// Reads page=<digits> only at the start of the query or right after '&' or ';'. So "xpage=3" does
// not count, and a missing value gives 1. Digits too large for an int give 0 from toInt().
int pageParam(const QString &query)
{
  static const QRegularExpression re(QStringLiteral("(?:^|[&;])page=(\\d+)"));
  const auto m = re.match(query);
  return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// Only a path on this site may follow an approval or a sign-in.
QString safeReturn(const QString &target, const QString &fallback)
{
  if (target.startsWith(u'/') && !target.startsWith(u"//") && !target.contains(u'\\'))
    return target;
  return fallback;
}

// Keeps only ASCII letters, digits, '_' and '-', then cuts the result to 40 characters. For
// example, "Ann Lee; x" becomes "AnnLeex". The value goes straight into a Set-Cookie header, so no
// ';' or space can reach it.
QString sanitizedUser(const QString &name)
{
  QString out;
  for (QChar c : name) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
      out += c;
  }
  return out.left(40);
}

DemoReply withCookie(DemoReply reply, const QString &cookie)
{
  reply.headers << qMakePair(QByteArray("Set-Cookie"), cookie.toUtf8());
  return reply;
}

// Handles every /photos/ address. The first segment must name a catalogue account. After that, the
// words pageN, sets, favorites and tags are tried before the segment is taken as a picture id.
DemoReply routePhotos(const DemoRequest &r, const DemoPageContext &ctx)
{
  static const QRegularExpression re(QStringLiteral(
      "^/photos/([A-Za-z0-9_@.-]+)(?:/(.*))?$"));
  const auto m = re.match(r.path);
  const DemoCatalogue &c = demoCatalogue();
  const DemoAccount *account = m.hasMatch() ? c.account(m.captured(1)) : nullptr;
  if (!account)
    return DemoReply::notFound(QStringLiteral("No such account."));
  QString rest = m.captured(2);
  if (rest.endsWith(u'/'))
    rest.chop(1);
  // The trailing slash is dropped first. So "/photos/alice/" gives no parts (photostream page 1),
  // and "/photos/alice/page3/" gives ["page3"] (page 3).
  const QStringList parts = rest.isEmpty() ? QStringList{} : rest.split(u'/');
  // The query's page number serves set, favorites and tag listings; the photostream takes its page
  // from the path instead.
  const int page = pageParam(r.query);

  if (parts.isEmpty())
    return demoPhotostreamPage(ctx, *account, 1);
  static const QRegularExpression pageRe(QStringLiteral("^page(\\d+)$"));
  const auto pm = pageRe.match(parts[0]);
  if (pm.hasMatch() && parts.size() == 1)
    return demoPhotostreamPage(ctx, *account, pm.captured(1).toInt());
  if (parts[0] == u"sets") {
    if (parts.size() == 1)
      return demoSetListPage(ctx, *account);
    const DemoSet *set = c.set(parts[1]);
    // A set is only shown under the account that owns it; an id from another account gives 404.
    if (parts.size() == 2 && set && set->account == account->name)
      return demoSetPage(ctx, *set, page);
    return DemoReply::notFound(QStringLiteral("No such set."));
  }
  if (parts[0] == u"favorites" && parts.size() == 1)
    return demoFavoritesPage(ctx, *account, page);
  if (parts[0] == u"tags" && parts.size() == 2 && c.tagNames.contains(parts[1]))
    return demoTagPage(ctx, *account, parts[1], page);

  const DemoPicture *picture = c.pictureById(parts[0]);
  if (!picture || picture->account != account->name)
    return DemoReply::notFound(QStringLiteral("No such picture."));
  // The picture must belong to the account in the path. One part shows the picture page, and so
  // does "<id>/in/" with at most one more segment, for example ["123","in","set-5"].
  if (parts.size() == 1 || (parts.size() >= 2 && parts[1] == u"in" && parts.size() <= 3))
    return demoPicturePage(ctx, *picture);
  if (parts.size() == 3 && parts[1] == u"sizes" && (parts[2] == u"o" || parts[2] == u"l" || parts[2] == u"m"))
    return demoSizesPage(ctx, *picture, parts[2]);
  return DemoReply::notFound(QStringLiteral("No such page."));
}

} // namespace

// The query is searched first, then the form fields. '+' becomes %20 before decoding because
// QUrlQuery does not read '+' as a space, so "q=red+fox" yields "red fox". A missing name and an
// empty value both return an empty string.
QString DemoRequest::param(const QString &name) const
{
  QString q = query;
  q.replace(u'+', QStringLiteral("%20"));
  const QUrlQuery uq(q);
  if (uq.hasQueryItem(name))
    return uq.queryItemValue(name, QUrl::FullyDecoded);
  for (const auto &f : fields) {
    if (f.first == name)
      return f.second;
  }
  return {};
}

DemoReply demoRoutePages(const DemoRequest &r, const DemoPageContext &siteCtx)
{
  // "noalt=1" on a listing: its thumbnails come without their alt text, as broken markup would.
  DemoPageContext ctx = siteCtx;
  // The context is a copy, so setting omitAlt here leaves the caller's context untouched.
  ctx.omitAlt = r.param(QStringLiteral("noalt")) == u"1";
  const DemoCatalogue &c = demoCatalogue();
  const QString &p = r.path;
  if (p == u"/")
    return demoHomePage(ctx);
  if (p == u"/signin/" || p == u"/signin") {
    if (r.method != u"POST")
      return demoSignInPage(ctx);
    // An empty or fully stripped name signs in as demo_visitor. Only a local return path is
    // followed after sign-in.
    QString user = sanitizedUser(r.param(QStringLiteral("username")));
    if (user.isEmpty())
      user = QStringLiteral("demo_visitor");
    return withCookie(DemoReply::redirect(safeReturn(r.param(QStringLiteral("return")), QStringLiteral("/"))),
                      QStringLiteral("demo_session=") + user + QStringLiteral("; Path=/"));
  }
  // Signing out overwrites the session cookie with an empty value that expires at once.
  if (p == u"/signout/" || p == u"/signout")
    return withCookie(DemoReply::redirect(QStringLiteral("/")), QStringLiteral("demo_session=; Path=/; Max-Age=0"));
  if (p == u"/approve/" || p == u"/approve") {
    const DemoPicture *picture = c.pictureById(r.param(QStringLiteral("id")));
    if (!picture)
      return DemoReply::notFound(QStringLiteral("No such picture."));
    const QString fallback = QStringLiteral("/photos/%1/%2/").arg(picture->account, picture->id);
    // The cookie name carries the picture id, and approvedIds in the server reads it back with the
    // value 1. Without a usable return path, the visitor lands on the picture page.
    return withCookie(DemoReply::redirect(safeReturn(r.param(QStringLiteral("return")), fallback)),
                      QStringLiteral("demo_approved_") + picture->id + QStringLiteral("=1; Path=/"));
  }
  if (p == u"/images/icon_download.gif") {
    DemoReply reply;
    reply.contentType = "image/gif";
    reply.body = QByteArray(reinterpret_cast<const char *>(kIconGif), sizeof kIconGif);
    return reply;
  }
  if (p == u"/photo_zoom.gne") {
    const DemoPicture *picture = c.pictureById(r.param(QStringLiteral("id")));
    if (!picture)
      return DemoReply::notFound(QStringLiteral("No such picture."));
    return demoZoomPage(ctx, *picture, r.param(QStringLiteral("size")));
  }
  if (p == u"/search/" || p == u"/search")
    return demoSearchPage(ctx, r.param(QStringLiteral("q")).trimmed(), pageParam(r.query));
  if (p.startsWith(u"/photos/"))
    return routePhotos(r, ctx);
  // Only lower-case letters and '_' form a group name. A name the catalogue does not know falls
  // through to 404.
  static const QRegularExpression groupRe(QStringLiteral("^/groups/([a-z_]+)/pool/?$"));
  const auto gm = groupRe.match(p);
  if (gm.hasMatch()) {
    if (const DemoGroup *g = c.group(gm.captured(1)))
      return demoPoolPage(ctx, *g, pageParam(r.query));
  }
  return DemoReply::notFound(QStringLiteral("No such page."));
}

// Serves the picture hosts. Buddy icons are addressed by an nsid of the form <digits>@N<digits>.
// Files follow /<server>/<id>_<secret>[_<letter>].(jpg|png). For example, "/7/123_ab12_b.jpg"
// gives server 7, id 123, secret ab12, size b and extension jpg.
DemoReply demoRoutePictures(const DemoRequest &r)
{
  static const QRegularExpression buddyRe(QStringLiteral("^/buddyicons/([0-9]+@N[0-9]+)\\.jpg$"));
  static const QRegularExpression fileRe(
      QStringLiteral("^/([0-9]+)/([0-9]+)_([0-9a-f]+)(?:_([a-z]))?\\.(jpg|png)$"));
  DemoReply reply;
  const auto bm = buddyRe.match(r.path);
  if (bm.hasMatch()) {
    for (const DemoAccount &a : demoCatalogue().accounts) {
      if (a.nsid == bm.captured(1)) {
        reply.contentType = "image/jpeg";
        reply.body = demoBuddyIconBytes(a.nsid);
        return reply;
      }
    }
    return DemoReply::notFound(QStringLiteral("No such icon."));
  }
  const auto m = fileRe.match(r.path);
  const DemoPicture *picture = m.hasMatch() ? demoCatalogue().pictureById(m.captured(2)) : nullptr;
  // Both the server and the secret in the address must equal the picture's own values; a right id
  // alone gives 404.
  if (!picture || picture->server != m.captured(1) || picture->secret != m.captured(3))
    return DemoReply::notFound(QStringLiteral("No such picture file."));
  const QString size = m.captured(4);
  // No letter means the default size "". The extension must be the one demoPictureExt gives for
  // that size, so a jpg request for a png file fails.
  if (!demoPictureHasSize(*picture, size) || demoPictureExt(*picture, size) != m.captured(5))
    return DemoReply::notFound(QStringLiteral("The picture has no such size."));
  reply.contentType = m.captured(5) == u"png" ? "image/png" : "image/jpeg";
  reply.body = demoPictureBytes(*picture, size);
  return reply;
}

} // namespace pictavo
