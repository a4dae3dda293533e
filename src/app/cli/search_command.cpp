// pictavo-cli search: the saved pictures whose path holds a text, as the library search shows them.
//   search --pictures DIR [--data DIR] TEXT
// With --data the files list of that data folder ("pd_files.db") is searched, made by a rescan when
// missing; without it the pictures folder is scanned afresh and nothing is written.

#include "cli_commands.h"
#include "library/library_search.h"
#include "library/pictures_db.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace pictavo::cli {

namespace {

int usageError(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli search: " << message
                      << "\nusage: pictavo-cli search --pictures DIR [--data DIR] TEXT\n";
  return 2;
}

} // namespace

int runSearch(const QStringList &args)
{
  QString pictures, data;
  QStringList words;
  bool optionsDone = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i], value;
    if (optionsDone || !name.startsWith(u"--")) {
      words.append(name);
      continue;
    }
    if (name == u"--") {
      optionsDone = true;
      continue;
    }
    if (!TakeOptionValue(args, i, name, value)) {
      return usageError(name + QStringLiteral(" needs a value"));
    }
    if (name == u"--pictures")
      pictures = value;
    else if (name == u"--data")
      data = value;
    else
      return usageError(QStringLiteral("unknown option ") + name);
  }
  if (pictures.isEmpty())
    return usageError(QStringLiteral("--pictures is required"));
  if (!QFileInfo(pictures).isDir())
    return usageError(QStringLiteral("no such folder: ") + pictures);
  if (!data.isEmpty() && !QFileInfo(data).isDir())
    return usageError(QStringLiteral("no such folder: ") + data);
  if (words.isEmpty())
    return usageError(QStringLiteral("give the text to search for"));
  // The text is used as typed, blanks included.
  const QString text = words.join(u' ');

  QTemporaryDir scratch;
  if (data.isEmpty()) {
    if (!scratch.isValid()) {
      QTextStream(stderr) << "pictavo-cli search: cannot make a temporary folder\n";
      return 1;
    }
    data = scratch.path();
  }
  PicturesDb db(data, pictures);
  db.LoadFilesDb();

  const LibrarySearchResult result = SearchLibrary(db, text);
  QTextStream out(stdout);
  for (const QString &path : result.paths)
    out << path << '\n';
  out.flush();
  QTextStream err(stderr);
  if (!result.slowNotice.isEmpty())
    err << result.slowNotice << '\n';
  if (result.limitReached)
    err << StripFullMessage() << '\n';
  return 0;
}

} // namespace pictavo::cli
