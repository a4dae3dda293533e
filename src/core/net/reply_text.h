#pragma once
// Turning a reply body into the text lines the callers read.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pictavo {

// Lines broken at CR LF, LF or CR; a break at the very end opens no further line; empty text gives
// no lines.
QStringList TextLines(const QString &text);

// The text of a body by its "Content-Type": "charset=utf-8" reads UTF-8, "charset=utf-16" UTF-16
// (little-endian unless a byte-order mark says otherwise), anything else the 8-bit code page
// (Latin-1: one character per byte). The tests are case-sensitive, as the service's replies expect.
QString DecodeByContentType(const QByteArray &body, const QString &contentType);

} // namespace pictavo
