// Single-picture pages in the two markups, the approval page of private pictures, and the
// zoom and sizes pages that lead to the larger files.

#include "demo_pages.h"
#include "demo_pictures.h"

#include <QUrl>

namespace pictavo {
namespace {

// Builds the owner line: the buddy icon and the display name, each linking to the account's
// photostream at /photos/<account>/. The catalogue must hold an account for p.account, because the
// lookup result is dereferenced without a check.
QString ownerBlock(const DemoPageContext &ctx, const DemoPicture &p)
{
  const DemoAccount *a = demoCatalogue().account(p.account);
  // The buddy icon comes before the picture on purpose: it is a farm address too.
  return QStringLiteral("<div class=\"owner\"><a href=\"/photos/%1/\"><img src=\"%2\" alt=\"\" "
                        "width=\"48\" height=\"48\" class=\"buddy\"></a> From <a href=\"/photos/%1/\">%3</a></div>\n")
      .arg(p.account, ctx.buddyIconUrl(*a), demoHtmlEscape(a->displayName));
}

// Each tag fills both the address and the link text, because %2 is used twice. A picture with no
// tags still yields an empty <ul>.
QString tagBlock(const DemoPicture &p)
{
  QString out = QStringLiteral("<ul class=\"tags\">");
  for (const QString &t : p.tags)
    out += QStringLiteral("<li><a href=\"/photos/%1/tags/%2/\">%2</a></li>").arg(p.account, t);
  return out + QStringLiteral("</ul>\n");
}

// An empty size string selects the default (medium) file. The width and height come from
// demoPictureDimensions, so they match the file the picture host generates. The first arg() call
// fills %1 and %2, and the next two calls fill %3 and %4.
QString mainPicture(const DemoPageContext &ctx, const DemoPicture &p)
{
  const QSize s = demoPictureDimensions(p, QString());
  return QStringLiteral("<img src=\"%1\" alt=\"%2\" width=\"%3\" height=\"%4\" class=\"main_photo\">")
      .arg(ctx.pictureUrl(p, QString()), demoHtmlEscape(p.title)).arg(s.width()).arg(s.height());
}

// Points at the "m" size of the picture, not at the file shown on the page.
QString imageSrcLink(const DemoPageContext &ctx, const DemoPicture &p)
{
  // Exactly one "http://" on the line and the tag closed right after the address.
  return QStringLiteral("<link rel=\"image_src\" href=\"%1\">\n").arg(ctx.pictureUrl(p, QStringLiteral("m")));
}

// Private pictures that the visitor has not approved get this page instead of the picture. Its
// "Yes" link goes to /approve/, which sets the demo_approved_<id> cookie and redirects back to the
// picture page.
DemoReply approvalPage(const DemoPageContext &ctx, const DemoPicture &p)
{
  const QString back = QStringLiteral("/photos/%1/%2/").arg(p.account, p.id);
  // The return path is percent-encoded so that it survives as a single query value. For example,
  // "/photos/alice/123/" becomes "%2Fphotos%2Falice%2F123%2F". The "&amp;" is needed because the
  // address sits inside an HTML attribute.
  const QString approve = QStringLiteral("/approve/?id=%1&amp;return=%2")
                              .arg(p.id, QString::fromLatin1(QUrl::toPercentEncoding(back)));
  const QString b = QStringLiteral(
      "<h1>This picture is marked as restricted</h1>\n"
      "<p>Its owner asks visitors to confirm before it is shown.</p>\n"
      "<p><a href=\"%1\" class=\"confirmation_button\">Yes, show me this picture</a> "
      "<a href=\"/photos/%2/\">No, take me back</a></p>\n").arg(approve, p.account);
  return DemoReply::html(demoPageFrame(ctx, QStringLiteral("Restricted picture"), {}, b));
}

// Builds the markup used when picture.markup is 1. The head carries the image_src link and a
// script with account globals. The body carries the title, owner, picture, optional zoom link and
// tags, and ends with a script that holds the picture's id, secret and title. Every script value
// goes through demoScriptString.
DemoReply scriptMarkupPage(const DemoPageContext &ctx, const DemoPicture &p)
{
  const DemoAccount *a = demoCatalogue().account(p.account);
  QString head = imageSrcLink(ctx, p);
  head += QStringLiteral("<script type=\"text/javascript\">\nvar global_nsid = ") + demoScriptString(a->nsid) + QStringLiteral(",\n");
  // The global name is only added for a signed-in visitor. Each line ends in a comma, so the
  // declarations stay one valid var statement with or without it.
  if (!ctx.userName.isEmpty())
    head += QStringLiteral("\tglobal_name = ") + demoScriptString(ctx.userName) + QStringLiteral(",\n");
  head += u"\tglobal_photos_url = '/photos/';\n</script>\n";

  QString b = QStringLiteral("<div id=\"photoswftd\">\n<h1 id=\"title_div%1\">%2</h1>\n")
                  .arg(p.id, demoHtmlEscape(p.title));
  b += ownerBlock(ctx, p);
  b += QStringLiteral("<div class=\"photoImgDiv\">") + mainPicture(ctx, p) + QStringLiteral("</div>\n");
  // The "All sizes" link is only offered when the picture has a large file. Its size=l becomes "b"
  // in demoZoomPage.
  if (p.hasLarge)
    b += QStringLiteral("<a id=\"photo_gne_button_zoom\" href=\"/photo_zoom.gne?id=%1&amp;context=photostream&amp;size=l\" "
                        "title=\"All sizes\">All sizes</a>\n").arg(p.id);
  b += tagBlock(p);
  b += QStringLiteral("</div>\n<script type=\"text/javascript\">\n"
       "\tpage_photo_id = ") + demoScriptString(p.id) + QStringLiteral(";\n"
       "\tvar page_p = {};\n"
       "\tpage_p.secret = ") + demoScriptString(p.secret) + QStringLiteral(";\n"
       "\tpage_p.title = ") + demoScriptString(p.title) + QStringLiteral(";\n"
       "</script>\n");
  return DemoReply::html(demoPageFrame(ctx, p.title + QStringLiteral(" on photos.localhost"), head, b));
}

// Builds the markup for every other markup value: a title meta tag, the image_src link, and a
// sizes link that always points at sizes/l/. demoSizesPage falls back to medium when no large file
// exists.
DemoReply linkMetaMarkupPage(const DemoPageContext &ctx, const DemoPicture &p)
{
  QString head = QStringLiteral("<meta name=\"title\" content=\"%1\">\n").arg(demoHtmlEscape(p.title));
  head += imageSrcLink(ctx, p);
  QString b = QStringLiteral("<h1 class=\"photo-title\">%1</h1>\n").arg(demoHtmlEscape(p.title));
  b += ownerBlock(ctx, p);
  b += QStringLiteral("<div id=\"photo\">") + mainPicture(ctx, p) + QStringLiteral("</div>\n");
  b += QStringLiteral("<p class=\"sizes\"><a href=\"/photos/%1/%2/sizes/l/\">View all sizes</a></p>\n")
           .arg(p.account, p.id);
  b += tagBlock(p);
  return DemoReply::html(demoPageFrame(ctx, p.title + QStringLiteral(" | photos.localhost"), head, b));
}

// Expects the letter after mapping, so "l" never arrives here. Empty, "m" and any unknown letter
// all read as "Medium".
const char *sizeName(const QString &size)
{
  if (size == u"o")
    return "Original";
  if (size == u"b")
    return "Large";
  return "Medium";
}

// One page that shows one file and offers it for download; other sizes are linked by page
// address only, so the page text names the file of the shown size and no other.
DemoReply sizeShowPage(const DemoPageContext &ctx, const DemoPicture &p, const QString &size,
                       const QString &otherSizes)
{
  const QSize s = demoPictureDimensions(p, size);
  const QString file = ctx.pictureUrl(p, size);
  QString b = QStringLiteral("<h1>%1</h1>\n").arg(demoHtmlEscape(p.title));
  b += ownerBlock(ctx, p);
  // arg() replaces every occurrence of its marker. So %1 (the size name) appears in both the
  // heading and the download text, and %4 (the file address) is both the image source and the
  // download link.
  b += QStringLiteral("<p>%1 size (%2 x %3)</p>\n<div id=\"allsizes-photo\"><img src=\"%4\" width=\"%2\" "
                      "height=\"%3\"></div>\n<p class=\"download\"><a href=\"%4\"><img src=\"/images/icon_download.gif\" "
                      "width=\"16\" height=\"16\" alt=\"\"> Download the %1 size</a></p>\n")
           .arg(QLatin1String(sizeName(size))).arg(s.width()).arg(s.height()).arg(file);
  b += QStringLiteral("<p class=\"other_sizes\">Other sizes: ") + otherSizes + QStringLiteral("</p>\n");
  return DemoReply::html(demoPageFrame(ctx, QStringLiteral("All sizes of ") + p.title, {}, b));
}

} // namespace

// A private picture whose id is not among the approved cookie ids gets the approval page.
// Otherwise markup 1 selects the script style and any other value selects the link/meta style.
DemoReply demoPicturePage(const DemoPageContext &ctx, const DemoPicture &picture)
{
  if (picture.isPrivate && !ctx.approved.contains(picture.id))
    return approvalPage(ctx, picture);
  return picture.markup == 1 ? scriptMarkupPage(ctx, picture) : linkMetaMarkupPage(ctx, picture);
}

// Returns the approval page under the same rule as demoPicturePage, so sizes of a private picture
// stay hidden until it is approved.
DemoReply demoZoomPage(const DemoPageContext &ctx, const DemoPicture &picture, const QString &sizeParam)
{
  if (picture.isPrivate && !ctx.approved.contains(picture.id))
    return approvalPage(ctx, picture);
  // An unknown or missing size shows the medium file, as the site's default view does.
  QString size = sizeParam == u"o" ? QStringLiteral("o") : sizeParam == u"l" ? QStringLiteral("b") : QString();
  // A size the picture lacks falls back to medium. For example, size=l maps to "b"; on a picture
  // without a large file, demoPictureHasSize fails and the page shows the "" (medium) file.
  if (!demoPictureHasSize(picture, size))
    size.clear();
  QString others;
  // The links carry the raw letters m, l and o, which are mapped again when the link is followed.
  // Every link is offered, even for sizes the picture lacks.
  for (const char *letter : {"m", "l", "o"})
    others += QStringLiteral("<a href=\"/photo_zoom.gne?id=%1&amp;context=photostream&amp;size=%2\">%2</a> ")
                  .arg(picture.id, QLatin1String(letter));
  return sizeShowPage(ctx, picture, size, others);
}

// Works like demoZoomPage, but the size comes from the path and the other sizes are linked as
// /photos/<account>/<id>/sizes/<letter>/ addresses. Here "m" maps to "" as well.
DemoReply demoSizesPage(const DemoPageContext &ctx, const DemoPicture &picture, const QString &sizeLetter)
{
  if (picture.isPrivate && !ctx.approved.contains(picture.id))
    return approvalPage(ctx, picture);
  QString size = sizeLetter == u"o" ? QStringLiteral("o") : sizeLetter == u"l" ? QStringLiteral("b") : QString();
  if (!demoPictureHasSize(picture, size))
    size.clear();
  QString others;
  for (const char *letter : {"m", "l", "o"})
    others += QStringLiteral("<a href=\"/photos/%1/%2/sizes/%3/\">%3</a> ")
                  .arg(picture.account, picture.id, QLatin1String(letter));
  return sizeShowPage(ctx, picture, size, others);
}

} // namespace pictavo
