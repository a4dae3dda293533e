#pragma once
// The program's built-in error pictures. Drawn pixel by pixel from a tiny built-in glyph table, so
// they need no font database and work in the command-line program and in worker threads alike.

#include <QImage>

namespace pictavo {

// "ERROR101": shown in place of a PNG or JPEG file that cannot be decoded (128 x 64).
QImage ErrorPicture();
// The 64 x 64 error image that the strips and the local-copy view show when loading fails outright.
QImage BuiltInErrorImage();

} // namespace pictavo
