#pragma once
// The user an installation is for. Started normally, that is the user running the program. Started
// again with administrator rights through pkexec, the process runs as root but the shortcuts, the
// installation record and moved data files still belong to the user who asked (PKEXEC_UID): they go
// into that user's folders and are handed to that user.

#include <QString>

#include <sys/types.h>

namespace pictavo {

struct InstallUser {
  QString home;
  QString localAppData;   // XDG data home: data folders, the installation record, menu entries, icons
  QString roamingAppData; // XDG config home
  QString desktopFolder;  // XDG desktop folder
  // Owner for what is written on the user's behalf; -1: the process's own user (no change of owner).
  uid_t uid = uid_t(-1);
  gid_t gid = gid_t(-1);

  bool changesOwner() const { return uid != uid_t(-1); }
};

// The invoking user when this process runs as root under pkexec; otherwise the process's own user
// with the folders of its environment.
InstallUser CurrentInstallUser();
// The user with this id, folders by the XDG defaults under the home (and the desktop folder named in
// the user's user-dirs.dirs). Empty home when there is no such user.
InstallUser InstallUserFromUid(uid_t uid);

// Hands path to the user (no-op for the process's own user). With parentsUpTo, every folder between
// the path and that folder is handed over too, so folders created on the way belong to the user.
void GiveToUser(const InstallUser &user, const QString &path, const QString &parentsUpTo = QString());

} // namespace pictavo
