#pragma once
// Runs the built pictavo-cli (PICTAVO_CLI_PATH) for the pipeline command tests: to its end, or
// started and watched so a test can kill it at a moment it chooses. Every run gets the short
// timings (PICTAVO_FAST_TIMINGS=1) and the test's own runtime folder for the session slots.

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

namespace pictavo::testing {

struct CliResult {
  int exitCode = -1; // -1: it crashed or was killed
  QString out;
  QString err;
};

// How a run is started besides its arguments.
struct CliLaunch {
  // A program and its arguments that run pictavo-cli (its path and arguments follow them).
  QStringList wrapper;
  // Runs in the child before pictavo-cli starts (a lowered limit, an ignored signal).
  std::function<void()> inChild;
};

inline std::unique_ptr<QProcess> StartCli(const QStringList &args, const CliLaunch &launch = {})
{
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PICTAVO_FAST_TIMINGS"), QStringLiteral("1"));
  process->setProcessEnvironment(env);
  if (launch.inChild)
    process->setChildProcessModifier(launch.inChild);
  if (launch.wrapper.isEmpty())
    process->start(QStringLiteral(PICTAVO_CLI_PATH), args);
  else
    process->start(launch.wrapper.first(),
                   launch.wrapper.mid(1) + QStringList{QStringLiteral(PICTAVO_CLI_PATH)} + args);
  if (!process->waitForStarted(30000))
    qFatal("pictavo-cli did not start: %s", qPrintable(process->errorString()));
  return process;
}

inline CliResult Finish(QProcess &process, int timeoutMs = 180000)
{
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    qWarning("pictavo-cli ran too long; its error output: %s", process.readAllStandardError().constData());
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

inline CliResult RunCli(const QStringList &args, int timeoutMs = 180000)
{
  auto process = StartCli(args);
  return Finish(*process, timeoutMs);
}

inline CliResult RunCli(const QStringList &args, const CliLaunch &launch, int timeoutMs = 180000)
{
  auto process = StartCli(args, launch);
  return Finish(*process, timeoutMs);
}

// Picture files under folder by the names the user sees (no hidden file).
inline int VisibleFileCount(const QString &folder)
{
  int n = 0;
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

// A download worker's hidden transfer file under folder; empty when there is none.
inline QString PartFile(const QString &folder)
{
  QDirIterator it(folder, {QStringLiteral(".pictavo-*.part*")}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

inline bool PartFileExists(const QString &folder)
{
  return !PartFile(folder).isEmpty();
}

} // namespace pictavo::testing
