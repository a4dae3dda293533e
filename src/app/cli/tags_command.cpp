// pictavo-cli tags: the tags kept in a saved picture's file name.
//   tags get FILE        prints the tags
//   tags set FILE TAGS   renames the file as the tag editor does and prints the new path

#include "cli_commands.h"
#include "command_options.h"
#include "library/picture_tags.h"
#include "support/text_search.h"

#include <QTextStream>

namespace pictavo::cli {

int runTags(const QStringList &args)
{
  CommandLine command({"tags", "get FILE | set FILE TAGS",
                       "Prints the tags kept in a saved picture's file name (get), or renames the file to carry "
                       "new tags as the tag editor does and prints the new path (set). A rename never "
                       "overwrites another file."});
  if (const std::optional<int> status = command.parse(args))
    return *status;
  const QStringList words = command.positionalArguments();
  const auto usageError = [&](const QString &message) { return command.usageError(message); };
  if (words.size() < 2)
    return usageError(QStringLiteral("give get or set and a file"));
  const QString &verb = words[0], &file = words[1];
  if (verb == u"get") {
    if (words.size() != 2)
      return usageError(QStringLiteral("get takes one file"));
    QTextStream(stdout) << Trim(GetTagsFromFileName(file)) << '\n';
    return 0;
  }
  if (verb == u"set") {
    if (words.size() < 3)
      return usageError(QStringLiteral("set takes a file and the tags"));
    const TagRename r = RenameWithTags(file, words.mid(2).join(u' '));
    if (!r.ok) {
      QTextStream(stderr) << "pictavo-cli tags: " << r.message << '\n';
      return kExitSomeFailed;
    }
    QTextStream(stdout) << r.newPath << '\n';
    return 0;
  }
  return usageError(QStringLiteral("unknown action ") + verb);
}

} // namespace pictavo::cli
