/*
 * Works out which user an installation is for and hands files over to them. When running as root
 * under pkexec, the user comes from the invoking uid's passwd entry; otherwise the current
 * session's folders are used. GiveToUser changes the owner of a path and of the newly made parents
 * above it.
 */
#include "install/install_user.h"

#include "platform/special_folders.h"
#include "support/file_paths.h"
#include "support/text_files.h"

#include <QDir>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace pictavo {
namespace {

// XDG_DESKTOP_DIR="$HOME/Desktop" in the user's user-dirs.dirs; else ~/Desktop.
QString desktopFolderOf(const QString &home, const QString &configHome)
{
  // Only the first XDG_DESKTOP_DIR line counts. After $HOME is replaced, a path that is still
  // relative falls back to ~/Desktop, as does a missing file or line.
  const auto text = TryReadTextFile(JoinPath(configHome, QStringLiteral("user-dirs.dirs")));
  if (text) {
    static const QRegularExpression line(QStringLiteral("^XDG_DESKTOP_DIR=\"([^\"]*)\""),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(*text);
    if (m.hasMatch()) {
      QString dir = m.captured(1);
      dir.replace(QStringLiteral("$HOME"), home);
      if (QDir::isAbsolutePath(dir))
        return WithoutSlash(QDir::cleanPath(dir));
    }
  }
  return JoinPath(home, QStringLiteral("Desktop"));
}

} // namespace

InstallUser InstallUserFromUid(uid_t uid)
{
  InstallUser user;
  const passwd *pw = getpwuid(uid);
  // With no passwd entry the user comes back empty; CurrentInstallUser sees the empty home and
  // falls back.
  if (!pw || !pw->pw_dir)
    return user;
  user.home = WithoutSlash(QString::fromLocal8Bit(pw->pw_dir));
  user.localAppData = JoinPath(user.home, QStringLiteral(".local/share"));
  user.roamingAppData = JoinPath(user.home, QStringLiteral(".config"));
  user.desktopFolder = desktopFolderOf(user.home, user.roamingAppData);
  user.uid = uid;
  user.gid = pw->pw_gid;
  return user;
}

InstallUser CurrentInstallUser()
{
  bool ok = false;
  const uint invoker = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
  // Only when running as root for a non-root invoker. An unset or unparsable PKEXEC_UID, or an
  // invoker of 0, leads to the current user.
  if (ok && geteuid() == 0 && invoker != 0) {
    InstallUser user = InstallUserFromUid(uid_t(invoker));
    if (!user.home.isEmpty())
      return user;
  }
  // This fallback fills only the folders; uid and gid keep their defaults.
  InstallUser user;
  user.home = QDir::homePath();
  user.localAppData = LocalAppDataFolder();
  user.roamingAppData = RoamingAppDataFolder();
  user.desktopFolder = DesktopFolder();
  return user;
}

void GiveToUser(const InstallUser &user, const QString &path, const QString &parentsUpTo)
{
  if (!user.changesOwner())
    return;
  QString p = WithoutSlash(path);
  const QString stop = WithoutSlash(parentsUpTo);
  // lchown: a link is handed over itself, never what it points to.
  if (lchown(QFile::encodeName(p).constData(), user.uid, user.gid) != 0)
    return;
  // Parents are handed over only when path lies below parentsUpTo. Tracing "/a/b/c" with stop
  // "/a": "/a/b/c" is handed over, then "/a/b", and the loop ends at "/a" itself. A failed lchown
  // stops the walk.
  if (stop.isEmpty() || !p.startsWith(stop + u'/'))
    return;
  while (true) {
    p = WithoutSlash(ParentFolder(p));
    if (p.size() <= stop.size())
      break;
    if (lchown(QFile::encodeName(p).constData(), user.uid, user.gid) != 0)
      break;
  }
}

} // namespace pictavo
