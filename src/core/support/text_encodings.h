#pragma once
// Percent, Base64 and hexadecimal encodings, and the scrambled hex form used to hide a value
// from casual reading (it is not encryption).

#include <QByteArray>
#include <QString>

namespace pictavo {

// RFC 3986 percent-encoding of the UTF-8 form; unreserved characters stay: 'a b/ü' -> 'a%20b%2F%C3%BC'.
QString UrlEncode(const QString &text);
QString Base64Encode(const QByteArray &bytes);
// Inserts a lone CR (byte 13) after every 64th byte.
QByteArray WrapAt64(const QByteArray &bytes);
QByteArray HexEncode(const QByteArray &bytes);
// A digit outside 0-9, A-F, a-f counts as 0; an odd last digit is ignored.
QByteArray HexDecode(const QByteArray &hex);
QString ScrambleHex(const QString &text, int key);
// The inverse of ScrambleHex with the same key.
QString UnscrambleHex(const QString &hex, int key);

} // namespace pictavo
