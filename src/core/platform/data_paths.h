#pragma once
// Bare file names placed in the data folder, the history files, and the program log's file name.

#include <QString>

namespace pictavo {

// History files in the data folder, appended with AppendStampedLine.
inline const QString kFlickrLogFile = QStringLiteral("flickr.log");
inline const QString kQueue1LogFile = QStringLiteral("queue1.log");
inline const QString kQueue2LogFile = QStringLiteral("queue2.log");
inline const QString kPendingAlertsFile = QStringLiteral("pending_alerts.log");

// An absolute path stays; anything else is joined to the data folder: 'pd_images.db' ->
// DataFolder() + 'pd_images.db'.
QString DataPath(const QString &name);
// A path without "/" goes through DataPath; then its folder is created and
// FormatStamp(now) + ": " + text is appended as a UTF-8 line (file with BOM, CR LF).
bool AppendStampedLine(const QString &path, const QString &text);
// The program log: the data folder joined with the executable's name plus ".log" (pictavo.log).
QString ProgramLogFileName();

} // namespace pictavo
