#pragma once
// Lanczos-3 resampling of pictures: the one scaler every thumbnail and preview goes through.

#include <QImage>

namespace pictavo {

// The picture resized to width x height with the separable Lanczos-3 kernel
// (sinc(x)·sinc(x/3) for |x| < 3): rows first, then columns. When shrinking, the kernel is widened
// by the reduction factor so that every source pixel contributes; pixels beyond the edges are
// mirrored; every channel is clamped to 0..255. The result has the source's pixel format, except
// that palette and 1-bit pictures come back as 32-bit (re-quantising a thumbnail helps nobody).
// An empty source, or a target below 1 x 1, gives the source back unchanged.
//
// Safe to call from several threads at once: the working buffers are per thread.
QImage ResampleLanczos3(const QImage &source, int width, int height);

} // namespace pictavo
