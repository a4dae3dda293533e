#pragma once
// The picture behind an image control, without the control: the windows' image widgets, the
// selection panel's thumbnails and the download worker's preview all hold one of these, so the
// loading and fitting rules run (and are tested) without any widget.

#include <QImage>
#include <QSize>

namespace pictavo {

class ImageHolder {
public:
  ImageHolder() = default;
  ImageHolder(int width, int height) : width_(width), height_(height) {}

  // The control's size; fitting reads it on entry and leaves the fitted size here.
  int width() const { return width_; }
  int height() const { return height_; }
  QSize size() const { return {width_, height_}; }
  void resize(int width, int height)
  {
    width_ = width;
    height_ = height;
  }
  void resize(QSize s) { resize(s.width(), s.height()); }

  const QImage &picture() const { return picture_; }
  void setPicture(QImage picture) { picture_ = std::move(picture); }

  // The size the last box fit ended with. Kept per holder, not per program: the download worker
  // fits its own preview while the main thread fits the windows' pictures.
  int lastFitWidth = 0;
  int lastFitHeight = 0;

private:
  int width_ = 0;
  int height_ = 0;
  QImage picture_;
};

} // namespace pictavo
