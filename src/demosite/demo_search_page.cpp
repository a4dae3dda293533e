// Search results, which only a browser sees: the result block is built by a script from data
// in the page, so the page source holds no thumbnail markup at all.

#include "demo_pages.h"
#include "demo_pictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

namespace pictavo {
namespace {

// The elements are created with their attributes in this order, so that a serialisation in
// the old engine's style (upper-case tags, simple values unquoted, attributes in order) reads
//   <DIV id=ResultsThumbsDiv class=ResultsThumbs>
//   <DIV style="DISPLAY: block" class=ResultsThumbsChild><A href="..."><IMG src="..." alt="..."></A></DIV>
// and the pointer's hover adds a second class name, which the reader must skip.
const char16_t kBuilder[] = uR"JS(
function demoBuildResults() {
  var block = document.createElement('div');
  block.setAttribute('id', 'ResultsThumbsDiv');
  block.setAttribute('class', 'ResultsThumbs');
  for (var i = 0; i < demoResults.length; i++) {
    var r = demoResults[i];
    var child = document.createElement('div');
    child.setAttribute('style', 'display: block');
    child.setAttribute('class', 'ResultsThumbsChild');
    child.onmouseover = function () { this.setAttribute('class', 'ResultsThumbsChild ResultsThumbsChild_hover'); };
    child.onmouseout = function () { this.setAttribute('class', 'ResultsThumbsChild'); };
    var a = document.createElement('a');
    a.setAttribute('href', r.href);
    var img = document.createElement('img');
    img.setAttribute('src', r.src);
    img.setAttribute('alt', r.alt);
    img.setAttribute('width', String(r.width));
    img.setAttribute('height', String(r.height));
    a.appendChild(img);
    child.appendChild(a);
    block.appendChild(child);
  }
  document.getElementById('ResultsHolder').appendChild(block);
}
if (document.readyState === 'loading')
  document.addEventListener('DOMContentLoaded', demoBuildResults);
else
  demoBuildResults();
)JS";

} // namespace

DemoReply demoSearchPage(const DemoPageContext &ctx, const QString &query, int page)
{
  const DemoCatalogue &c = demoCatalogue();
  const QList<int> all = c.search(query);
  const int pages = qMax(1, int((all.size() + kDemoSearchPerPage - 1) / kDemoSearchPerPage));
  page = qMax(1, page);
  const QList<int> items = page <= pages ? all.mid((page - 1) * kDemoSearchPerPage, kDemoSearchPerPage) : QList<int>{};

  QJsonArray data;
  for (int idx : items) {
    const DemoPicture &p = c.pictures[idx];
    const QSize s = demoPictureDimensions(p, QStringLiteral("t"));
    data.append(QJsonObject{{QStringLiteral("href"), QStringLiteral("/photos/%1/%2/").arg(p.account, p.id)},
                            {QStringLiteral("src"), ctx.pictureUrl(p, QStringLiteral("t"))},
                            {QStringLiteral("alt"), p.title},
                            {QStringLiteral("width"), s.width()},
                            {QStringLiteral("height"), s.height()}});
  }
  // "<" never reaches the script text raw, so no title can end the script element.
  QString json = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
  json.replace(u'<', QStringLiteral("\\u003c"));

  const QString q = QString::fromLatin1(QUrl::toPercentEncoding(query));
  auto href = [&](int n) { return QStringLiteral("/search/?q=%1&amp;w=all&amp;page=%2").arg(q).arg(n); };

  QString b = QStringLiteral("<h1>Search results for %1</h1>\n<div id=\"ResultsHolder\"></div>\n")
                  .arg(demoHtmlEscape(query));
  if (page <= pages && !all.isEmpty()) {
    // Written class-first for the same reason as the result block.
    b += u"<div class=\"Paginator\">\n";
    if (page > 1)
      b += QStringLiteral("<a class=\"Prev\" href=\"%1\">&lt; Prev</a>\n").arg(href(page - 1));
    for (int n = 1; n <= pages; ++n) {
      if (n == page)
        b += QStringLiteral("<span class=\"this-page\">%1</span>\n").arg(n);
      else
        b += QStringLiteral("<a href=\"%1\">%2</a>\n").arg(href(n)).arg(n);
    }
    if (page < pages)
      b += QStringLiteral("<a class=\"Next\" href=\"%1\">Next &gt;</a>\n").arg(href(page + 1));
    b += u"</div>\n";
    b += QStringLiteral("<div class=\"Results\">(%1 results)</div>\n")
             .arg(QLocale(QLocale::English).toString(all.size()));
  }
  b += QStringLiteral("<script type=\"text/javascript\">\nvar demoResults = ") + json + QStringLiteral(";\n")
       + QString::fromUtf16(kBuilder) + QStringLiteral("</script>\n");
  return DemoReply::html(demoPageFrame(ctx, QStringLiteral("Search: ") + query, {}, b));
}

} // namespace pictavo
