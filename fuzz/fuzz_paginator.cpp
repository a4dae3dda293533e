// The paginator under a listing: ReadPaginator on the whole input as a page, then what the paging
// buttons, the "Goto page" menu and the save-pages commands make of the fields it read. The first
// three lines of the input also go straight to BuildPageUrlTemplate as the last page's address, the
// next page's address and the page number, so the template rules are reached without a paginator
// block around them.

#include "fuzz_support.h"

#include "recognition/paginator.h"
#include "recognition/paging_commands.h"

#include <algorithm>

using namespace pictavo;

namespace {

const QString kSite = QStringLiteral("http://www.photos.localhost");
const QString kBrowserUrl = kSite + QStringLiteral("/photos/someone/");

// Enough pages to expand every kind of template, few enough that one input stays fast.
constexpr int kPagesExpanded = 50;

void useFields(const PagingFields &read)
{
  for (PagingCommand command :
       {PagingCommand::Prev, PagingCommand::Next, PagingCommand::First, PagingCommand::Last}) {
    PagingFields fields = read;
    PagingCommandAddress(command, fields, kSite);
  }
  const int from = std::max(1, read.currentPage);
  const int to = int(std::min<qint64>(read.maxPages, qint64(from) + kPagesExpanded));
  QStringList log;
  const QStringList addresses = SavePagesAddresses(read, from, to, kSite, kBrowserUrl, &log);
  FUZZ_CHECK(addresses.size() <= std::max(0, to - from + 1),
             QStringLiteral("%1 addresses for pages %2 to %3").arg(addresses.size()).arg(from).arg(to));
  for (const QString &address : addresses)
    FUZZ_CHECK(address.contains(u"http"), address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QString text = fuzz::TextOf(bytes, size);

  const PaginatorResult result = ReadPaginator(text, kBrowserUrl, kSite, PagingFields{}, kBrowserUrl);
  FUZZ_CHECK(result.controls.gotoPageItems.size() <= kMaxGotoPageItems,
             QString::number(result.controls.gotoPageItems.size()));
  if (result.found) {
    const int items = int(result.controls.gotoPageItems.size());
    for (int i = 0; i < items; i += std::max(1, items / 20))
      GotoPageAddress(result.controls.gotoPageItems[i], result.fields.pageUrlTemplate, kSite);
    useFields(result.fields);
  }

  const QStringList lines = text.split(u'\n');
  PagingFields fields;
  fields.pageLastUrl = lines.value(0);
  fields.pageNextUrl = lines.value(1);
  bool ok = false;
  const int number = lines.value(2).trimmed().toInt(&ok);
  fields.maxPages = ok ? number : 3;
  fields.currentPage = 1;
  QStringList log;
  BuildPageUrlTemplate(fields, fields.maxPages, kBrowserUrl, log);
  FUZZ_CHECK(fields.pageUrlTemplate.isEmpty() != log.isEmpty(), fields.pageUrlTemplate);
  useFields(fields);
  return 0;
}
