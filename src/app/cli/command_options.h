#pragma once
// How every pictavo-cli command reads its command line: QCommandLineParser with "--name value" and
// "--name=value", -h/--help listing the command's options one per line, usage errors that name the
// command and show its usage, and one set of exit statuses for all commands.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pictavo::cli {

// Exit statuses, the same for every command.
inline constexpr int kExitDone = 0;       // all done
inline constexpr int kExitSomeFailed = 1; // some lines failed or were skipped
inline constexpr int kExitUsage = 2;      // bad usage or bad input: a message, nothing written
inline constexpr int kExitBusy = 3;       // another instance holds what is needed
inline constexpr int kExitStopped = 130;  // interrupted (Ctrl-C, SIGTERM): the work is kept

// The exit statuses as --help lists them.
QString ExitStatusText();
// "pictavo-cli VERSION (built YYYY-MM-DD)".
QString VersionText();

struct CommandInfo {
  const char *name;
  const char *arguments; // what follows the options in the usage line ("FILE|-"); may be empty
  const char *summary;   // one sentence for --help
};

class CommandLine {
public:
  explicit CommandLine(const CommandInfo &info);

  // Adds an option to the parser and to the help text.
  void add(const QCommandLineOption &option);
  // Parses args (the command's own, after its name). Empty when the command goes on; otherwise the
  // exit status: kExitDone after --help was printed, kExitUsage after a usage error was printed.
  std::optional<int> parse(const QStringList &args);

  // "pictavo-cli NAME: message", the usage line and a pointer to --help, on stderr; kExitUsage.
  int usageError(const QString &message) const;
  // "usage: pictavo-cli NAME [options] ARGUMENTS"
  QString usageLine() const;
  QString helpText() const;

  bool isSet(const QString &name) const { return parser_.isSet(name); }
  QString value(const QString &name) const { return parser_.value(name); }
  QStringList values(const QString &name) const { return parser_.values(name); }
  QStringList positionalArguments() const { return parser_.positionalArguments(); }
  const QCommandLineParser &parser() const { return parser_; }

private:
  CommandInfo info_;
  QCommandLineParser parser_;
  QList<QCommandLineOption> options_;
};

} // namespace pictavo::cli
