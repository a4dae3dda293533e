#pragma once
// Whole-file reads and writes for the settings tests, which compare files byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "platform/program_folders.h"

namespace pictavo::testing {

inline const QByteArray kBom("\xEF\xBB\xBF");

inline QByteArray readAll(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The program runs from dir, outside /opt, with "noinstall": its data folder is dir itself.
inline void UseProgramFolder(const QTemporaryDir &dir)
{
  FolderEnvironment env;
  env.exeFilePath = dir.filePath(QStringLiteral("pictavo"));
  env.programFolder = dir.path() + QLatin1Char('/');
  env.programFilesFolder = QStringLiteral("/opt/");
  env.noInstall = true;
  SetFolderEnvironmentOverride(env);
}

} // namespace pictavo::testing
