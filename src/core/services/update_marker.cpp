/*
 * Records a downloaded update package's path in a marker file in the data folder. At a later start
 * CleanUpAfterUpdate reads the path back and retries deleting that package until a deadline. It
 * then removes the marker either way.
 */
#include "services/update_marker.h"

#include "platform/program_folders.h"
#include "support/file_error.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/text_files.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace pictavo {

QString UpdateMarkerPath(const QString &dataFolder)
{
  return JoinPath(dataFolder, ExeName() + QStringLiteral(".delete_temp"));
}

bool WriteUpdateMarker(const QString &dataFolder, const QString &packagePath)
{
  try {
    WriteTextFile(UpdateMarkerPath(dataFolder), packagePath);
    return true;
  } catch (const FileError &) {
    return false;
  }
}

bool CleanUpAfterUpdate(const QString &dataFolder, MarkerCleanUpTiming timing)
{
  const QString marker = UpdateMarkerPath(dataFolder);
  if (!QFileInfo::exists(marker))
    return true;
  // An unreadable or blank marker gives an empty path, so nothing is deleted, gone stays true and
  // only the marker is removed.
  const QString package = Trim(TryReadTextFile(marker).value_or(QString()));
  bool gone = true;
  if (!package.isEmpty()) {
    // With the default 200 and 4000 ms this makes roughly twenty attempts before giving up.
    const QDeadlineTimer deadline(timing.giveUpMs);
    while (true) {
      DeleteFileReport(package, false);
      gone = !QFileInfo::exists(package);
      if (gone || deadline.hasExpired())
        break;
      QThread::msleep(ulong(timing.retryMs));
    }
    if (!gone)
      ShowError(QStringLiteral("Could not delete file: ") + package);
  }
  // The marker goes even when the package stays, so the error is shown once and not at every
  // start.
  DeleteFileIfExists(marker);
  return gone;
}

} // namespace pictavo
