// pictavo-cli tags: the tags kept in a saved picture's file name.
//   tags get FILE        prints the tags
//   tags set FILE TAGS   renames the file as the tag editor does and prints the new path

#include "cli_commands.h"
#include "library/picture_tags.h"
#include "support/text_search.h"

#include <QTextStream>

namespace pictavo::cli {

namespace {

int usageError(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli tags: " << message << "\nusage: pictavo-cli tags get FILE\n"
                      << "       pictavo-cli tags set FILE TAGS\n";
  return 2;
}

} // namespace

int runTags(const QStringList &args)
{
  if (args.size() < 2)
    return usageError(QStringLiteral("give get or set and a file"));
  const QString &verb = args[0], &file = args[1];
  if (verb == u"get") {
    if (args.size() != 2)
      return usageError(QStringLiteral("get takes one file"));
    QTextStream(stdout) << Trim(GetTagsFromFileName(file)) << '\n';
    return 0;
  }
  if (verb == u"set") {
    if (args.size() < 3)
      return usageError(QStringLiteral("set takes a file and the tags"));
    const TagRename r = RenameWithTags(file, args.mid(2).join(u' '));
    if (!r.ok) {
      QTextStream(stderr) << "pictavo-cli tags: " << r.message << '\n';
      return 1;
    }
    QTextStream(stdout) << r.newPath << '\n';
    return 0;
  }
  return usageError(QStringLiteral("unknown action ") + verb);
}

} // namespace pictavo::cli
