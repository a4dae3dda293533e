#pragma once
// What the window tests share: short pipeline timings, an address nothing answers, a window made in
// a private test world, a look at the files a folder holds, and a click on a link label.

#include "pipeline/pipeline_timing.h"
#include "recognition/webengine_environment.h"
#include "shell/form_main.h"
#include "shell_test_env.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QStringList>
#include <QTest>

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
  t.pageFetchInterval = 0ms;
  t.rateLimitBackoff = 20ms;
  return t;
}

inline TFormMain::Config formConfig(const ShellTestEnv &env, const QString &site = kNowhere)
{
  TFormMain::Config config;
  config.options.site = site;
  config.dataFolder = env.dataFolder();
  config.timing = fastTiming();
  config.listenForHandOver = false;
  // A test that wants the silent update check sets its delay.
  config.updateCheckDelay.reset();
  return config;
}

// Hidden files count by default: a transfer's leftover is one.
inline QStringList filesUnder(const QString &folder, QDir::Filters filters = QDir::Files | QDir::Hidden)
{
  QStringList out;
  QDirIterator it(folder, filters, QDirIterator::Subdirectories);
  while (it.hasNext())
    out << it.next();
  out.sort();
  return out;
}

// The saved pictures under a pictures folder (and any leftover of a transfer): its files but for the
// strips' thumbnail cache.
inline QStringList picturesUnder(const QString &folder)
{
  QStringList out = filesUnder(folder);
  out.removeIf([](const QString &path) { return path.contains(u"/thumbs/"); });
  return out;
}

// A click on the start of a link label's text, where its link is.
inline void clickLink(QLabel *label)
{
  const QPoint at(label->contentsRect().left() + label->fontMetrics().horizontalAdvance(u"ed"_qs),
                  label->height() / 2);
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
}

// The main() of a window test: the window embeds Chromium, whose flags go in before the application
// exists.
template <typename Test> int RunWindowTests(int argc, char **argv)
{
  WebEngineEnvironmentOptions web;
  web.noGpu = true;
  PrepareWebEngineEnvironment(web);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

} // namespace pictavo
