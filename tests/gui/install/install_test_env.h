#pragma once
// A private machine for one installation test: its own home with XDG folders and a desktop, a folder
// standing in for /opt (PICTAVO_TEST_PROGRAM_FILES), and a small program bundle to install - a
// script "pictavo" that notes the folder it was started in, "pictavo-cli", the real icons and the
// manifest naming them.

#include "install/installer_parameters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pictavo {

class InstallTestEnv {
public:
  InstallTestEnv()
  {
    for (const char *sub : {"home/.local/share", "home/.config", "home/Desktop", "home/Downloads", "runtime",
                            "tmp", "opt", "bundle/icons"})
      QDir().mkpath(path(QString::fromLatin1(sub)));
    // The runtime folder is made owner-only (0700), as the XDG rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // qputenv changes the whole process; these stay set after the object goes, and each new
    // InstallTestEnv points them at its own folders.
    const QList<QPair<const char *, QString>> vars{
        {"HOME", path(QStringLiteral("home"))},
        {"XDG_DATA_HOME", path(QStringLiteral("home/.local/share"))},
        {"XDG_CONFIG_HOME", path(QStringLiteral("home/.config"))},
        {"XDG_RUNTIME_DIR", path(QStringLiteral("runtime"))},
        {"TMPDIR", path(QStringLiteral("tmp"))},
        {"PICTAVO_TEST_PROGRAM_FILES", path(QStringLiteral("opt"))},
        {"PICTAVO_TEST_LAUNCHED", path(QStringLiteral("launched.txt"))},
    };
    for (const auto &[name, value] : vars)
      qputenv(name, value.toLocal8Bit());
    makeBundle();
  }

  // An empty name gives the temporary root itself.
  QString path(const QString &name = QString()) const
  {
    return name.isEmpty() ? dir_.path() : dir_.filePath(name);
  }
  // The trailing slash lets callers append names directly, e.g. opt() + "Orvane Software/".
  QString opt() const { return path(QStringLiteral("opt")) + u'/'; }
  QString bundle() const { return path(QStringLiteral("bundle")) + u'/'; }
  QString dataHome() const { return path(QStringLiteral("home/.local/share")); }
  QString desktop() const { return path(QStringLiteral("home/Desktop")); }

  // The current installer parameters with only the bundle folder changed to this test's bundle.
  InstallerParameters parameters() const
  {
    InstallerParameters p = CurrentInstallerParameters();
    p.bundleFolder = bundle();
    return p;
  }

  // Written into the manifest joined by newlines with a final newline, so the manifest names
  // exactly these seven files.
  static QStringList bundleFiles()
  {
    return {QStringLiteral("pictavo"),
            QStringLiteral("pictavo-cli"),
            QStringLiteral("icons/pictavo-48.png"),
            QStringLiteral("icons/pictavo-128.png"),
            QStringLiteral("icons/pictavo-256.png"),
            QStringLiteral("icons/pictavo.svg"),
            QStringLiteral("pictavo.manifest")};
  }

private:
  // qFatal stops the whole test run, since no test can go on without its bundle.
  void write(const QString &name, const QByteArray &bytes, bool executable = false)
  {
    QFile f(bundle() + name);
    if (!f.open(QIODevice::WriteOnly))
      qFatal("cannot write the test bundle");
    f.write(bytes);
    f.close();
    if (executable)
      f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
  }

  void makeBundle()
  {
    // The script writes its working folder to the file named by PICTAVO_TEST_LAUNCHED, which tests
    // read to see where the program was started.
    write(QStringLiteral("pictavo"), "#!/bin/sh\npwd > \"$PICTAVO_TEST_LAUNCHED\"\n", true);
    write(QStringLiteral("pictavo-cli"), "#!/bin/sh\nexit 0\n", true);
    for (const char *icon : {"pictavo-48.png", "pictavo-128.png", "pictavo-256.png", "pictavo.svg"})
      QFile::copy(QStringLiteral(PICTAVO_ICONS_DIR "/") + QString::fromLatin1(icon),
                  bundle() + QStringLiteral("icons/") + QString::fromLatin1(icon));
    write(QStringLiteral("pictavo.manifest"), bundleFiles().join(u'\n').toUtf8() + '\n');
  }

  // The folder and all in it are removed when the environment is destroyed.
  QTemporaryDir dir_;
};

} // namespace pictavo
