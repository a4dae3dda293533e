#pragma once
// The live update's clean-up marker: the program's file name and ".delete_temp" in the data folder
// ("pictavo.delete_temp"). It holds the path of a downloaded update package, deleted at the next start.

#include <QString>

namespace pictavo {

QString UpdateMarkerPath(const QString &dataFolder);
// Writes the package's path into the marker. False when it could not be written.
bool WriteUpdateMarker(const QString &dataFolder, const QString &packagePath);

struct MarkerCleanUpTiming {
  int retryMs = 200;
  int giveUpMs = 4000;
};

// At start: when the marker exists, deletes the file it names (silently), trying again every retryMs
// for up to giveUpMs while it is still there; then shows "Could not delete file: " and the path when it
// is. The marker goes in any case. Gives whether the named file is gone (true without a marker).
bool CleanUpAfterUpdate(const QString &dataFolder, MarkerCleanUpTiming timing = {});

} // namespace pictavo
