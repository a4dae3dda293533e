// Queue lines as they come back from session files, resume lists and the queue list: both parsers,
// the line builders on what they parsed, and the session's index of queue files driven by the input
// (lines added, texts finished) beside a plain list that does the same the slow way.
//
// Input: one queue line per line; the first byte picks the queue (odd: q1). A line starting with "-"
// finishes the text after it (as a worker finishing a line does); any other line is queued.

#include "fuzz_support.h"

#include "pipeline/queue_lines.h"
#include "pipeline/session_file_index.h"
#include "support/delimited_text.h"

#include <QList>

using namespace pictavo;

namespace {

void parseBothWays(const QString &line)
{
  // The input lines hold no line break, so every field can be written back exactly.
  const ParsedLine<PictureLine> picture = ParsePictureLine(line);
  if (picture.ok()) {
    FUZZ_CHECK(FormatPictureLine(*picture.line) == line, line);
    FUZZ_CHECK(QueueLineAddress(line) == picture.line->fileUrl, line);
  } else {
    DescribeQueueLineError(picture.error, picture.fieldCount, line);
  }
  const ParsedLine<PageLine> page = ParsePageLine(line);
  FUZZ_CHECK(page.ok() == picture.ok() && page.fieldCount == picture.fieldCount, line);
  if (page.ok()) {
    const QString again = FormatPageLine(*page.line);
    FUZZ_CHECK(ParsePageLine(again).line == page.line, again);
  }
}

// What the index promises, the slow way: every file under the whole line, its address and (q1) its
// page address; a look-up takes the oldest file that matches.
struct ModelEntry {
  QString fileName;
  QStringList keys;
};

QStringList modelKeys(const QString &line, QueueId queue)
{
  if (line.isEmpty())
    return {};
  const QStringList fields = QueueLineFields(line);
  QStringList keys{line};
  keys << fields.value(0);
  if (queue == QueueId::Q1)
    keys << fields.value(3);
  return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  if (size == 0)
    return 0;
  const QueueId queue = bytes[0] % 2 ? QueueId::Q1 : QueueId::Q2;
  const QStringList lines = SplitLines(fuzz::TextOf(bytes + 1, size - 1));

  SessionFileIndex index(queue);
  QList<ModelEntry> model;
  int files = 0;
  for (const QString &line : lines) {
    if (line.startsWith(u'-')) {
      const QString text = line.mid(1);
      qsizetype match = -1;
      if (!text.isEmpty()) {
        for (qsizetype i = 0; i < model.size() && match < 0; ++i) {
          if (model[i].keys.contains(text))
            match = i;
        }
      }
      FUZZ_CHECK(index.contains(text) == (match >= 0), text);
      const std::optional<QString> taken = index.take(text);
      FUZZ_CHECK(taken.has_value() == (match >= 0), text);
      if (taken) {
        FUZZ_CHECK(*taken == model[match].fileName, text + u" took "_qs + *taken);
        FUZZ_CHECK(!index.containsFile(*taken), *taken);
        model.removeAt(match);
      }
    } else {
      parseBothWays(line);
      const QString fileName = QStringLiteral("flickrsession_1_%1.txt").arg(++files);
      index.add(fileName, line);
      model.append({fileName, modelKeys(line, queue)});
    }
    FUZZ_CHECK(index.size() == model.size(), QString::number(index.size()));
  }
  QStringList left;
  for (const ModelEntry &entry : model)
    left << entry.fileName;
  FUZZ_CHECK(index.takeAll() == left, left.join(u' '));
  return 0;
}
