/*
 * Turns the stored paging fields into addresses to open. The paging buttons pick one stored
 * address and write it back cleaned, the Goto item fills the page template with the caption's
 * number, and the save commands rebuild the template on a copy and expand it over a page range.
 * All of them put the site prefix in front of an address that lacks "http".
 */
#include "recognition/paging_commands.h"

#include "recognition/paginator.h"
#include "support/text.h"

namespace pictavo {

namespace {

QString withSitePrefix(const QString &address, QStringView sitePrefix)
{
  // The test is textual: an address holding "http" anywhere is kept as it is, and any other is
  // taken as a path on the site.
  return address.contains(u"http") ? address : sitePrefix.toString() + address;
}

} // namespace

QString PagingCommandAddress(PagingCommand command, PagingFields &fields, QStringView sitePrefix)
{
  QString *field = nullptr;
  switch (command) {
  case PagingCommand::Prev:
    field = &fields.pagePrevUrl;
    break;
  case PagingCommand::Next:
    field = &fields.pageNextUrl;
    break;
  case PagingCommand::Last:
    field = &fields.pageLastUrl;
    break;
  case PagingCommand::First:
    field = &fields.pageFirstUrl;
    break;
  }
  // The stored field itself is rewritten, so the next call starts from the cleaned, prefixed
  // address.
  if (command != PagingCommand::First)
    *field = ReplaceAll(*field, u"&amp;", u"&");
  *field = withSitePrefix(*field, sitePrefix);
  return *field;
}

std::optional<QString> GotoPageAddress(QStringView caption, const QString &pageUrlTemplate,
                                       QStringView sitePrefix)
{
  QString digits;
  for (QChar ch : caption) {
    if (ch >= u'0' && ch <= u'9')
      digits += ch;
  }
  // Without a digit there is no page to go to (the "-1" of DigitsOnly names none).
  bool ok = false;
  // A caption "> 7 <" gives digits "7" and page 7; toInt fails on no digits or more than an int
  // holds, and nothing opens.
  const int page = digits.toInt(&ok);
  if (!ok)
    return std::nullopt;
  return withSitePrefix(ReplaceAll(pageUrlTemplate, kPageNoPlaceholder, QString::number(page)), sitePrefix);
}

QStringList SavePagesAddresses(const PagingFields &fields, int from, int to, const QString &sitePrefix,
                               const QString &browserUrl, QStringList *log)
{
  PagingFields copy = fields;
  QStringList buildLog;
  // A copy keeps the caller's addresses and template as they are; maxPages is the number replaced,
  // as it stands in pageLastUrl.
  BuildPageUrlTemplate(copy, copy.maxPages, browserUrl, buildLog);
  if (log)
    log->append(buildLog);
  const QString &t = copy.pageUrlTemplate;
  if (t.isEmpty())
    return {};
  QStringList addresses;
  const QString placeholder = QString::fromUtf16(kPageNoPlaceholder);
  // 64-bit count: to may be INT_MAX without the loop overflowing.
  for (qint64 n = qMax(from, 1); n <= to && addresses.size() < kMaxGotoPageItems; ++n)
    addresses.append(withSitePrefix(QString(t).replace(placeholder, QString::number(n)), sitePrefix));
  return addresses;
}

} // namespace pictavo
