// pictavo-cli: the program's core driven from a terminal, without windows.

#include "cli_commands.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>
#include <iterator>

namespace pictavo::cli {
namespace {

const Command kCommands[] = {
  {"version", "", [](const QStringList &) {
     QTextStream(stdout) << "pictavo-cli " << QCoreApplication::applicationVersion() << '\n';
     return 0;
   }},
  {"inspect", "[--url ADDRESS] [--site PREFIX] FILE|-", runInspect},
  {"thumb", "--fit width|height|box [--width W] [--height H] IN OUT", runThumb},
  {"tags", "get FILE | set FILE TAGS", runTags},
  {"search", "--pictures DIR [--data DIR] TEXT", runSearch},
  {"rate", "--data DIR [--services URL] [--key N] [--page URL] [--account NAME] [--picture-url URL] [--title TEXT] KEY N", runRate},
  {"save", kSaveUsage, runSave},
  {"sessions", kSessionsUsage, runSessions},
  {"db", kDbUsage, runDb},
};

int usage(int status)
{
  QTextStream err(stderr);
  err << "usage: pictavo-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command &c : kCommands)
    err << "  " << c.name << ' ' << c.usage << '\n';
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

  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h")
    return usage(args.isEmpty() ? 2 : 0);
  for (const Command &c : kCommands) {
    if (args[0] == QLatin1String(c.name))
      return c.run(args.mid(1));
  }
  QTextStream(stderr) << "pictavo-cli: unknown command \"" << args[0] << "\"\n";
  return usage(2);
}
