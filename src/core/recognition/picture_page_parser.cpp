/*
 * Reads a single-picture page's id, secret and title into TImageData line by line through
 * scan::forEachMarkedLine. That scan is given the markers, a test of which markers are still
 * wanted and a test of when the identity is settled. Version 1 also picks up the signed-in user's
 * name into the shared RecognitionContext. Both readers empty the identity first, then set the
 * page version, the all-sizes flag and, when id and secret were both found, the combined ImageIdX
 * key.
 */
#include "recognition/picture_page_parser.h"

#include "recognition/scan_helpers.h"
#include "support/text.h"

namespace pictavo {

namespace {

void clearIdentity(TImageData &data)
{
  data.ImageId.clear();
  data.ImageSecretID.clear();
  data.ImageName.clear();
}

void setKey(TImageData &data)
{
  // Joined with an underscore: id 4711 and secret ab12 give 4711_ab12. Without both, the ImageIdX
  // from an earlier read stays, since clearIdentity leaves it alone.
  if (!data.ImageId.isEmpty() && !data.ImageSecretID.isEmpty())
    data.ImageIdX = data.ImageId + u'_' + data.ImageSecretID;
}

bool identityComplete(const TImageData &data)
{
  return !data.ImageId.isEmpty() && !data.ImageSecretID.isEmpty() && !data.ImageName.isEmpty();
}

// The second piece of the line split at every separator, trimmed; empty without a separator.
QString valueAfter(QStringView line, QStringView separator)
{
  return scan::piece(line, separator, 1, true).toString();
}

} // namespace

QString QuoteCleanUp(QString value)
{
  // Each strip removes every occurrence, not only those at the ends: 'Harbour at dusk'; becomes
  // Harbour at dusk.
  value = scan::strip(std::move(value), u";");
  value = scan::strip(std::move(value), u"'");
  return ReplaceAll(value, u"\\\"", u"\"");
}

QString DecodeTitle(const QString &title)
{
  return title.contains(QChar::ReplacementCharacter) ? QString() : title;
}

void ParsePicturePageV1(QStringView html, TImageData &data, RecognitionContext &context)
{
  clearIdentity(data);
  // Each line takes the first branch that applies; once the picture is known, the first line
  // that takes none ends the scan.
  const auto readLine = [&](QStringView line) {
    if (data.ImageId.isEmpty() && line.contains(u"page_photo_id = ")) {
      data.ImageId = DigitsOnly(valueAfter(line, u" = "));
    } else if (data.ImageSecretID.isEmpty() && line.contains(u"page_p.secret")) {
      data.ImageSecretID = QuoteCleanUp(valueAfter(line, u" = "));
    } else if (data.ImageName.isEmpty() && line.contains(u"page_p.title")) {
      data.ImageName = DecodeTitle(QuoteCleanUp(valueAfter(line, u" = ")));
    } else if (context.siteUserName.isEmpty() && line.contains(u"global_name =")) {
      // Here the split is at "=" without spaces, and the trailing comma goes before the quotes, so
      // global_name = 'someone', yields someone.
      context.siteUserName = QuoteCleanUp(scan::strip(valueAfter(line, u"="), u","));
    } else if (identityComplete(data)) {
      return false;
    }
    return true;
  };
  // A line takes a branch only through a marker whose field is still empty.
  const QString *fields[] = {&data.ImageId, &data.ImageSecretID, &data.ImageName, &context.siteUserName};
  // Indexed in the order of the marker list below, so marker k is wanted while field k is empty.
  const auto wanted = [&fields](size_t marker) { return fields[marker]->isEmpty(); };
  const auto settled = [&data] { return identityComplete(data); };
  scan::forEachMarkedLine(html, {u"page_photo_id = ", u"page_p.secret", u"page_p.title", u"global_name ="},
                          wanted, settled, readLine);

  // Searched over the whole page rather than per line, and without regard to case.
  data.AllSizesAvailable = scan::indexOfNoCase(html, u"id=\"photo_gne_button_zoom\"") >= 0;
  data.PageVersion = 1;
  setKey(data);
}

void ParsePicturePageV2(QStringView html, TImageData &data, RecognitionContext &context)
{
  clearIdentity(data);
  constexpr QStringView kImageSource = u"rel=\"image_src\"";
  constexpr QStringView kTitleMeta = u"<meta name=\"title\" content=\"";
  const auto readLine = [&](QStringView line) {
    if (data.ImageId.isEmpty() && line.contains(kImageSource)) {
      // http://server/folder/ID_SECRET_SIZE.jpg: the file name is the third piece after "http://".
      const QStringView address = scan::piece(line, u"http://", 1, true);
      const QString fileName = scan::strip(scan::piece(address, u"/", 2, false).toString(), u"\">");
      const QStringList parts = SplitText(fileName, u"_", true);
      if (parts.size() == 3) {
        data.ImageId = parts[0];
        data.ImageSecretID = parts[1];
      } else if (context.notices) {
        context.notices(
            {NoticeKind::Alert, QStringLiteral("error: Length(ar) <> 3, url=") + context.navigatingUrl});
      }
    } else if (data.ImageName.isEmpty() && line.contains(kTitleMeta)) {
      QString value = valueAfter(line, u"content=");
      // The closing "> goes before a lone quote, so the title's end is removed whole.
      for (QStringView what : {u"\">", u"\"", u";", u"'"})
        value = scan::strip(std::move(value), what);
      data.ImageName = DecodeTitle(value);
    } else if (identityComplete(data)) {
      return false;
    }
    return true;
  };
  // Marker 0 is the image_src link; marker 1, the title meta, is wanted while the name is empty.
  const auto wanted = [&data](size_t marker) {
    return marker == 0 ? data.ImageId.isEmpty() : data.ImageName.isEmpty();
  };
  const auto settled = [&data] { return identityComplete(data); };
  scan::forEachMarkedLine(html, {kImageSource, kTitleMeta}, wanted, settled, readLine);

  // Set without looking at the page: every version 2 page counts as offering all sizes.
  data.AllSizesAvailable = true;
  data.PageVersion = 2;
  setKey(data);
}

} // namespace pictavo
