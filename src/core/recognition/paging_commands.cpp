#include "recognition/paging_commands.h"

#include "support/text.h"

namespace pictavo {

namespace {

QString withSitePrefix(const QString &address, QStringView sitePrefix)
{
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
  const int page = digits.toInt(&ok);
  if (!ok)
    return std::nullopt;
  return withSitePrefix(ReplaceAll(pageUrlTemplate, kPageNoPlaceholder, QString::number(page)), sitePrefix);
}

} // namespace pictavo
