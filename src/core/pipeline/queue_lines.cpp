/*
 * Splits and builds queue lines. Parsing splits at "|", and checkFields checks that there are five
 * fields and that the first is not blank. Only a line without an error gets its typed value.
 * Formatting passes every field through QueueLineField before joining, so no field adds a
 * separator of its own.
 */
#include "pipeline/queue_lines.h"

#include "support/text_search.h"

namespace pictavo {

namespace {

template <typename Line> ParsedLine<Line> checkFields(const QStringList &fields)
{
  ParsedLine<Line> result;
  result.fieldCount = int(fields.size());
  // The count is kept even on success; for example, "a|b|c" gives fieldCount 3 and
  // WrongFieldCount, and DescribeQueueLineError quotes the count.
  if (fields.size() != kQueueLineFields)
    result.error = QueueLineError::WrongFieldCount;
  else if (Trim(fields[0]).isEmpty())
    result.error = QueueLineError::EmptyAddress;
  return result;
}

QString joinFields(std::initializer_list<QString> fields)
{
  QString line;
  bool first = true;
  for (const QString &field : fields) {
    // The separator goes before every field but the first, so five fields give four "|".
    if (!first)
      line += kQueueLineSeparator;
    line += QueueLineField(field);
    first = false;
  }
  return line;
}

} // namespace

QStringList QueueLineFields(const QString &line)
{
  return SplitText(line, kQueueLineSeparator);
}

QString QueueLineAddress(const QString &line)
{
  const qsizetype at = line.indexOf(kQueueLineSeparator);
  return at < 0 ? line : line.left(at);
}

ParsedLine<PictureLine> ParsePictureLine(const QString &line)
{
  const QStringList fields = QueueLineFields(line);
  auto result = checkFields<PictureLine>(fields);
  if (result.error == QueueLineError::None)
    result.line = PictureLine{fields[0], fields[1], fields[2], fields[3], fields[4]};
  return result;
}

ParsedLine<PageLine> ParsePageLine(const QString &line)
{
  const QStringList fields = QueueLineFields(line);
  auto result = checkFields<PageLine>(fields);
  if (result.error == QueueLineError::None)
    result.line = PageLine{fields[0], PageKindOf(fields[1]), SizeIndexOf(fields[2]), fields[3], fields[4]};
  return result;
}

QString FormatPictureLine(const PictureLine &line)
{
  return joinFields({line.fileUrl, line.description, line.sizeLetter, line.pageUrl, line.folder});
}

QString FormatPageLine(const PageLine &line)
{
  return joinFields({line.pageUrl, line.kind == PageKind::Listing ? kListingKindPage : kPictureKindPage,
                     QString::number(line.sizeIndex), line.tags, line.folder});
}

QString QueueLineField(const QString &text)
{
  // A line break would split the line in its session file and in every line list it passes through.
  QString field = ReplaceAll(text, kQueueLineSeparator, u"_");
  // Runs after "|" has become "_"; "a\r\nb" becomes "a  b", with two blanks.
  field.replace(u'\r', u' ').replace(u'\n', u' ');
  return field;
}

PageKind PageKindOf(const QString &field)
{
  return field == kListingKindPage ? PageKind::Listing : PageKind::Picture;
}

int SizeIndexOf(const QString &field)
{
  bool ok = false;
  const int n = field.toInt(&ok);
  return ok ? n : 0;
}

QString PageLineEnding(int sizeIndex, const QString &tags, const QString &folder)
{
  // The leading separator lets a caller append this to a page address, for example address +
  // "|id:1|2|tags|folder" for sizeIndex 2.
  return kQueueLineSeparator + joinFields({kPictureKindPage, QString::number(sizeIndex), tags, folder});
}

QString DescribeQueueLineError(QueueLineError error, int fieldCount, const QString &line)
{
  switch (error) {
  case QueueLineError::None:
    return QString();
  case QueueLineError::WrongFieldCount:
    return u"queue line has %1 fields instead of 5: "_qs.arg(fieldCount) + line;
  case QueueLineError::EmptyAddress:
    return u"queue line has no address: "_qs + line;
  }
  // Reached only for a value outside the enum's three.
  return QString();
}

} // namespace pictavo
