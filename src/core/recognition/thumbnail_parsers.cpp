/*
 * Turns the HTML of a listing page into lines "page|thumbnail|title", with one reader per layout
 * code, chosen in ParseThumbnails. Most readers hand over std::nullopt when their start marker is
 * absent. Paragraph readers cut chunks that end at "</p>", and set pages are cut at every "</a>".
 * The search reader uses ForwardFinders whose search positions rise from one thumbnail to the
 * next. Only the search reader may copy the page.
 */
#include "recognition/thumbnail_parsers.h"

#include "recognition/listing_layout.h"
#include "recognition/quoted_value.h"
#include "recognition/scan_helpers.h"

namespace pictavo {

namespace {

constexpr QStringView kPhotoParagraph = u"<p class=\"Photo\"";
constexpr QStringView kPoolBlock = u"<div class=\"HoldPhotos\">";
constexpr QStringView kPoolParagraph = u"<p id=\"pool_";
constexpr QStringView kPhotoContainer = u"<span class=\"photo_container pc_";
constexpr QStringView kLinkMarker = u"<a href=";
constexpr QStringView kPictureMarker = u"<img src=";
constexpr QStringView kAltMarker = u"alt=\"";

QString joinLine(const QString &page, const QString &thumb, const QString &title)
{
  return page + u'|' + thumb + u'|' + title;
}

// Chunks from each chunk start to the next "</p>"; the loop ends when no start or no end is left.
QStringList paragraphLines(QStringView text, QStringView chunkStart, const NoticeSink &notices)
{
  QStringList lines;
  qsizetype from = 0;
  for (;;) {
    const qsizetype start = text.indexOf(chunkStart, from);
    if (start < 0)
      break;
    // The end is searched from the chunk's own start. A start with no "</p>" after it ends the
    // loop and keeps the lines found so far.
    const qsizetype end = text.indexOf(u"</p>", start);
    if (end < 0)
      break;
    const QStringView chunk = text.mid(start, end - start);
    const QString link = QuotedValueAfter(kLinkMarker, chunk, notices);
    const QString picture = QuotedValueAfter(kPictureMarker, chunk, notices);
    const QString title = QuotedValueAfter(kAltMarker, chunk, notices);
    lines << joinLine(link, picture, title);
    // The next start is searched from this "</p>", so paragraphs never overlap and each is read
    // once.
    from = end;
  }
  return lines;
}

// One attribute of a set link line: from the marker (the line's start when absent), at most
// 1000 characters, every marker removed, up to the first double quote followed by a blank.
QString setLinkValue(QStringView line, QStringView marker)
{
  const qsizetype at = line.indexOf(marker);
  QString window = line.mid(at < 0 ? 0 : at, 1000).toString();
  for (QChar &c : window) {
    // Line breaks become blanks, so a closing quote followed by a break still ends the value.
    if (c == u'\r' || c == u'\n')
      c = u' ';
  }
  // Example: with the marker href=" the window href="a.html" title="t" becomes a.html" title="t",
  // which is cut at the first quote followed by a blank, giving a.html. Without such a quote the
  // value is empty.
  window = scan::strip(std::move(window), marker);
  const qsizetype end = window.indexOf(u"\" ");
  return end < 0 ? QString() : window.left(end);
}

} // namespace

ThumbLines ParseSetThumbs(QStringView html, const NoticeSink &notices)
{
  const qsizetype blockStart = html.indexOf(u"<div id=\"setThumbs\"");
  // The end marker is searched from the page's start, not after blockStart. When it comes first
  // the area is empty, and the link check below refuses it.
  const qsizetype blockEnd = html.indexOf(u"<div id=\"vsPagination\">");
  if (blockStart < 0 || blockEnd < 0)
    return std::nullopt;
  const QStringView area =
      blockEnd > blockStart ? html.mid(blockStart, blockEnd - blockStart) : QStringView();
  const qsizetype firstLink = area.indexOf(u"<a");
  const qsizetype lastClose = area.lastIndexOf(u"</a>");
  // Both markers are present but no link lies between them. A notice is sent when notices tests
  // true, and nothing is handed over.
  if (firstLink < 0 || lastClose < 0) {
    if (notices)
      notices({NoticeKind::MessageBox, QStringLiteral("p101: parsing failed")});
    return std::nullopt;
  }
  const qsizetype linksEnd = lastClose + 4;
  const QStringView links = linksEnd > firstLink ? area.mid(firstLink, linksEnd - firstLink) : QStringView();

  // One line per link: each ends with its "</a>" (line breaks inside count as blanks).
  QStringList lines;
  qsizetype from = 0;
  while (from < links.size()) {
    const qsizetype close = links.indexOf(u"</a>", from);
    // Each line runs from just after the previous "</a>" through the next one, or to the end when
    // none is left. Text between links therefore starts the following line.
    const qsizetype end = close < 0 ? links.size() : close + 4;
    const QStringView line = links.mid(from, end - from);
    from = end;
    // Only lines holding an opening link and "in/set" count. A trailing remainder without a link
    // is dropped.
    if (!line.contains(u"<a") || !line.contains(u"in/set"))
      continue;
    const QString title = setLinkValue(line, u"title=\"");
    const QString page = setLinkValue(line, u"href=\"");
    const QString thumb = setLinkValue(line, u"src=\"");
    lines << joinLine(page, thumb, title);
  }
  return lines;
}

ThumbLines ParsePhotoParagraphs(QStringView html, const NoticeSink &notices)
{
  if (!html.contains(kPhotoParagraph))
    return std::nullopt;
  return paragraphLines(html, kPhotoParagraph, notices);
}

ThumbLines ParsePoolThumbs(QStringView html, const NoticeSink &notices)
{
  const qsizetype at = html.indexOf(kPoolBlock);
  if (at < 0)
    return std::nullopt;
  return paragraphLines(html.mid(at), kPoolParagraph, notices);
}

ThumbLines ParseSingleContainerThumbs(QStringView html, const NoticeSink &notices)
{
  const qsizetype at = html.indexOf(kPhotoContainer);
  if (at < 0)
    return std::nullopt;
  // This works like the pool reader, but the search starts at the first photo container.
  return paragraphLines(html.mid(at), kPoolParagraph, notices);
}

ThumbLines ParseContainerThumbs(QStringView html, const NoticeSink &notices)
{
  QStringList lines;
  QuotedValueScanner values(html, notices);
  qsizetype from = 0;
  // Each container is found once, because the next search starts one character after the current
  // one.
  for (qsizetype at = html.indexOf(kPhotoContainer); at >= 0; at = html.indexOf(kPhotoContainer, from)) {
    from = at + 1; // the rest starts just after the container's first character
    const QString link = values.valueAfter(kLinkMarker, from);
    const QString picture = values.valueAfter(kPictureMarker, from);
    const QString title = values.valueAfter(kAltMarker, from);
    lines << joinLine(link, picture, title);
  }
  return lines;
}

ThumbLines ParseSearchResultThumbs(QStringView html, const NoticeSink &notices)
{
  Q_UNUSED(notices);
  // Removing the display style can join a child's tag into the child marker, so it goes first.
  constexpr QStringView kDisplayStyle = u"style=\"DISPLAY: block\" ";
  QString stripped;
  // The page is copied only when the style occurs. Otherwise stripped stays null and the reader
  // works on html itself.
  if (html.contains(kDisplayStyle))
    stripped = scan::strip(html.toString(), kDisplayStyle);
  const QStringView text = stripped.isNull() ? html : QStringView(stripped);

  scan::ForwardFinder child(text, u"<DIV class=ResultsThumbsChild>");
  scan::ForwardFinder anchor(text, u"<A ");
  scan::ForwardFinder image(text, u"<IMG ");
  scan::ForwardFinder href(text, u"href=\"");
  scan::ForwardFinder src(text, u"src=\"");
  scan::ForwardFinder alt(text, u"alt=\"");
  // There is one quote finder per field. Each field's start positions rise on their own from
  // thumbnail to thumbnail, while the positions of different fields interleave.
  scan::ForwardFinder quote1(text, u"\"");
  scan::ForwardFinder quote2(text, u"\"");
  scan::ForwardFinder quote3(text, u"\"");

  // CopyAfter and CopyBefore over the rest of the page: a missing fragment keeps the text.
  auto after = [](scan::ForwardFinder &finder, qsizetype from, qsizetype length) {
    const qsizetype at = finder.find(from);
    // Example: "<A " found at 120 gives 123, just past it. When the fragment is missing, the
    // search point stays where it was.
    return at < 0 ? from : at + length;
  };
  auto upToQuote = [&text](scan::ForwardFinder &finder, qsizetype from) {
    const qsizetype at = finder.find(from);
    // Example: from 206 with the next quote at 212, this gives the six characters before it. With
    // no quote left it takes the rest of the page.
    return text.mid(from, (at < 0 ? text.size() : at) - from).toString();
  };

  QStringList lines;
  qsizetype from = 0;
  for (qsizetype at = child.find(0); at >= 0; at = child.find(from)) {
    from = at + 1;
    const qsizetype afterAnchor = after(anchor, from, 3);
    const qsizetype afterImage = after(image, from, 5);
    // href is searched after the anchor, while src and alt are both searched after the image tag.
    const QString page = upToQuote(quote1, after(href, afterAnchor, 6));
    const QString thumb = upToQuote(quote2, after(src, afterImage, 5));
    const QString title = upToQuote(quote3, after(alt, afterImage, 5));
    lines << joinLine(page, thumb, title);
  }
  return lines;
}

ThumbLines ParseThumbnails(int layout, QStringView html, const NoticeSink &notices)
{
  switch (layout) {
  case kSetPage:
    return ParseSetThumbs(html, notices);
  case kPhotoParagraphs:
    return ParsePhotoParagraphs(html, notices);
  case kGroupPool:
    return ParsePoolThumbs(html, notices);
  case kSingleContainer:
    return ParseSingleContainerThumbs(html, notices);
  case kSeveralContainers:
    return ParseContainerThumbs(html, notices);
  case kRenderedSearchResults:
    return ParseSearchResultThumbs(html, notices);
  default:
    return std::nullopt;
  }
}

} // namespace pictavo
