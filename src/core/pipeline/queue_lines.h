#pragma once
// The two kinds of queue line: five fields joined by "|". A q2 line names a page to be read, a q1
// line a picture file to be downloaded. Parsing gives a value or says exactly what is wrong, so a
// worker can report a bad line and drop it instead of working on half a line.
//
//   q1: fileUrl | description | sizeLetter | pageUrl | folder
//   q2: pageUrl | pageKind ("id:1" picture page, "id:2" listing) | sizeIndex | tags | folder
//
// No field may contain "|"; the Format functions turn any "|" inside a field into "_" (and line breaks
// into blanks), so a built line is one line that always splits back into the same five fields.

#include <QString>
#include <QStringList>
#include <optional>

namespace pictavo {

enum class QueueId { Q1 = 1, Q2 = 2 };

inline constexpr int kQueueLineFields = 5;
inline const QString kQueueLineSeparator = QStringLiteral("|");
inline const QString kPictureKindPage = QStringLiteral("id:1");
inline const QString kListingKindPage = QStringLiteral("id:2");
// The queue-list caption of a q2 line is this prefix and its page address.
inline const QString kQ2CaptionPrefix = QStringLiteral("Q2: ");

enum class QueueLineError {
  None,
  // Not exactly five fields (a field is missing, or a "|" crept into one).
  WrongFieldCount,
  // Five fields, but the first (the address the line is about) is empty or blank: such a line could
  // never succeed and would be retried forever.
  EmptyAddress,
};

struct PictureLine {
  QString fileUrl;
  QString description;
  QString sizeLetter; // "O", "L", "M" or "x"
  QString pageUrl;
  QString folder; // empty: the pictures folder
  bool operator==(const PictureLine &) const = default;
};

enum class PageKind { Picture = 1, Listing = 2 };

struct PageLine {
  QString pageUrl;
  PageKind kind = PageKind::Picture;
  int sizeIndex = 0; // 0 the page's size, 1 large, 2 original
  QString tags;
  QString folder;
  bool operator==(const PageLine &) const = default;
};

template <typename Line> struct ParsedLine {
  std::optional<Line> line;
  QueueLineError error = QueueLineError::None;
  int fieldCount = 0;
  bool ok() const { return line.has_value(); }
};

// The fields of any line, split at "|" (an empty line has none).
QStringList QueueLineFields(const QString &line);
// The first field, or the whole line when it has no "|": the queue-list caption of a q1 line.
QString QueueLineAddress(const QString &line);

ParsedLine<PictureLine> ParsePictureLine(const QString &line);
ParsedLine<PageLine> ParsePageLine(const QString &line);
QString FormatPictureLine(const PictureLine &line);
QString FormatPageLine(const PageLine &line);

// "|" becomes "_" and a line break a blank: how user-typed text (tags, folder) and titles are made fit
// for a field.
QString QueueLineField(const QString &text);
// "id:2" is a listing; anything else is a picture page.
PageKind PageKindOf(const QString &field);
// A decimal number; anything else is 0.
int SizeIndexOf(const QString &field);
// The ending shared by the q2 lines made from one listing line: "|id:1|" size "|" tags "|" folder.
QString PageLineEnding(int sizeIndex, const QString &tags, const QString &folder);

// A short English description of what is wrong with line, for logs and reports.
QString DescribeQueueLineError(QueueLineError error, int fieldCount, const QString &line);

} // namespace pictavo
