#pragma once
// The picture a single-picture page describes: a plain value record, copied whole between the
// window, the page expansion worker and the picture saver.

#include <QString>
#include <QStringList>

namespace pictavo {

struct TImageData {
  QString ImageId;       // digits only ("-1" when the id marker held none); empty: no picture
  QString ImageSecretID; // second part of the picture's file names on the picture servers
  QString ImageName;     // the picture's title
  QString ImageIdX;      // ImageId + "_" + ImageSecretID, set only when both are known
  bool AllSizesAvailable = false;
  QStringList ImagesStr; // attribute text of every img tag of the page, in page order
  QString PageUrl;
  qint32 PageVersion = 0; // 1: read from the page's script variables, 2: from link and meta tags

  bool operator==(const TImageData &) const = default;
};

} // namespace pictavo
