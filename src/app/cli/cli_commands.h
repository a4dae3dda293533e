#pragma once
// Each sub-command of pictavo-cli lives in its own file and is listed in main.cpp.
// A command gets its own arguments (after the command name) and returns the exit status:
// 0 success, 1 the work failed, 2 bad arguments or unreadable input.

#include <QStringList>

namespace pictavo::cli {

struct Command {
  const char *name;
  const char *usage; // one line: arguments after the command name
  int (*run)(const QStringList &args);
};

// pictavo-cli inspect [--url ADDRESS] [--site PREFIX] FILE|-
int runInspect(const QStringList &args);
// pictavo-cli thumb --fit width|height|box --width W --height H IN OUT
int runThumb(const QStringList &args);
// pictavo-cli tags get FILE | tags set FILE TAGS
int runTags(const QStringList &args);
// pictavo-cli search --pictures DIR [--data DIR] TEXT
int runSearch(const QStringList &args);
// pictavo-cli rate --data DIR [--services URL] [--key N] ... KEY N
int runRate(const QStringList &args);

// pictavo-cli save [--size current|large|original] [--tags T] [--folder SUBFOLDER] ... URL...
int runSave(const QStringList &args);
inline constexpr char kSaveUsage[] =
    "[--size current|large|original] [--tags T] [--folder SUBFOLDER] [--pictures DIR] [--site PREFIX] "
    "[--all-pages | --pages A-B] [--skip-private] [--cookies FILE] [--data DIR] URL...";
// pictavo-cli sessions [--resume|--discard] [--data DIR] ...
int runSessions(const QStringList &args);
inline constexpr char kSessionsUsage[] =
    "[--resume|--discard] [--data DIR] [--pictures DIR] [--site PREFIX] [--skip-private] [--cookies FILE]";
// pictavo-cli db check|rescan [--data DIR] [--pictures DIR]
int runDb(const QStringList &args);
inline constexpr char kDbUsage[] = "check|rescan [--data DIR] [--pictures DIR]";

// Reads the value of the option args[i], given as "--name=value" or as "--name value": strips
// "=value" from name and leaves i on the last argument used. False when the value is missing.
inline bool TakeOptionValue(const QStringList &args, qsizetype &i, QString &name, QString &value)
{
  const qsizetype eq = name.indexOf(u'=');
  if (eq > 0) {
    value = name.mid(eq + 1);
    name.truncate(eq);
    return true;
  }
  if (i + 1 < args.size()) {
    value = args[++i];
    return true;
  }
  return false;
}

} // namespace pictavo::cli
