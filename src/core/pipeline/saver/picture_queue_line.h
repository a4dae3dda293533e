#pragma once
// The q1 line a saved picture becomes: file address, description, size letter, page, folder.

#include "recognition/image_data.h"

#include <QString>

namespace pictavo {

// Key, a blank and the title; with tags, " [tags] " and the tags made safe for a file name with
// every "_" then a blank. Any "|" becomes "_", so the description is always one line field.
QString PictureDescription(const QString &imageId, const QString &secretId, const QString &imageName,
                           const QString &tags);

// fileUrl | description | sizeLetter | PageUrl | folder.
QString BuildPictureQueueLine(const QString &fileUrl, const TImageData &data, const QString &tags,
                              const QString &folder, const QString &sizeLetter);

} // namespace pictavo
