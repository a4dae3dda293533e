#pragma once
// The user's special folders, by the freedesktop (XDG) conventions. Returned without a trailing "/";
// empty when there is no such folder here.

#include <QString>

namespace pictavo {

// "Orvane Software": the company folder under the local (or roaming) data folder.
QString CompanyFolderName();

QString ProgramFilesFolder();    // /opt
QString LocalAppDataFolder();    // $XDG_DATA_HOME, else ~/.local/share
QString RoamingAppDataFolder();  // $XDG_CONFIG_HOME, else ~/.config
QString DesktopFolder();         // the XDG desktop folder
QString DesktopDirectory();      // the same folder
QString PicturesFolder();        // the XDG pictures folder
QString DownloadFolder();        // the XDG download folder
QString StartMenuFolder();       // ~/.local/share/applications (where .desktop entries go)
QString QuickLaunchFolder();     // none here: empty
QString WindowsFolder();         // none here: empty

} // namespace pictavo
