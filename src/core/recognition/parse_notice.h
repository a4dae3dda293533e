#pragma once
// Notices the parsers raise while reading a page. They go through a callback so that a parse
// running on the page expansion worker needs no trip to the main thread: the owner of the sink
// decides how (and on which thread) to show them.

#include <QString>
#include <QStringView>
#include <functional>

namespace pictavo {

enum class NoticeKind {
  MessageBox, // an information box without owner window (the coded "p101"... listing notices)
  Alert,      // a fading notice (the picture page's image_src notice)
};

struct ParseNotice {
  NoticeKind kind = NoticeKind::MessageBox;
  QString text;
};

// An empty sink means nobody listens; the parsers then never build a notice text.
using NoticeSink = std::function<void(const ParseNotice &)>;

// Notices quote the page text they failed on. A listing page runs to megabytes, and a message
// box with all of it is unreadable and slow to lay out, so at most this many characters are
// quoted; a cut quote ends with "...".
inline constexpr qsizetype kNoticeHtmlLimit = 1000;

QString NoticeHtmlExcerpt(QStringView html);

} // namespace pictavo
