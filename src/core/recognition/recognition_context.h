#pragma once
// What a picture-page parse reads and writes besides the page itself. One context per parsing
// thread: it is a plain value without a lock.

#include "recognition/parse_notice.h"

#include <QString>

namespace pictavo {

struct RecognitionContext {
  // The signed-in user's name on the photo site. The first name read during the run stays, even
  // when a later page carries another one; the rating sender passes it along.
  QString siteUserName;
  // The address the main browser was last asked to open; the image_src notice names it.
  QString navigatingUrl;
  NoticeSink notices;
};

} // namespace pictavo
