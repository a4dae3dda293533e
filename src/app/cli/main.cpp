// pictavo-cli: the program's core driven from a terminal, without windows.

#include "cli_commands.h"
#include "command_options.h"

#include <QCoreApplication>
#include <QTextStream>

namespace pictavo::cli {
namespace {

// main also calls this, with no arguments, for --version and -V, so both spellings and the command
// print the same text.
int runVersion(const QStringList &)
{
  QTextStream(stdout) << VersionText() << '\n';
  return kExitDone;
}

// The table's order is the order of the usage listing. main matches the first argument exactly
// against each name, so a command is reachable once it has a row here.
const Command kCommands[] = {
  {"save", "save pictures, listings or pages of listings from the photo site", runSave},
  {"sessions", "list, resume or discard unfinished download sessions", runSessions},
  {"inspect", "tell what the program recognises on a saved page (JSON)", runInspect},
  {"search", "find saved pictures by a text of their path", runSearch},
  {"tags", "read or change the tags in a saved picture's file name", runTags},
  {"rate", "rate a picture with 1 to 5 stars", runRate},
  {"db", "check the pictures database or rescan the pictures folder", runDb},
  {"thumb", "make one thumbnail as the program makes them", runThumb},
  {"version", "print the version and build date", runVersion},
};

// When help was asked for (success status) the text goes to stdout; otherwise it goes to stderr.
// The given status is returned, so a caller can end with return usage(...).
int usage(int status)
{
  QTextStream stream(status == kExitDone ? stdout : stderr);
  stream << "Usage: pictavo-cli COMMAND [options] [ARGUMENTS]\n"
            "  or:  pictavo-cli COMMAND --help\n"
            "  or:  pictavo-cli --version\n\n"
            "Saves pictures from the photo site and works on the saved library, without a window.\n\n"
            "commands:\n";
  for (const Command &c : kCommands)
    stream << "  " << QString::fromLatin1(c.name).leftJustified(10) << c.summary << '\n';
  stream << '\n' << ExitStatusText();
  return status;
}

} // namespace
} // namespace pictavo::cli

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pictavo-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PICTAVO_VERSION));
  using namespace pictavo::cli;

  // The program's own name is dropped; each command later receives the arguments that follow its
  // name.
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty())
    return usage(kExitUsage);
  // Only the first argument is checked for help or version, so "save --help" reaches the save
  // command's own parser.
  if (args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help")
    return usage(kExitDone);
  if (args[0] == u"--version" || args[0] == u"-V")
    return runVersion({});
  for (const Command &c : kCommands) {
    if (args[0] == QLatin1String(c.name))
      return c.run(args.mid(1));
  }
  QTextStream(stderr) << "pictavo-cli: unknown command \"" << args[0] << "\"\n";
  return usage(kExitUsage);
}
