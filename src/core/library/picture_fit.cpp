#include "library/picture_fit.h"

#include "library/error_pictures.h"
#include "library/jpeg_shrink.h"
#include "library/lanczos_resample.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace pictavo {

namespace {

// trunc(a × b / c) for non-negative sizes, exact in 64 bits.
int mulDiv(int a, int b, int c) { return int(qint64(a) * b / c); }

QSize atLeastOne(QSize s) { return {qMax(1, s.width()), qMax(1, s.height())}; }

QImage blankPicture()
{
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Reads a PNG or JPEG for fitting. An undecodable file gives a null picture.
QImage decodeForFit(const QString &path, QSize control, int mode, QSize *fullSize)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  if (!full.isValid() || full.isEmpty())
    return {};
  const bool jpeg = reader.format() == "jpeg";
  if (jpeg) {
    const FitPlan plan = PlanFit(full, control, mode);
    if (plan.resample) {
      const QSize load = JpegShrinkOnLoadSize(full, plan.picture);
      if (load != full)
        reader.setScaledSize(load);
    }
  }
  QImage picture;
  if (!reader.read(&picture))
    return {};
  // The JPEG decoder pads a cut-off file with grey and calls it a success; a truncated download
  // must show as broken, not as half a photograph.
  if (jpeg && JpegLooksTruncated(bytes))
    return {};
  *fullSize = full;
  return picture;
}

} // namespace

FitPlan PlanFit(QSize picture, QSize control, int mode)
{
  const int w = picture.width(), h = picture.height();
  const int W = control.width(), H = control.height();
  FitPlan plan{picture, control, false};
  if (w <= 0 || h <= 0 || mode < 0 || mode > 3)
    return plan; // an empty picture is left as it is; unknown modes load unscaled
  if (mode == fitWidth) {
    const int fittedH = mulDiv(h, W, w);
    if (w <= W && h <= fittedH) {
      plan.control = picture;
      return plan;
    }
    plan.picture = plan.control = atLeastOne({W, fittedH});
  } else if (mode == fitHeight) {
    const int fittedW = mulDiv(w, H, h);
    if (w <= fittedW && h <= H) {
      plan.control = picture;
      return plan;
    }
    plan.picture = plan.control = atLeastOne({fittedW, H});
  } else {
    const int b = mulDiv(w, H, h);
    const QSize fitted = W < b ? QSize(W, mulDiv(h, W, w)) : QSize(b, H);
    if (w <= W && h <= H) {
      plan.control = picture;
      return plan;
    }
    plan.picture = plan.control = atLeastOne(fitted);
  }
  plan.resample = true;
  return plan;
}

void FitPicture(ImageHolder &image, QImage picture, QSize fullSize, int mode)
{
  const FitPlan plan = PlanFit(fullSize, image.size(), mode);
  if (plan.resample)
    picture = ResampleLanczos3(picture, plan.picture.width(), plan.picture.height());
  image.setPicture(std::move(picture));
  image.resize(plan.control);
  if (mode == fitBox || mode == 3) {
    // The size the picture really has, so a caller sizing its control by these numbers never
    // stretches a small picture.
    image.lastFitWidth = plan.picture.width();
    image.lastFitHeight = plan.picture.height();
  }
}

FitResult LoadPictureFitted(ImageHolder &image, const QString &path, int mode)
{
  const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
  const QSize control = image.size();
  FitResult result;
  QImage picture;
  QSize full;

  if (ext == u".png" || ext == u".jpg" || ext == u".jpeg") {
    picture = decodeForFit(path, control, mode, &full);
    result.load = PictureLoad::Loaded;
    if (picture.isNull()) {
      picture = ErrorPicture();
      full = picture.size();
      result.load = PictureLoad::ErrorPicture;
    }
  } else if (ext == u".bmp" || ext == u".ico") {
    QImageReader reader(path, ext == u".bmp" ? "bmp" : "ico");
    if (!reader.read(&picture))
      return result; // Failed: the caller shows its own error picture
    full = picture.size();
    result.load = PictureLoad::Loaded;
  } else {
    picture = blankPicture();
    full = picture.size();
    result.load = PictureLoad::Blank;
    if (ext != u".gif") {
      result.load = PictureLoad::UnknownExtension;
      result.message = QStringLiteral("unknown picture extension: ") + ext;
    }
  }

  if (mode >= 4 || mode < 0) {
    image.setPicture(std::move(picture)); // unscaled; the control keeps its size
    return result;
  }
  FitPicture(image, std::move(picture), full, mode);
  return result;
}

} // namespace pictavo
