/*
 * Draws the two error images straight into RGB32 pixels using a small glyph table, a clipped
 * rectangle fill and a frame helper. Text is drawn as scaled squares, one square for each set bit
 * of a glyph row.
 */
#include "library/error_pictures.h"

#include <QRgb>

namespace pictavo {

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel.
struct Glyph {
  char c;
  unsigned char rows[7];
};
constexpr Glyph kGlyphs[] = {
  {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
  {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
  {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
  {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
  {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
};

// A linear search; a character without a glyph gives nullptr.
const Glyph *glyph(char c)
{
  for (const Glyph &g : kGlyphs) {
    if (g.c == c)
      return &g;
  }
  return nullptr;
}

void fillRect(QImage &img, int x0, int y0, int w, int h, QRgb colour)
{
  // Clipped to the image, so the parts of a rectangle that fall outside are dropped and a negative
  // origin is allowed.
  for (int y = qMax(0, y0); y < qMin(img.height(), y0 + h); ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = qMax(0, x0); x < qMin(img.width(), x0 + w); ++x)
      line[x] = colour;
  }
}

void drawText(QImage &img, const char *text, int x, int y, int scale, QRgb colour)
{
  // Each character advances six units, five columns plus a gap; an unknown character is skipped
  // but still takes up its space.
  for (const char *p = text; *p; ++p, x += 6 * scale) {
    const Glyph *g = glyph(*p);
    if (!g)
      continue;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        // Column 0 tests bit 4 (0x10) and column 4 tests bit 0.
        if (g->rows[row] & (0x10 >> col))
          fillRect(img, x + col * scale, y + row * scale, scale, scale, colour);
      }
    }
  }
}

void drawFrame(QImage &img, int thickness, QRgb colour)
{
  // Each band is thickness pixels deep along one edge, and the bands overlap at the corners.
  fillRect(img, 0, 0, img.width(), thickness, colour);
  fillRect(img, 0, img.height() - thickness, img.width(), thickness, colour);
  fillRect(img, 0, 0, thickness, img.height(), colour);
  fillRect(img, img.width() - thickness, 0, thickness, img.height(), colour);
}

constexpr QRgb kBack = qRgb(0xF2, 0xF2, 0xF2);
constexpr QRgb kRed = qRgb(0xC0, 0x10, 0x10);

} // namespace

QImage ErrorPicture()
{
  QImage img(128, 64, QImage::Format_RGB32);
  img.fill(kBack);
  // A red band two pixels wide along every edge.
  drawFrame(img, 2, kRed);
  // "ERROR101": 8 glyphs 6 units apart at scale 2 = 96 x 14 pixels, centred.
  drawText(img, "ERROR101", (128 - 94) / 2, (64 - 14) / 2, 2, kRed);
  return img;
}

QImage BuiltInErrorImage()
{
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(kBack);
  drawFrame(img, 2, kRed);
  // For each i, a 3 x 3 square is centred on (i, i) and another on (63 - i, i), which draws both
  // diagonals running from 8 to 55 pixels in.
  for (int i = 8; i < 56; ++i) { // a cross, three pixels thick
    fillRect(img, i - 1, i - 1, 3, 3, kRed);
    fillRect(img, 63 - i - 1, i - 1, 3, 3, kRed);
  }
  return img;
}

} // namespace pictavo
