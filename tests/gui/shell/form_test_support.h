#pragma once
// What the window tests share: short pipeline timings, an address nothing answers, a window made in
// a private test world, and a look at the files a folder holds.

#include "pipeline/pipeline_timing.h"
#include "shell/form_main.h"
#include "shell_test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <memory>

namespace pictavo {

// Port 1 on loopback: every transfer is refused at once, nothing leaves the machine.
inline const QString kNowhere = QStringLiteral("http://127.0.0.1:1");

inline PipelineTiming fastTiming()
{
  using namespace std::chrono_literals;
  PipelineTiming t;
  t.poll = 50ms;
  t.failurePause = 200ms;
  t.diskWait = 200ms;
  t.fetchTries = 1;
  return t;
}

inline TFormMain::Config formConfig(const ShellTestEnv &env, const QString &site = kNowhere)
{
  TFormMain::Config config;
  config.options.site = site;
  config.dataFolder = env.dataFolder();
  config.timing = fastTiming();
  config.listenForHandOver = false;
  return config;
}

inline QStringList filesUnder(const QString &folder)
{
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    out << it.next();
  out.sort();
  return out;
}

} // namespace pictavo
