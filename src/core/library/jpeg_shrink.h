#pragma once
// Helpers for decoding JPEG files quickly when only a thumbnail is wanted.

#include <QByteArray>
#include <QSize>

namespace pictavo {

// The size to ask the JPEG reader for (QImageReader::setScaledSize) so that the decoder itself
// scales by 1/2, 1/4 or 1/8, choosing the smallest result that is still at least twice `target`
// both ways; `full` itself when no such reduction exists. The size is one the reader produces
// without a second smoothing pass of its own whenever the picture's dimensions allow.
// 4000x3000 for 200x150 -> 500x375; 4000x3000 for 1000x750 -> 4000x3000.
QSize JpegShrinkOnLoadSize(QSize full, QSize target);

// True when the last scan of the JPEG data has no end-of-image marker after it: a file cut off
// in transfer, which the decoder would otherwise pad with grey and report as fine.
bool JpegLooksTruncated(const QByteArray &bytes);

} // namespace pictavo
