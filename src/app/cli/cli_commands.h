#pragma once
// Each sub-command of pictavo-cli lives in its own file and is listed in main.cpp. A command gets its
// own arguments (after the command name), reads them with CommandLine (command_options.h) and
// returns one of the exit statuses listed there.

#include <QStringList>

namespace pictavo::cli {

struct Command {
  const char *name;
  const char *summary; // one line for the list of commands
  int (*run)(const QStringList &args);
};

int runInspect(const QStringList &args);
int runThumb(const QStringList &args);
int runTags(const QStringList &args);
int runSearch(const QStringList &args);
int runRate(const QStringList &args);
int runSave(const QStringList &args);
int runSessions(const QStringList &args);
int runDb(const QStringList &args);

} // namespace pictavo::cli
