// Listing pages in each thumbnail layout, with their paginators.

#include "demo_pages.h"
#include "demo_pictures.h"

#include <QLocale>

#include <functional>

namespace pictavo {
namespace {

// One page of a listing: page is the clamped page number, pages is at least 1, and total is the
// whole list's length.
struct Paging {
  int page = 1;
  int pages = 1;
  int total = 0;
  QList<int> items;  // the pictures of this page; empty past the end
};

// Pages below 1 become 1, and an empty list still has one page. With 64 pictures and 18 per page,
// pages = (64 + 17) / 18 = 4; page 4 holds items 54..63 (10 of them), and page 5 is past the end
// with no items.
Paging pageOf(const QList<int> &all, int perPage, int page)
{
  Paging p;
  p.page = qMax(1, page);
  p.total = int(all.size());
  p.pages = qMax(1, (p.total + perPage - 1) / perPage);
  if (p.page <= p.pages)
    p.items = all.mid((p.page - 1) * perPage, perPage);
  return p;
}

// href: the escaped address of page n. classFirst writes class before href on Prev and Next,
// so that a browser's serialisation reads " class=Prev " with blanks on both sides.
QString paginator(const Paging &p, const std::function<QString(int)> &href, bool resultCount,
                  const QString &countWord, bool classFirst)
{
  // Past the end there is no paginator at all, matching the empty page.
  if (p.page > p.pages)
    return {};
  auto link = [&](const QString &cls, int n, const QString &text) {
    if (classFirst)
      return QStringLiteral("<a class=\"%1\" href=\"%2\">%3</a>").arg(cls, href(n), text);
    return QStringLiteral("<a href=\"%1\" class=\"%2\">%3</a>").arg(href(n), cls, text);
  };
  QString out = QStringLiteral("<div class=\"Paginator\">\n");
  if (p.page > 1)
    out += link(QStringLiteral("Prev"), p.page - 1, QStringLiteral("&lt; Prev")) + u'\n';
  else
    out += u"<span class=\"AtStart\">&lt; Prev</span>\n";
  // Shows the first and last page and those within 2 of the current one, with one "..." per run of
  // hidden numbers: 10 pages at page 5 give 1 ... 3 4 5 6 7 ... 10.
  bool gap = false;
  for (int n = 1; n <= p.pages; ++n) {
    const bool shown = n == 1 || n == p.pages || qAbs(n - p.page) <= 2;
    if (!shown) {
      if (!gap)
        out += u"<span class=\"break\">...</span>\n";
      gap = true;
      continue;
    }
    gap = false;
    // The current page is a span, not a link.
    if (n == p.page)
      out += QStringLiteral("<span class=\"this-page\">%1</span>\n").arg(n);
    else
      out += QStringLiteral("<a href=\"%1\">%2</a>\n").arg(href(n)).arg(n);
  }
  if (p.page < p.pages)
    out += link(QStringLiteral("Next"), p.page + 1, QStringLiteral("Next &gt;")) + u'\n';
  else
    out += u"<span class=\"AtEnd\">Next &gt;</span>\n";
  out += u"</div>\n";
  // The total uses English digit grouping, e.g. "(1,234 photos)".
  if (resultCount)
    out += QStringLiteral("<div class=\"Results\">(%1 %2)</div>\n")
               .arg(QLocale(QLocale::English).toString(p.total), countWord);
  return out;
}

// Width and height come from demoPictureDimensions for this size; omitAlt drops only the alt
// attribute, which otherwise carries the escaped title.
QString thumbAttrs(const DemoPageContext &ctx, const DemoPicture &pic, const QString &size)
{
  const QSize s = demoPictureDimensions(pic, size);
  if (ctx.omitAlt)
    return QStringLiteral("src=\"%1\" width=\"%2\" height=\"%3\"").arg(ctx.pictureUrl(pic, size)).arg(s.width()).arg(s.height());
  return QStringLiteral("src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\"")
      .arg(ctx.pictureUrl(pic, size)).arg(s.width()).arg(s.height()).arg(demoHtmlEscape(pic.title));
}

// Index into the process catalogue's picture list.
const DemoPicture &pic(int idx) { return demoCatalogue().pictures[idx]; }

// E.g. "/photos/harbourlight/4101064832/", followed by a context suffix such as "in/set-<id>/".
QString picturePagePath(const DemoPicture &p, const QString &suffix = QString())
{
  return QStringLiteral("/photos/%1/%2/").arg(p.account, p.id) + suffix;
}

} // namespace

// Medium-sized "m" thumbnails, 18 per page; page 1 is the bare photostream address and later pages
// are /pageN/.
DemoReply demoPhotostreamPage(const DemoPageContext &ctx, const DemoAccount &account, int page)
{
  const Paging p = pageOf(account.pictures, kDemoPhotostreamPerPage, page);
  QString b = QStringLiteral("<h1>%1's photostream</h1>\n<div id=\"photostream\">\n")
                  .arg(demoHtmlEscape(account.displayName));
  for (int idx : p.items) {
    const DemoPicture &x = pic(idx);
    b += QStringLiteral("<span class=\"photo_container pc_m\"><a href=\"%1\" title=\"%2\" class=\"image_link\">"
                        "<img %3 class=\"pc_img\"></a></span>\n")
             .arg(picturePagePath(x), demoHtmlEscape(x.title), thumbAttrs(ctx, x, QStringLiteral("m")));
  }
  b += u"</div>\n<div class=\"Pages\">\n";
  b += paginator(p, [&](int n) {
    return n == 1 ? QStringLiteral("/photos/") + account.name + u'/' : QStringLiteral("/photos/%1/page%2/").arg(account.name).arg(n);
  }, false, {}, false);
  b += u"</div>\n";
  return DemoReply::html(demoPageFrame(ctx, account.displayName + QStringLiteral("'s photostream"), {}, b));
}

// Expects the set's account to be in the catalogue, as it is for every set build() makes.
DemoReply demoSetPage(const DemoPageContext &ctx, const DemoSet &set, int page)
{
  const DemoCatalogue &c = demoCatalogue();
  const DemoAccount *account = c.account(set.account);
  const Paging p = pageOf(set.pictures, kDemoSetPerPage, page);
  QString b = QStringLiteral("<h1>%1</h1>\n<div id=\"setThumbs\" class=\"vsThumbs\">\n"
                             "<a href=\"/photos/%2/\" class=\"back\">Back to %3's photostream</a>\n")
                  .arg(demoHtmlEscape(set.title), account->name, demoHtmlEscape(account->displayName));
  // Size t thumbnails link to the picture page in the set's context and carry the picture id in
  // their own id attribute.
  for (int idx : p.items) {
    const DemoPicture &x = pic(idx);
    b += QStringLiteral("<a href=\"%1\" title=\"%2\" class=\"image_link\" id=\"set_thumb_%3\">"
                        "<img %4 class=\"pc_img\"></a>\n")
             .arg(picturePagePath(x, QStringLiteral("in/set-") + set.id + u'/'), demoHtmlEscape(x.title), x.id,
                  thumbAttrs(ctx, x, QStringLiteral("t")));
  }
  // A link that leaves the set, inside the thumbnail block.
  for (const DemoSet &other : c.sets) {
    if (other.account == set.account && other.id != set.id)
      b += QStringLiteral("<a href=\"/photos/%1/sets/%2/\" class=\"other_set\">Next set: %3</a>\n")
               .arg(account->name, other.id, demoHtmlEscape(other.title));
  }
  b += u"<div id=\"vsPagination\">\n";
  // Page 1 is the bare set address and later pages add ?page=N; the result count reads "(N
  // photos)".
  b += paginator(p, [&](int n) {
    const QString base = QStringLiteral("/photos/%1/sets/%2/").arg(account->name, set.id);
    return n == 1 ? base : base + QStringLiteral("?page=") + QString::number(n);
  }, true, QStringLiteral("photos"), false);
  b += u"</div>\n</div>\n";
  return DemoReply::html(demoPageFrame(ctx, set.title, {}, b));
}

DemoReply demoFavoritesPage(const DemoPageContext &ctx, const DemoAccount &account, int page)
{
  // Entries link to the plain picture page, without a context suffix.
  const Paging p = pageOf(account.favorites, kDemoFavoritesPerPage, page);
  QString b = QStringLiteral("<h1>%1's favorites</h1>\n").arg(demoHtmlEscape(account.displayName));
  // One photo container around the whole list; the entries are pool-style paragraphs.
  b += u"<span class=\"photo_container pc_ju\">\n";
  for (int idx : p.items) {
    const DemoPicture &x = pic(idx);
    b += QStringLiteral("<p id=\"pool_%1\" class=\"Fave\"><a href=\"%2\"><img %3></a></p>\n")
             .arg(x.id, picturePagePath(x), thumbAttrs(ctx, x, QStringLiteral("t")));
  }
  b += u"</span>\n";
  b += paginator(p, [&](int n) {
    const QString base = QStringLiteral("/photos/") + account.name + QStringLiteral("/favorites/");
    return n == 1 ? base : base + QStringLiteral("?page=") + QString::number(n);
  }, false, {}, false);
  return DemoReply::html(demoPageFrame(ctx, account.displayName + QStringLiteral("'s favorites"), {}, b));
}

DemoReply demoTagPage(const DemoPageContext &ctx, const DemoAccount &account, const QString &tag, int page)
{
  // Private pictures with the tag are listed too, since picturesWithTag does not filter them.
  const Paging p = pageOf(demoCatalogue().picturesWithTag(account.name, tag), kDemoTagPerPage, page);
  QString b = QStringLiteral("<h1>%1's photos tagged %2</h1>\n<div class=\"TagList\">\n")
                  .arg(demoHtmlEscape(account.displayName), demoHtmlEscape(tag));
  for (int idx : p.items) {
    const DemoPicture &x = pic(idx);
    b += QStringLiteral("<p class=\"Photo\"><a href=\"%1\"><img %2></a></p>\n<p class=\"Desc\">%3</p>\n")
             .arg(picturePagePath(x, QStringLiteral("in/photostream/")), thumbAttrs(ctx, x, QStringLiteral("m")),
                  demoHtmlEscape(x.tags.join(u", ")));
  }
  b += u"</div>\n";
  // Every page, page 1 included, gets an explicit view=para;page=N query, with a semicolon between
  // the parameters.
  b += paginator(p, [&](int n) {
    return QStringLiteral("/photos/%1/tags/%2/?view=para;page=%3").arg(account.name, tag).arg(n);
  }, false, {}, false);
  return DemoReply::html(demoPageFrame(ctx, account.displayName + QStringLiteral(": ") + tag, {}, b));
}

DemoReply demoPoolPage(const DemoPageContext &ctx, const DemoGroup &group, int page)
{
  // Size t thumbnails, 24 per page, each followed by a link to its owner's photostream.
  const Paging p = pageOf(group.pictures, kDemoPoolPerPage, page);
  QString b = QStringLiteral("<h1>%1 pool</h1>\n").arg(demoHtmlEscape(group.name));
  // Only a group with extraPoolAttribute gets the id after the class.
  b += group.extraPoolAttribute ? QStringLiteral("<div class=\"HoldPhotos\" id=\"poolPhotos\">\n")
                                : QStringLiteral("<div class=\"HoldPhotos\">\n");
  const DemoCatalogue &c = demoCatalogue();
  for (int idx : p.items) {
    const DemoPicture &x = pic(idx);
    b += QStringLiteral("<p id=\"pool_%1\" class=\"PoolList\"><a href=\"%2\" title=\"%3\"><img %4></a><br>"
                        "<a href=\"/photos/%5/\" class=\"owner\">%6</a></p>\n")
             .arg(x.id, picturePagePath(x, QStringLiteral("in/pool-") + group.slug + u'/'), demoHtmlEscape(x.title),
                  thumbAttrs(ctx, x, QStringLiteral("t")), x.account,
                  demoHtmlEscape(c.account(x.account)->displayName));
  }
  b += u"</div>\n";
  // The query already uses &amp; because paginator expects escaped addresses; page 1 also carries
  // page=1.
  b += paginator(p, [&](int n) {
    return QStringLiteral("/groups/%1/pool/?view=md&amp;page=%2").arg(group.slug).arg(n);
  }, true, QStringLiteral("photos"), false);
  return DemoReply::html(demoPageFrame(ctx, group.name + QStringLiteral(" pool"), {}, b));
}

} // namespace pictavo
