#pragma once
// A private world for one window test: its own data folder, home, XDG folders and lock folder, so
// the named mutexes, the instance socket and every file the window writes stay inside a temporary
// folder and never meet a running program or another test.

#include "platform/program_folders.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pictavo {

class ShellTestEnv {
public:
  ShellTestEnv()
  {
    for (const char *sub : {"data", "home", "home/.local/share", "home/.config", "runtime", "tmp", "home/Pictures"})
      QDir().mkpath(dir_.filePath(QString::fromLatin1(sub)));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    apply();
  }
  ~ShellTestEnv() { SetFolderEnvironmentOverride(std::nullopt); }

  QString path(const QString &name = QString()) const { return name.isEmpty() ? dir_.path() : dir_.filePath(name); }
  QString dataFolder() const { return path(QStringLiteral("data")) + u'/'; }
  QString sessionFolder() const { return dataFolder() + QStringLiteral("flickr_sessions/"); }

  // The environment a spawned program gets: the same folders as this process.
  QProcessEnvironment processEnvironment() const
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
  }

private:
  void apply()
  {
    const QProcessEnvironment env = processEnvironment();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
      qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    FolderEnvironment folders = CurrentFolderEnvironment();
    folders.programFolder = dataFolder();
    folders.noInstall = true;
    SetFolderEnvironmentOverride(folders);
  }

  QTemporaryDir dir_;
};

} // namespace pictavo
