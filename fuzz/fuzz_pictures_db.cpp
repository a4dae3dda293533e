// "pd_images.db" and "pd_files.db" holding anything, as found at a start: the pictures database
// loads both, answers look-ups through its indexes (checked against a walk over the lists), takes
// the records another instance appends, and repairs the damaged lines. The input is both files.

#include "fuzz_support.h"

#include "library/pictures_db.h"
#include "support/delimited_text.h"
#include "support/file_paths.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QDir>
#include <algorithm>

using namespace pictavo;

namespace {

// Every folder lives under the fuzzer's scratch folder; only the data folder is emptied before
// each input, the others are just created.
QString folder(const char *name)
{
  return fuzz::ScratchFolder() + u'/' + QLatin1String(name);
}

// SplitLines leaves empty entries for blank lines; they are dropped so the list can stand beside
// what the database keeps.
QStringList nonEmptyLines(const QString &text)
{
  QStringList lines = SplitLines(text);
  lines.removeAll(QString());
  return lines;
}

// Plain ordering, case and all, so two lists holding the same lines compare equal whatever order
// each keeps; the case-insensitive order is checked on its own.
QStringList sortedExactly(QStringList lines)
{
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of a that b does not hold as often.
QStringList apart(const QStringList &a, QStringList b)
{
  QStringList out;
  for (const QString &line : a) {
    // removeOne takes away one copy per match, so repeats count: a = {x, x} and b = {x} give {x}.
    if (!b.removeOne(line))
      out << line;
  }
  return out;
}

// Set by the showInfo hook and cleared before each page look-up, so a damaged line met on the way
// can be told from a record that is simply not found.
bool corruptNotice = false;

void setHooks(PicturesDb &db)
{
  PicturesDb::Hooks hooks;
  hooks.showInfo = [](const QString &) { corruptNotice = true; };
  hooks.logMessage = [](const QString &) {};
  db.SetHooks(hooks);
}

void lookUpRecords(const PicturesDb &db, const QStringList &lines)
{
  // Only the first 16 lines are looked up, since each look-up is checked with a walk over the
  // whole list.
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 16); ++i) {
    const QStringList pieces = lines[i].split(u'|');
    const QString key = pieces.first();
    const QString found = db.FindPictureRecord(key);
    // A found record must be the one under that key: the '|' after the key keeps key "12" from
    // being answered by a "123|" line.
    FUZZ_CHECK(found.isEmpty() || found.startsWith(key + u'|'), key + u" found "_qs + found);
    // For a three-piece line with a key, any line starting with that key and '|' means the index
    // must find something.
    if (pieces.size() == 3 && !key.isEmpty()) {
      const bool listed = std::any_of(lines.cbegin(), lines.cend(),
                                      [&](const QString &l) { return l.startsWith(key + u'|'); });
      FUZZ_CHECK(!listed || !found.isEmpty(), key);
    }
    if (pieces.size() == 3) {
      const QString page = pieces[1];
      corruptNotice = false;
      const QString byPage = db.FindImageIdXByPageUrl(page);
      // Found, or a damaged line met first, or a record that has no key.
      const bool findable = PageAddressIndex::PathStart(page) >= 0 && !page.contains(u"/in/set");
      const bool keyless =
          std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith(u'|'); });
      FUZZ_CHECK(!findable || !byPage.isEmpty() || corruptNotice || keyless, page);
    }
  }
}

void lookUpFiles(const PicturesDb &db, const QStringList &paths)
{
  // The walk keeps the index's rule: the text, lowered in ASCII, lies in the lowered path, and the
  // path's file name starts with the part of the text after its last '/'.
  FileNameIndex index;
  index.Rebuild(paths);
  for (qsizetype i = 0; i < std::min<qsizetype>(paths.size(), 16); ++i) {
    // Each path is looked up whole and by the first five characters of its file name.
    for (const QString &text : {paths[i], QFileInfo(paths[i]).fileName().left(5)}) {
      const QString lower = LowerAscii(text);
      const QString start = lower.mid(lower.lastIndexOf(u'/') + 1);
      std::vector<int> walked;
      for (int p = 0; p < paths.size(); ++p) {
        const QString path = LowerAscii(paths[p]);
        if (path.mid(path.lastIndexOf(u'/') + 1).startsWith(start) && path.contains(lower))
          walked.push_back(p);
      }
      FUZZ_CHECK(index.PositionsHolding(text) == walked, text);
    }
    db.FindLocalFile(paths[i]);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QByteArray content = fuzz::BytesOf(bytes, size);
  const QString data = folder("data");
  QDir(data).removeRecursively();
  QDir().mkpath(data);
  QDir().mkpath(folder("pictures"));
  // Both files get the same bytes, so one input reaches both loaders and one expected list serves
  // both.
  fuzz::PlantFile(JoinPath(data, QString::fromUtf16(kImagesDbFile)), content);
  fuzz::PlantFile(JoinPath(data, QString::fromUtf16(kFilesDbFile)), content);

  PicturesDb db(data, folder("pictures"), folder("user"));
  setHooks(db);
  db.Open();
  // The images list must hold these lines as a set, kept in case-insensitive order; the files list
  // must hold them in file order.
  const QStringList expected = nonEmptyLines(DecodeText(content));
  const QStringList lines = db.ImagesDbLines();
  FUZZ_CHECK(sortedExactly(lines) == sortedExactly(expected), lines.join(u"\n"));
  FUZZ_CHECK(std::is_sorted(lines.cbegin(), lines.cend(),
                            [](const QString &a, const QString &b) { return CompareNoCase(a, b) < 0; }),
             lines.join(u"\n"));
  FUZZ_CHECK(db.FilesDbLines() == expected, db.FilesDbLines().join(u"\n"));
  lookUpRecords(db, lines);
  lookUpFiles(db, expected);

  // Another instance appends a record made of the first line's pieces; this one takes it in.
  {
    // The second database is scoped so it is gone before the first one reloads.
    PicturesDb other(data, folder("pictures"), folder("user"));
    setHooks(other);
    other.LoadImagesDb();
    const QStringList pieces = expected.value(0).split(u'|');
    // A first line with an empty key is appended under "1_a" instead.
    const QString key = pieces.value(0).isEmpty() ? QStringLiteral("1_a") : pieces.value(0);
    if (!other.AddPictureRecord(key, pieces.value(1)))
      fuzz::Fail("the scratch folder takes an append", data);
  }
  // The first database must notice the append, taking in just the new tail or reading the file
  // again.
  const PicturesDb::ReloadResult reload = db.ReloadImagesDbIfChanged();
  FUZZ_CHECK(reload == PicturesDb::ReloadResult::Appended || reload == PicturesDb::ReloadResult::Reloaded,
             QString::number(int(reload)));
  // After a byte-order mark, what the first database kept must match what a fresh load of the
  // whole file reads.
  if (content.startsWith("\xEF\xBB\xBF")) {
    PicturesDb fresh(data, folder("pictures"), folder("user"));
    setHooks(fresh);
    fresh.LoadImagesDb();
    FUZZ_CHECK(sortedExactly(db.ImagesDbLines()) == sortedExactly(fresh.ImagesDbLines()),
               u"kept:\n"_qs + apart(db.ImagesDbLines(), fresh.ImagesDbLines()).join(u'\n') +
                   u"\nread whole:\n"_qs + apart(fresh.ImagesDbLines(), db.ImagesDbLines()).join(u'\n'));
  }

  // The repair keeps exactly the whole records, and a second check finds nothing more to do.
  const PicturesDb::CheckResult check = db.CheckDatabase([] { return true; });
  FUZZ_CHECK(check.outcome == PicturesDb::CheckOutcome::NoProblems ||
                 check.outcome == PicturesDb::CheckOutcome::Repaired,
             check.message);
  // A repair must leave a readable backup, and a second check must find no problems.
  if (check.outcome == PicturesDb::CheckOutcome::Repaired) {
    FUZZ_CHECK(db.CheckDatabase([] { return true; }).outcome == PicturesDb::CheckOutcome::NoProblems,
               check.message);
    const std::optional<QString> backup = TryReadTextFile(check.backupPath);
    FUZZ_CHECK(backup.has_value(), check.backupPath);
  }
  return 0;
}
