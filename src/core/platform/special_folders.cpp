#include "platform/special_folders.h"

#include "support/file_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace pictavo {
namespace {

// An XDG base folder: the variable when it holds an absolute path, else the fallback under home.
QString xdgBase(const char *variable, const QString &fallbackUnderHome)
{
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value))
    return WithoutSlash(QDir::cleanPath(value));
  return JoinPath(QDir::homePath(), fallbackUnderHome);
}

} // namespace

QString CompanyFolderName() { return QStringLiteral("Orvane Software"); }

// Tests install into a folder of their own instead of /opt; nothing else sets this variable.
QString ProgramFilesFolder()
{
  const QString standIn = qEnvironmentVariable("PICTAVO_TEST_PROGRAM_FILES");
  if (!standIn.isEmpty() && QDir::isAbsolutePath(standIn))
    return WithoutSlash(QDir::cleanPath(standIn));
  return QStringLiteral("/opt");
}

QString LocalAppDataFolder() { return xdgBase("XDG_DATA_HOME", QStringLiteral(".local/share")); }

QString RoamingAppDataFolder() { return xdgBase("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString DesktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString DesktopDirectory() { return DesktopFolder(); }

QString PicturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

QString DownloadFolder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

QString StartMenuFolder() { return JoinPath(LocalAppDataFolder(), QStringLiteral("applications")); }

QString QuickLaunchFolder() { return QString(); }

QString WindowsFolder() { return QString(); }

} // namespace pictavo
