#include "recognition/paginator.h"

#include "support/text.h"

#include <utility>

namespace pictavo {

namespace {

constexpr QStringView kPaginatorStart = u"<div class=\"Paginator\">";
constexpr QStringView kRenderedPaginatorStart = u"<DIV class=Paginator>";
constexpr qsizetype kPaginatorLength = 3000;

// The browser's rendering of the paginator turned into the source spelling, in this order.
constexpr std::pair<QStringView, QStringView> kSourceSpelling[] = {
    {u"<DIV class=Paginator>", u"<div class=\"Paginator\">"},
    {u" class=Prev ", u" class=\"Prev\" "},
    {u" class=Next ", u" class=\"Next\" "},
    {u"<SPAN class=this-page>", u"<span class=\"this-page\">"},
    {u"</DIV>", u"</div>"},
    {u"<DIV class=Results>", u"<div class=\"Results\">"},
    {u"</A>", u"</a>"},
    {u"<A href", u"<a href"},
};
// Longer than any rendered spelling above, so a spelling cut by the window's end lies past the
// part that is kept.
constexpr qsizetype kSpellingSlack = 64;

constexpr QStringView kForms[] = {u"/page", u"?page=", u"&page=", u";page="};

// The 3000 characters of the page, in source spelling, from the paginator's start; empty when
// the page has none. Only a window is normalised, not the whole page: no spelling can end inside
// the paginator start and the replacements never shorten the text, so the window's first 3000
// characters are those of the normalised page.
std::optional<QString> paginatorText(QStringView html)
{
  const qsizetype source = html.indexOf(kPaginatorStart);
  const qsizetype rendered = html.indexOf(kRenderedPaginatorStart);
  qsizetype start = source;
  if (start < 0 || (rendered >= 0 && rendered < start))
    start = rendered;
  if (start < 0)
    return std::nullopt;
  QString text = html.mid(start, kPaginatorLength + kSpellingSlack).toString();
  for (const auto &[from, to] : kSourceSpelling)
    text = ReplaceAll(text, from, to);
  text.truncate(kPaginatorLength);
  return text;
}

// Digits only, read as a number; -1 when there is none or they overflow.
int readNumber(QStringView text)
{
  bool ok = false;
  const int n = DigitsOnly(text).toInt(&ok);
  return ok ? n : -1;
}

// The number in the text from the first ">" after the marker through the first "<" after it
// (looking no further than 1000 characters from the marker and 100 from the ">").
std::optional<int> numberAfter(QStringView p, qsizetype marker)
{
  const QStringView window = p.mid(marker, 1000);
  const qsizetype gt = window.indexOf(u'>');
  if (gt < 0)
    return std::nullopt;
  const QStringView rest = window.mid(gt, 100);
  const qsizetype lt = rest.indexOf(u'<');
  if (lt < 0)
    return std::nullopt;
  return readNumber(rest.left(lt + 1));
}

QString pageAddressAfterHref(QStringView text)
{
  return CopyBefore(u"\"", CopyAfter(u"href=\"", text)).toString();
}

// "/page" + n + "/", or the query form followed by n.
QString numbered(QStringView form, QStringView number)
{
  QString s = form.toString();
  s += number;
  if (form == u"/page")
    s += u'/';
  return s;
}

QString numbered(QStringView form, qint64 number)
{
  return numbered(form, QString::number(number));
}

// The reading steps after the paginator was found; false where a missing piece ends the read.
bool readSteps(QStringView p, const QString &addressBox, const QString &sitePrefix, const QString &browserUrl,
               PaginatorResult &r)
{
  PagingFields &f = r.fields;
  PaginatorControls &c = r.controls;

  f.pagePrevUrl.clear();
  if (const qsizetype prev = p.indexOf(u"class=\"Prev\""); prev >= 0) {
    const qsizetype close = p.indexOf(u"</a>", prev);
    if (close < 0)
      return false;
    f.pagePrevUrl = pageAddressAfterHref(p.left(close));
    if (f.pagePrevUrl.isEmpty())
      return false;
    c.prevEnabled = true;
  }

  f.pageNextUrl.clear();
  constexpr QStringView kNext = u"class=\"Next\"";
  if (const qsizetype next = p.indexOf(kNext); next >= 0) {
    QString url;
    if (addressBox.contains(u"/search")) {
      // Search pages write the class before the address.
      url = pageAddressAfterHref(CopyBefore(u"</a>", CopyAfter(kNext, p)));
    } else {
      // Elsewhere the address stands in the last link tag before the class.
      QStringView head = p.left(next + kNext.size());
      if (const qsizetype lastLink = head.lastIndexOf(u"<a "); lastLink >= 0)
        head = head.mid(lastLink + 3);
      url = pageAddressAfterHref(head);
    }
    if (url.isEmpty())
      return false;
    f.pageNextUrl = url;
    if (url == sitePrefix + QStringLiteral("/search/page2/"))
      f.pageNextUrl = CopyBefore(u"&page=", addressBox).toString() + QStringLiteral("&page=2");
    c.nextEnabled = true;
  }

  if (const qsizetype current = p.indexOf(u"<span class=\"this-page\">"); current >= 0) {
    const std::optional<int> number = numberAfter(p, current);
    if (!number)
      return false;
    f.currentPage = *number;
    c.currentPageText = QString::number(f.currentPage);
    if (c.prevEnabled)
      c.prevCaption = QStringLiteral("< ") + QString::number(qint64(f.currentPage) - 1);
    if (c.nextEnabled)
      c.nextCaption = QString::number(qint64(f.currentPage) + 1) + QStringLiteral(" >");
  }

  // The highest number among the link texts of the block; "Prev" and "Next" read as -1.
  f.maxPages = f.currentPage;
  if (const qsizetype blockEnd = p.indexOf(u"</div>"); blockEnd >= 0) {
    const QStringView block = p.left(blockEnd);
    for (qsizetype from = 0;;) {
      const qsizetype href = block.indexOf(u"href=", from);
      if (href < 0)
        break;
      const qsizetype gt = block.indexOf(u'>', href);
      if (gt < 0)
        return false;
      const qsizetype lt = block.indexOf(u'<', gt);
      if (lt < 0)
        return false;
      f.maxPages = qMax(f.maxPages, readNumber(block.mid(gt, lt - gt + 1)));
      from = gt;
    }
  }

  c.lastButtonCaption = QStringLiteral(">| ") + QString::number(f.maxPages);
  if (ContainsNoCase(u"/search", addressBox))
    f.maxPages = 100; // search results always offer this many pages

  // The address the first and last page addresses are made from.
  f.pageFirstUrl.clear();
  f.pageLastUrl.clear();
  QString base = c.nextEnabled ? f.pageNextUrl : f.pagePrevUrl;
  if (base.isEmpty())
    base = addressBox;
  if (!base.contains(u"/page"))
    base.clear();
  for (QStringView form : kForms) {
    if (!base.isEmpty())
      break;
    if (f.pageNextUrl.contains(form))
      base = f.pageNextUrl;
    else if (f.pagePrevUrl.contains(form))
      base = f.pagePrevUrl;
    else if (addressBox.contains(form))
      base = addressBox;
  }
  if (!base.isEmpty()) {
    // Textual on purpose: on page 3, "?page=34" holds "?page=3" and becomes "?page=14".
    QString first = base, last = base;
    for (QStringView form : kForms) {
      for (qint64 k = qint64(f.currentPage) - 1; k <= qint64(f.currentPage) + 1; ++k) {
        const QString pattern = numbered(form, k);
        first = ReplaceAll(first, pattern, numbered(form, 1));
        last = ReplaceAll(last, pattern, numbered(form, f.maxPages));
      }
    }
    f.pageFirstUrl = first;
    f.pageLastUrl = last;
  }

  c.firstEnabled = !f.pageFirstUrl.isEmpty() && f.currentPage != 1;
  c.lastEnabled = !f.pageFirstUrl.isEmpty() && f.currentPage != f.maxPages;
  c.lastPageItemCaption = QStringLiteral("Goto Last page (") + QString::number(f.maxPages) + u')';

  if (const qsizetype results = p.indexOf(u"class=\"Results\""); results >= 0) {
    const std::optional<int> number = numberAfter(p, results);
    if (!number)
      return false;
    c.totalImagesText = QStringLiteral("Total images: ") + QString::number(*number);
    f.totalPicturesInAllPages = *number;
  }

  const int items = qMin(f.maxPages, kMaxGotoPageItems);
  for (int n = 1; n <= items; ++n)
    c.gotoPageItems << (n == f.currentPage ? QStringLiteral("> ") + QString::number(n) + QStringLiteral(" <")
                                           : QString::number(n));

  c.savePagesBeforeCaption = QStringLiteral("Save pages 1 to ") + QString::number(f.currentPage);
  c.savePagesAfterCaption = QStringLiteral("Save pages ") + QString::number(f.currentPage) +
                            QStringLiteral(" to ") + QString::number(f.maxPages);

  BuildPageUrlTemplate(f, f.maxPages, browserUrl, r.log);
  if (!f.pageUrlTemplate.isEmpty()) {
    c.gotoPageMenuAttached = true;
    c.gotoPageEnabled = true;
    c.submitPageVisible = false;
  }
  return true;
}

} // namespace

PaginatorResult ReadPaginator(QStringView html, const QString &addressBoxText, const QString &sitePrefix,
                              const PagingFields &previous, const QString &browserUrl)
{
  PaginatorResult result;
  result.fields = previous;
  const std::optional<QString> p = paginatorText(html);
  if (!p)
    return result;
  result.found = true;
  result.complete = readSteps(*p, addressBoxText, sitePrefix, browserUrl, result);
  return result;
}

void BuildPageUrlTemplate(PagingFields &fields, int number, const QString &browserUrl, QStringList &log)
{
  fields.pageLastUrl = ReplaceAll(fields.pageLastUrl, u"&amp;", u"&");
  fields.pageNextUrl = ReplaceAll(fields.pageNextUrl, u"&amp;", u"&");
  QString t = fields.pageLastUrl;
  if (!t.contains(u"page"))
    t = fields.pageNextUrl;

  bool known = false;
  for (QStringView form : kForms) {
    if (t.contains(form)) {
      t = ReplaceAll(t, numbered(form, number), numbered(form, kPageNoPlaceholder));
      known = true;
      break;
    }
  }
  if (!known) {
    log << QStringLiteral("unknown page type: ") + t + QStringLiteral("url: ") + browserUrl;
    t.clear();
  }
  t = ReplaceAll(t, u";page=2", u";page=[PAGE_NO]");
  t = ReplaceAll(t, u"&amp;", u"&");
  fields.pageUrlTemplate = t;
}

} // namespace pictavo
