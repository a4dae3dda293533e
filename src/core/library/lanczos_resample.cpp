#include "library/lanczos_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pictavo {

// Pixels are worked on as four bytes with alpha last, which is QImage's 32-bit layout in memory on
// little-endian machines.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixel byte order");

namespace {

// Weights are 2.14 fixed point: 14 fraction bits leave room for the negative lobes and for
// 255 × the largest tap sum in a 32-bit accumulator.
constexpr int kShift = 14;
constexpr int kOne = 1 << kShift;
constexpr double kRadius = 3.0;

double sinc(double x)
{
  if (x == 0.0)
    return 1.0;
  const double px = M_PI * x;
  return std::sin(px) / px;
}

double lanczos3(double x)
{
  x = std::fabs(x);
  return x < kRadius ? sinc(x) * sinc(x / kRadius) : 0.0;
}

// Reflects an index about the picture's edges (the pixel beyond the last is the last, and so on),
// repeatedly for pictures narrower than the kernel.
int mirror(int i, int n)
{
  const int period = 2 * n;
  int m = i % period;
  if (m < 0)
    m += period;
  return m < n ? m : period - 1 - m;
}

// For each output position: the first source index and the weights of a contiguous run of source
// pixels. Mirrored taps are folded onto the pixel they reflect to, so the inner loops never test
// an edge.
struct Contributions {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int16_t> weights; // `stride` per output position
  int stride = 0;
};

Contributions contributions(int srcLen, int dstLen)
{
  const double scale = double(srcLen) / dstLen;
  const double widen = std::max(1.0, scale);
  const double support = kRadius * widen;

  Contributions c;
  c.stride = std::min(srcLen, int(std::ceil(2 * support)) + 2);
  c.first.resize(dstLen);
  c.count.resize(dstLen);
  c.weights.assign(size_t(dstLen) * c.stride, 0);

  std::vector<double> folded(srcLen, 0.0);
  for (int i = 0; i < dstLen; ++i) {
    const double center = (i + 0.5) * scale;
    const int lo = int(std::floor(center - support));
    const int hi = int(std::ceil(center + support));
    int minIdx = srcLen, maxIdx = -1;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = lanczos3((j + 0.5 - center) / widen);
      if (w == 0.0)
        continue;
      const int m = mirror(j, srcLen);
      folded[m] += w;
      sum += w;
      minIdx = std::min(minIdx, m);
      maxIdx = std::max(maxIdx, m);
    }
    if (maxIdx < 0) { // cannot happen for a kernel this wide; keep the nearest pixel anyway
      minIdx = maxIdx = std::clamp(int(center), 0, srcLen - 1);
      folded[minIdx] = sum = 1.0;
    }
    // The run never exceeds the kernel's width nor the picture; the cap only guards the buffer.
    const int n = std::min(maxIdx - minIdx + 1, c.stride);
    int16_t *w = &c.weights[size_t(i) * c.stride];
    int total = 0, biggest = 0;
    for (int k = 0; k < n; ++k) {
      const int q = int(std::lround(folded[minIdx + k] / sum * kOne));
      w[k] = int16_t(q);
      total += q;
      if (std::abs(q) > std::abs(w[biggest]))
        biggest = k;
    }
    // Rounding must not change the sum: a flat area has to stay exactly flat.
    w[biggest] = int16_t(w[biggest] + (kOne - total));
    for (int k = minIdx; k <= maxIdx; ++k)
      folded[k] = 0.0;
    c.first[i] = minIdx;
    c.count[i] = n;
  }
  return c;
}

inline uint8_t clamp8(int32_t acc)
{
  acc >>= kShift;
  return uint8_t(acc < 0 ? 0 : (acc > 255 ? 255 : acc));
}

// Rows: every source row becomes dstW pixels of the intermediate picture.
void resampleRows(const QImage &src, int dstW, const Contributions &c, uint8_t *out, bool premultiplied)
{
  const int h = src.height();
  const size_t outStride = size_t(dstW) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = src.constScanLine(y);
    uint8_t *o = out + y * outStride;
    for (int x = 0; x < dstW; ++x) {
      const uint8_t *p = row + size_t(c.first[x]) * 4;
      const int16_t *w = &c.weights[size_t(x) * c.stride];
      const int n = c.count[x];
      int32_t a0 = kOne / 2, a1 = kOne / 2, a2 = kOne / 2, a3 = kOne / 2;
      for (int k = 0; k < n; ++k) {
        const int32_t wk = w[k];
        a0 += p[0] * wk;
        a1 += p[1] * wk;
        a2 += p[2] * wk;
        a3 += p[3] * wk;
        p += 4;
      }
      o[0] = clamp8(a0);
      o[1] = clamp8(a1);
      o[2] = clamp8(a2);
      o[3] = clamp8(a3);
      if (premultiplied) { // a colour may not exceed its alpha (byte 3 on little-endian ARGB32)
        o[0] = std::min(o[0], o[3]);
        o[1] = std::min(o[1], o[3]);
        o[2] = std::min(o[2], o[3]);
      }
      o += 4;
    }
  }
}

// Columns: dstH rows, each a weighted sum of whole intermediate rows, so the inner loop runs
// along memory and vectorises.
void resampleColumns(const uint8_t *in, int dstW, int dstH, const Contributions &c, QImage &dst,
                     std::vector<int32_t> &acc, bool premultiplied)
{
  const size_t n = size_t(dstW) * 4;
  acc.resize(n);
  for (int y = 0; y < dstH; ++y) {
    std::fill(acc.begin(), acc.end(), kOne / 2);
    const int16_t *w = &c.weights[size_t(y) * c.stride];
    for (int k = 0; k < c.count[y]; ++k) {
      const uint8_t *r = in + size_t(c.first[y] + k) * n;
      const int32_t wk = w[k];
      int32_t *a = acc.data();
      for (size_t i = 0; i < n; ++i)
        a[i] += r[i] * wk;
    }
    uint8_t *o = dst.scanLine(y);
    for (size_t i = 0; i < n; ++i)
      o[i] = clamp8(acc[i]);
    if (premultiplied) {
      for (size_t i = 0; i < n; i += 4) {
        o[i] = std::min(o[i], o[i + 3]);
        o[i + 1] = std::min(o[i + 1], o[i + 3]);
        o[i + 2] = std::min(o[i + 2], o[i + 3]);
      }
    }
  }
}

bool keepsFormat(QImage::Format f)
{
  switch (f) {
  case QImage::Format_Invalid:
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
  case QImage::Format_Indexed8:
    return false;
  default:
    return true;
  }
}

} // namespace

QImage ResampleLanczos3(const QImage &source, int width, int height)
{
  if (source.isNull() || width < 1 || height < 1)
    return source;
  if (source.width() == width && source.height() == height)
    return source;

  const bool alpha = source.hasAlphaChannel();
  const QImage::Format work = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  const QImage src = source.convertToFormat(work);

  // Per-thread buffers: the download worker and the main thread resample at the same time.
  thread_local std::vector<uint8_t> between;
  thread_local std::vector<int32_t> acc;

  const Contributions cx = contributions(src.width(), width);
  const Contributions cy = contributions(src.height(), height);
  between.resize(size_t(width) * 4 * src.height());
  resampleRows(src, width, cx, between.data(), alpha);

  QImage dst(width, height, work);
  if (dst.isNull())
    return source;
  resampleColumns(between.data(), width, height, cy, dst, acc, alpha);
  // A big one-off picture should not pin its buffer for the thread's lifetime.
  if (between.capacity() > (size_t(64) << 20))
    std::vector<uint8_t>().swap(between);

  dst.setDotsPerMeterX(source.dotsPerMeterX());
  dst.setDotsPerMeterY(source.dotsPerMeterY());
  if (source.format() != work && keepsFormat(source.format()))
    return dst.convertToFormat(source.format());
  return dst;
}

} // namespace pictavo
