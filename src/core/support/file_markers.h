#pragma once
// Version and build-time markers embedded in our executables, found by scanning a file's bytes, so
// they work on any file (an installed copy, a downloaded update) without loading it.
//
// The markers are NUL-terminated strings compiled into every executable:
//   "PICTAVO_VERSION_MARKER:" major.minor.release.build   e.g. PICTAVO_VERSION_MARKER:1.0.0.10
//   "PICTAVO_BUILD_TIME_MARKER:" yyyy-mm-ddThh:mm:ssZ     (UTC)
// The first well-formed occurrence counts; a prefix followed by anything else is skipped.

#include <QDateTime>
#include <QString>

namespace pictavo {

inline constexpr char kVersionMarkerPrefix[] = "PICTAVO_VERSION_MARKER:";
inline constexpr char kBuildTimeMarkerPrefix[] = "PICTAVO_BUILD_TIME_MARKER:";

// The text after the first occurrence of prefix that satisfies valid; empty when none.
QString FindFileMarker(const QString &path, const char *prefix, bool (*valid)(const QString &value));

// '1.0.0 build:10' for a file carrying the version 1.0.0.10; "debug build:0" when it has none.
QString FileVersionText(const QString &path);
// The build time of an executable as a UTC date-time; invalid when the file has no marker.
QDateTime ExeLinkDate(const QString &path);

} // namespace pictavo
