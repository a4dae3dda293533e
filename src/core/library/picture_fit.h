#pragma once
// Loading a picture file into an image holder and fitting it to the holder's size: the one routine
// behind every picture the program shows smaller than it is.

#include "library/image_holder.h"

#include <QSize>
#include <QString>

namespace pictavo {

// Fit modes of LoadPictureFitted. 2 and 3 both fit into the box; 4 and above load unscaled.
constexpr int fitWidth = 0;
constexpr int fitHeight = 1;
constexpr int fitBox = 2;

// What fitting a picture of one size into a holder of another gives. Sizes are truncated toward
// zero from the exact quotients, never rounded; a picture that already fits is never enlarged.
struct FitPlan {
  QSize picture;  // the picture's size after fitting
  QSize control;  // the holder's size after fitting
  bool resample = false;
};
// fitWidth:  1600x1200 into width 200  -> 200x150;    100x80 into width 200 -> 100x80, no resample.
// fitHeight: 1600x1200 into height 150 -> 200x150.
// fitBox:    1024x768 into 177x74 -> 98x74;  2000x500 into 177x74 -> 177x44.
// A dimension that truncates to 0 is shown as 1 pixel.
FitPlan PlanFit(QSize picture, QSize control, int mode);

enum class PictureLoad {
  Loaded,           // the file's picture, fitted
  ErrorPicture,     // a PNG or JPEG that could not be decoded: the "ERROR101" picture, fitted
  Blank,            // a ".gif": a blank 100 x 100 picture
  UnknownExtension, // a blank 100 x 100 picture, and `message` to show
  Failed,           // a ".bmp" or ".ico" that could not be read: the holder is left as it was
};

struct FitResult {
  PictureLoad load = PictureLoad::Failed;
  QString message; // for UnknownExtension: "unknown picture extension: .tif"
  bool ok() const { return load != PictureLoad::Failed; }
};

// Loads `path` into `image` by its lower-cased extension (".png", ".jpg", ".jpeg", ".bmp", ".ico";
// ".gif" and others give a blank picture) and fits it to the holder's size by `mode`, shrinking
// with the Lanczos-3 resample. The holder ends with the fitted size; a box fit also sets
// lastFitWidth/lastFitHeight. A JPEG much larger than its fitted size is decoded at a reduced
// scale first (never below twice the fitted size), which is where most of the time goes otherwise.
// May run on any thread for a holder that thread alone uses.
FitResult LoadPictureFitted(ImageHolder &image, const QString &path, int mode);

// The same fitting applied to a picture already in memory (what LoadPictureFitted does after
// decoding). Exposed for the cache, which loads its own PNGs.
void FitPicture(ImageHolder &image, QImage picture, QSize fullSize, int mode);

} // namespace pictavo
