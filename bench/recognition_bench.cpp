// Page recognition speed on generated pages. Pages are ASCII, so one HTML byte is one UTF-16
// character; bytes/s below count the page's bytes as fetched (UTF-8), i.e. its characters.

#include "recognition/listing_layout.h"
#include "recognition/page_recognition.h"
#include "recognition/paginator.h"
#include "recognition/thumbnail_parsers.h"
#include "support/text_search.h"

#include <QString>
#include <benchmark/benchmark.h>

using namespace pictavo;

namespace {

const QString kSite = QStringLiteral("http://www.photos.localhost");
const QString kAddress = kSite + QStringLiteral("/photos/harbourlight/page3/");

QString filler(qsizetype length)
{
  static const QString sentence =
      QStringLiteral("<p class=\"desc\">Taken from the north quay just before the tide turned; the "
                     "fishing boats were coming in and the gulls followed them.</p>\n");
  QString out;
  while (out.size() < length)
    out += sentence;
  out.truncate(length);
  return out;
}

// A photostream page of `thumbnails` photo containers with a paginator, padded with markup to
// exactly `bytes` characters. withAlt false drops every alt text, the worst case of the container
// reader (each value is searched to the page's end).
QString listingPage(qsizetype bytes, int thumbnails, bool withAlt = true)
{
  QString head = QStringLiteral(
      "<html><head><title>harbourlight's photostream</title></head><body>\n<div id=\"Main\">\n");
  QString paginator =
      QStringLiteral("</div>\n<div class=\"Paginator\">\n"
                     "<a href=\"/photos/harbourlight/page2/\" class=\"Prev\">&lt; Prev</a>\n");
  for (int n = 1; n <= 12; ++n) {
    paginator += n == 3 ? QStringLiteral("<span class=\"this-page\">3</span>\n")
                        : QStringLiteral("<a href=\"/photos/harbourlight/page%1/\">%1</a>\n").arg(n);
  }
  paginator += QStringLiteral("<a href=\"/photos/harbourlight/page4/\" class=\"Next\">Next &gt;</a>\n</div>\n"
                              "<div class=\"Results\">(6,000 photos)</div>\n");
  const QString tail = QStringLiteral("</body></html>\n");

  QStringList items;
  qsizetype itemsLength = 0;
  for (int i = 0; i < thumbnails; ++i) {
    const int id = 5000000 + i;
    QString item = QStringLiteral("<span class=\"photo_container pc_m\"><a href=\"/photos/harbourlight/%1/\" "
                                  "title=\"Picture %1\"><img src=\"http://farm4.static.photos.localhost/404/"
                                  "%1_aa11bb22_m.jpg\" width=\"240\" height=\"180\" ")
                       .arg(id);
    if (withAlt)
      item += QStringLiteral("alt=\"Picture %1 of the harbour\" ").arg(id);
    item += QStringLiteral("class=\"pc_img\" /></a></span>\n");
    itemsLength += item.size();
    items << item;
  }
  const qsizetype fixed = head.size() + paginator.size() + tail.size() + itemsLength;
  const qsizetype perItem = qMax<qsizetype>(0, (bytes - fixed) / qMax(thumbnails, 1));
  QString page = head;
  page.reserve(bytes);
  for (const QString &item : items)
    page += item + filler(perItem);
  page += paginator;
  page += filler(qMax<qsizetype>(0, bytes - page.size() - tail.size()));
  page += tail;
  return page;
}

QString picturePage(qsizetype bytes)
{
  QString page =
      QStringLiteral("<html><head><title>Harbour at dusk</title>\n<script type=\"text/javascript\">\n"
                     "global_name = 'seagull_sam',\npage_photo_id = '4711';\n"
                     "page_p.secret = 'f3e2d1c0';\npage_p.title = 'Harbour at dusk';\n</script></head>\n"
                     "<body><div id=\"Main\">\n<img src=\"http://farm4.static.photos.localhost/404/"
                     "4711_f3e2d1c0.jpg\" width=\"500\" height=\"375\" alt=\"Harbour at dusk\">\n"
                     "<a href=\"/photos/harbourlight/4711/sizes/o/\" id=\"photo_gne_button_zoom\">All "
                     "sizes</a>\n");
  const QString tail = QStringLiteral("</div></body></html>\n");
  page += filler(bytes - page.size() - tail.size());
  page += tail;
  return page;
}

// What the window does with a listing: layout, paginator, thumbnail lines.
void BM_ListingRecognition(benchmark::State &state)
{
  const QString page = listingPage(state.range(0), int(state.range(1)));
  for (auto _ : state) {
    const ListingRecognition listing = RecogniseListingPage(page, NoticeSink());
    const PaginatorResult paging = ReadPaginator(page, kAddress, kSite, PagingFields(), kAddress);
    benchmark::DoNotOptimize(listing.thumbLines->size());
    benchmark::DoNotOptimize(paging.fields.maxPages);
    if (listing.thumbLines->size() != state.range(1) || paging.fields.maxPages != 12)
      state.SkipWithError("the generated page was not read as expected");
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_ListingRecognition)->Args({1 << 20, 500})->Args({2 << 20, 1000})->Unit(benchmark::kMillisecond);

// Mode 1 in full on a listing: the picture reading (which finds nothing) runs first.
void BM_ListingPageFullDispatch(benchmark::State &state)
{
  const QString page = listingPage(state.range(0), int(state.range(1)));
  for (auto _ : state) {
    RecognitionContext context;
    const TImageData picture = RecognisePicturePage(page, kAddress, context);
    const ListingRecognition listing = RecogniseListingPage(page, NoticeSink());
    const PaginatorResult paging = ReadPaginator(page, kAddress, kSite, PagingFields(), kAddress);
    benchmark::DoNotOptimize(picture.ImagesStr.size());
    benchmark::DoNotOptimize(listing.thumbLines->size());
    benchmark::DoNotOptimize(paging.fields.maxPages);
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_ListingPageFullDispatch)
    ->Args({1 << 20, 500})
    ->Args({2 << 20, 1000})
    ->Unit(benchmark::kMillisecond);

// Every container lacks its alt text: each lookup would run to the page's end without the
// scanner's memory of earlier searches.
void BM_ContainersWithoutAlt(benchmark::State &state)
{
  const QString page = listingPage(state.range(0), int(state.range(1)), false);
  for (auto _ : state) {
    const ThumbLines lines = ParseContainerThumbs(page, NoticeSink());
    benchmark::DoNotOptimize(lines->size());
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_ContainersWithoutAlt)
    ->Args({1 << 20, 500})
    ->Args({2 << 20, 1000})
    ->Unit(benchmark::kMillisecond);

// The support library's deleting count, which layout detection no longer needs: checked for
// linear growth (bytes/s the same at 1 and 2 MB).
void BM_CountOccurrences(benchmark::State &state)
{
  const QString page = listingPage(state.range(0), int(state.range(1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(CountOccurrences(u"photo_container pc_", page));
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_CountOccurrences)->Args({1 << 20, 500})->Args({2 << 20, 1000})->Unit(benchmark::kMillisecond);

void BM_PicturePage(benchmark::State &state)
{
  const QString page = picturePage(state.range(0));
  for (auto _ : state) {
    RecognitionContext context;
    const TImageData picture = RecognisePicturePage(page, kAddress, context);
    const int layout = DetectListingLayout(page);
    benchmark::DoNotOptimize(layout);
    if (picture.ImageIdX != u"4711_f3e2d1c0")
      state.SkipWithError("the generated page was not read as expected");
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_PicturePage)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
