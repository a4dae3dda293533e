#pragma once
// The pictures folder as the window keeps it: the value of "[edOutputPath.Text]" in the second
// settings file ("pictavo2.ini") of the data folder, or in the first ("pictavo.ini") while only
// that one exists (the window copies the first to the second on its next start). Read-only: the
// command line takes the user's folder from here instead of guessing a default.

#include <QString>

namespace pictavo {

// The setting as typed (not resolved, nothing created); empty when no settings file names one.
QString PicturesFolderFromSettingsFiles(const QString &dataFolder);

} // namespace pictavo
