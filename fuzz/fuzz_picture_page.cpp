// A picture page from anywhere: both single-picture readers, the page's img tags and the closing-body
// check, then the way a picture saver goes on with what was read: the shown picture's address, the
// queue line and the file name. The page decides the name of a file on disk, so the name must stay
// one safe component whatever the page holds.

#include "fuzz_support.h"

#include "pipeline/queue_lines.h"
#include "pipeline/saver/picture_address.h"
#include "pipeline/saver/picture_file_name.h"
#include "pipeline/saver/picture_queue_line.h"
#include "recognition/page_recognition.h"
#include "recognition/picture_page_parser.h"
#include "support/text_search.h"

using namespace pictavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QString html = fuzz::TextOf(bytes, size);
  const QString pageUrl = QStringLiteral("http://www.photos.localhost/photos/someone/4711/");

  RecognitionContext context;
  context.navigatingUrl = pageUrl;
  qsizetype noticeChars = 0;
  context.notices = [&](const ParseNotice &notice) { noticeChars += notice.text.size(); };

  const TImageData data = RecognisePicturePage(html, pageUrl, context);
  // The second markup on its own too: a page with both is otherwise only read by the first.
  TImageData v2;
  ParsePicturePageV2(html, v2, context);
  ClosingBodyLogLine(html, pageUrl);

  for (const TImageData *read : {&data, static_cast<const TImageData *>(&v2)}) {
    FUZZ_CHECK(read->ImageIdX.isEmpty() || (!read->ImageId.isEmpty() && !read->ImageSecretID.isEmpty()),
               read->ImageIdX);
  }
  if (data.ImageId.isEmpty())
    return 0;

  SaverEnvironment env;
  env.sitePrefix = QStringLiteral("http://www.photos.localhost");
  const PictureAddress address = SaveFromImagesStr(data, env);
  const QString fileUrl = address.found() ? address.fileUrl : QStringLiteral("http://farm1/x.jpg");
  const QString letter = address.found() ? address.sizeLetter : QStringLiteral("O");
  const QString tags = QStringLiteral("sea|boats");
  const QString folder = QStringLiteral("/tmp/p");

  const QString line = BuildPictureQueueLine(fileUrl, data, tags, folder, letter);
  const ParsedLine<PictureLine> parsed = ParsePictureLine(line);
  // A page whose address itself is empty gives a line no worker could ever finish; anything else
  // must come back as the same five fields.
  if (!Trim(fileUrl).isEmpty()) {
    FUZZ_CHECK(parsed.ok(), DescribeQueueLineError(parsed.error, parsed.fieldCount, line));
    FUZZ_CHECK(parsed.line->pageUrl == pageUrl && parsed.line->folder == folder, line);
  }

  const QString description = PictureDescription(data.ImageId, data.ImageSecretID, data.ImageName, tags);
  const QString name = PictureFileName(description, letter, fileUrl);
  FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)), name);
  FUZZ_CHECK(name != u"." && name != u"..", name);
  FUZZ_CHECK(name.toUtf8().size() <= kPictureNameMaxBytes, name);
  return 0;
}
