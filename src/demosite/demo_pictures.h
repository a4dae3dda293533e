#pragma once
// Generated picture files of the demo site: a gradient with the picture id painted as
// seven-segment digits (no fonts needed), encoded as JPEG or PNG once per process.

#include "demo_catalogue.h"

#include <QByteArray>
#include <QSize>

namespace pictavo {

QSize demoPictureDimensions(const DemoPicture &picture, const QString &size);
// The encoded file; empty when the picture has no such size. Thread-safe; cached.
QByteArray demoPictureBytes(const DemoPicture &picture, const QString &size);
// A 48 x 48 JPEG for the owners' buddy icons.
QByteArray demoBuddyIconBytes(const QString &nsid);

} // namespace pictavo
