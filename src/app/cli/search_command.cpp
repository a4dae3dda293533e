// pictavo-cli search: the saved pictures whose path holds a text, as the library search shows them.
//   search --pictures DIR [--data DIR] TEXT
// With --data the files list of that data folder ("pd_files.db") is searched, made by a rescan when
// missing; without it the pictures folder is scanned afresh and nothing is written.

#include "cli_commands.h"
#include "command_options.h"
#include "library/library_search.h"
#include "library/pictures_db.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace pictavo::cli {

int runSearch(const QStringList &args)
{
  CommandLine command({"search", "TEXT",
                       "Prints the saved pictures whose path holds TEXT, as the library search shows them. "
                       "Put -- before a TEXT that begins with -."});
  command.add({u"pictures"_qs, u"The pictures folder (required)."_qs, u"DIR"_qs});
  command.add({u"data"_qs, u"Search this data folder's files list (made by a rescan when missing); without it "
                           u"the pictures folder is scanned afresh and nothing is written."_qs,
               u"DIR"_qs});
  if (const std::optional<int> status = command.parse(args))
    return *status;
  const QString pictures = command.value(u"pictures"_qs);
  QString data = command.value(u"data"_qs);
  const QStringList words = command.positionalArguments();
  if (pictures.isEmpty())
    return command.usageError(QStringLiteral("--pictures is required"));
  if (!QFileInfo(pictures).isDir())
    return command.usageError(QStringLiteral("no such folder: ") + pictures);
  if (!data.isEmpty() && !QFileInfo(data).isDir())
    return command.usageError(QStringLiteral("no such folder: ") + data);
  if (words.isEmpty())
    return command.usageError(QStringLiteral("give the text to search for"));
  // The text is used as typed, blanks included.
  const QString text = words.join(u' ');

  QTemporaryDir scratch;
  if (data.isEmpty()) {
    if (!scratch.isValid()) {
      QTextStream(stderr) << "pictavo-cli search: cannot make a temporary folder\n";
      return kExitSomeFailed;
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
