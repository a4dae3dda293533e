#pragma once
// The three ways from a recognised picture page to the address of its file: the size the page
// shows, the zoom page, the sizes pages. Window-free and thread-free: the saver thread runs it,
// and so can a test or the command line.

#include "pipeline/saver/page_fetch.h"
#include "recognition/image_data.h"

#include <QString>
#include <QStringList>

namespace pictavo {

// The item index of the size choice "Current", "Large", "Original".
enum class RequestedSize { Current = 0, Large = 1, Original = 2 };
RequestedSize RequestedSizeOf(int itemIndex);

struct PictureAddress {
  QString fileUrl;    // empty: no file found, nothing is queued
  QString sizeLetter; // "O", "L", "M", or "x" for the size shown on the picture page
  // The report that ended the search; empty when it ended without one (no picked tag, no size
  // named on the page) or when a file was found.
  QString failure;
  QStringList reports; // every report of the search, in order
  bool found() const { return !fileUrl.isEmpty(); }
};

// By PageVersion: 1 takes the zoom page for Large or Original when all sizes are available and the
// shown picture otherwise; 2 takes the sizes pages; any other version finds nothing.
PictureAddress FindPictureAddress(const TImageData &data, RequestedSize size, const SaverEnvironment &env);

// The three ways on their own. letter is "L" or "O" for the zoom page, "L", "O" or "M" for the
// sizes pages.
PictureAddress SaveFromImagesStr(const TImageData &data, const SaverEnvironment &env);
PictureAddress SaveFromZoomPage(const TImageData &data, const QString &letter, const SaverEnvironment &env);
PictureAddress SaveFromSizesPage(const TImageData &data, const QString &letter, const SaverEnvironment &env);

// The zoom page of a picture at "l" or "o": site prefix +
// "/photo_zoom.gne?id=...&context=photostream&size=..."
QString ZoomPageAddress(const QString &sitePrefix, const QString &imageId, const QString &sizeLetter);
// The sizes page of a picture page at "o", "l" or "m": the page address cut before "/in/" and
// "/sizes/<x>/".
QString SizesPageAddress(const QString &pageUrl, const QString &sizeLetter);

// One picture made ready for the picture queue.
struct PicturePlan {
  PictureAddress address;
  QString queueLine; // empty when nothing is to be queued
  QString fileName;  // the file name the line will be saved under (without its folder)
  QString failure;   // why nothing is queued, when a reason was reported
  bool ok() const { return !queueLine.isEmpty(); }
};

inline const QString kCancelInProgressNotice =
    QStringLiteral("queue is being canceled. please try again in 5 seconds.");

// FindPictureAddress, then the q1 line for it with the user's tags and the target folder. While
// a cancel is in progress nothing is queued and the failure is kCancelInProgressNotice.
PicturePlan PlanPictureSave(const TImageData &data, RequestedSize size, const QString &userTags,
                            const QString &downloadFolder, const SaverEnvironment &env);

} // namespace pictavo
