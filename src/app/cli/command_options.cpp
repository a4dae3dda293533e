/*
 * Builds each pictavo-cli command's command line on QCommandLineParser. The constructor sets the
 * parsing modes and adds -h/--help. add() feeds both the parser and the options_ list that the
 * help text is drawn from, so an option given straight to parser_ would parse but never show in
 * --help. parse() answers --help before the parser sees anything, and both help and usage errors
 * start from the same usageLine().
 */
#include "command_options.h"

#include "support/file_markers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

namespace pictavo::cli {

namespace {

const QCommandLineOption kHelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Show this help and exit."));

// "-h, --help" or "--size SIZE".
QString optionNames(const QCommandLineOption &option)
{
  // A one-letter name gets one dash and any longer name two; the value name follows after a blank
  // only when the option takes a value.
  QStringList names;
  for (const QString &name : option.names())
    names << (name.size() == 1 ? u"-"_qs : u"--"_qs) + name;
  QString text = names.join(u", "_qs);
  if (!option.valueName().isEmpty())
    text += u' ' + option.valueName();
  return text;
}

// The text broken at blanks into lines of at most width characters.
QString wrapped(const QString &text, int width)
{
  QString out, line;
  for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
    // A break is made only before a word, never inside one, so a word longer than width still
    // stands alone on a line longer than width.
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      out += line + u'\n';
      line.clear();
    }
    line += (line.isEmpty() ? QString() : u" "_qs) + word;
  }
  return out + line;
}

} // namespace

QString ExitStatusText()
{
  return QStringLiteral("exit status:\n"
                        "  0    all done\n"
                        "  1    some lines failed or were skipped\n"
                        "  2    bad usage or bad input (nothing written)\n"
                        "  3    another instance holds what is needed\n"
                        "  130  interrupted; the work is kept in the session\n");
}

QString VersionText()
{
  QString text = u"pictavo-cli "_qs + QCoreApplication::applicationVersion();
  // When ExeLinkDate gives no valid date the version stands alone; left(10) keeps the YYYY-MM-DD
  // part of the ISO date in UTC.
  const QDateTime built = ExeLinkDate(QCoreApplication::applicationFilePath());
  if (built.isValid())
    text += u" (built "_qs + built.toUTC().toString(Qt::ISODate).left(10) + u')';
  return text;
}

CommandLine::CommandLine(const CommandInfo &info) : info_(info)
{
  // Options may follow the addresses, as users of other downloaders type them.
  parser_.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  // In this mode "-size" is read as the long option size, not as the short options s, i, z and e.
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  add(kHelpOption);
}

void CommandLine::add(const QCommandLineOption &option)
{
  parser_.addOption(option);
  options_.append(option);
}

std::optional<int> CommandLine::parse(const QStringList &args)
{
  // Help wins over every other problem of the line: "save --help" needs no address.
  if (args.contains(u"-h"_qs) || args.contains(u"--help"_qs)) {
    QTextStream(stdout) << helpText();
    return kExitDone;
  }
  // QCommandLineParser::parse takes the program name as its first element, so the command's name
  // goes in front of its own arguments.
  if (!parser_.parse(QStringList{u"pictavo-cli "_qs + QLatin1String(info_.name)} + args))
    return usageError(parser_.errorText());
  return std::nullopt;
}

int CommandLine::usageError(const QString &message) const
{
  QTextStream(stderr) << "pictavo-cli " << info_.name << ": " << message << '\n'
                      << usageLine() << "\ntry \"pictavo-cli " << info_.name << " --help\" for more\n";
  return kExitUsage;
}

QString CommandLine::usageLine() const
{
  QString line = u"usage: pictavo-cli "_qs + QLatin1String(info_.name) + u" [options]"_qs;
  // A null or an empty arguments string leaves the usage line ending at [options].
  if (info_.arguments && *info_.arguments)
    line += u' ' + QLatin1String(info_.arguments);
  return line;
}

QString CommandLine::helpText() const
{
  QString text = usageLine() + u"\n\n"_qs + wrapped(QLatin1String(info_.summary), 80) + u"\n\noptions:\n"_qs;
  int width = 0;
  // The widest option names set the column: with "-h, --help" (10 characters) the widest, every
  // description starts after 2 + 10 + 2 = 14 characters.
  for (const QCommandLineOption &option : options_)
    width = std::max(width, int(optionNames(option).size()));
  for (const QCommandLineOption &option : options_)
    text += u"  "_qs + optionNames(option).leftJustified(width + 2) + option.description() + u'\n';
  return text + u'\n' + ExitStatusText();
}

} // namespace pictavo::cli
