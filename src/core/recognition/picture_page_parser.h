#pragma once
// The two single-picture page readers. Version 1 pages assign script variables, one a line:
//   page_photo_id = '4711';  page_p.secret = 'ab12';  page_p.title = 'Harbour at dusk';
// Version 2 pages carry <link rel="image_src" href="http://server/folder/ID_SECRET_m.jpg">
// and <meta name="title" content="TITLE">.

#include "recognition/image_data.h"
#include "recognition/recognition_context.h"

#include <QStringView>

namespace pictavo {

// Both readers first empty ImageId, ImageSecretID and ImageName, and set ImageIdX only when id
// and secret were both found. They also set AllSizesAvailable and PageVersion on a page that is
// no picture page; callers look at ImageId.
void ParsePicturePageV1(QStringView html, TImageData &data, RecognitionContext &context);
void ParsePicturePageV2(QStringView html, TImageData &data, RecognitionContext &context);

// Pages reach the parsers as text already decoded from UTF-8, so a title keeps its characters.
// A title holding U+FFFD came from bytes that were not UTF-8 and is no usable name: it is empty.
QString DecodeTitle(const QString &title);

// Strips ";" and "'", then turns every \" into ".
QString QuoteCleanUp(QString value);

} // namespace pictavo
