#pragma once
// Runs the built pictavo-cli (its path comes from the build as PICTAVO_CLI_PATH) as a user would.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct CliRun {
  int exitCode = -1; // -1 when the process crashed
  QString out;       // trimmed
  QString err;
};

inline CliRun cli(const QStringList &args)
{
  QProcess process;
  process.start(QStringLiteral(PICTAVO_CLI_PATH), args);
  if (!process.waitForStarted(30000) || !process.waitForFinished(60000))
    qFatal("pictavo-cli did not run: %s", qPrintable(process.errorString()));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
          QString::fromUtf8(process.readAllStandardError())};
}
