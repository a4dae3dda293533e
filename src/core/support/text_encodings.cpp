/*
 * Converts text and bytes to percent, Base64 and upper-case hex forms, and scrambles text under a
 * key cut to 16 bits into hex and back. The scramble keeps a 16-bit state and XORs each byte with
 * the state's high byte. The state then advances on the scrambled byte, so UnscrambleHex advances
 * on its input byte and both sides stay in step.
 */
#include "support/text_encodings.h"

#include <QUrl>

namespace pictavo {

namespace {
// Fixed keystream constants of ScrambleHex; whoever reads a scrambled value back uses the same.
constexpr quint32 kScrambleMultiplier = 52845;
constexpr quint32 kScrambleAddend = 22719;

int hexDigitValue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Any other character counts as 0, so HexDecode never fails: 'G1' decodes to 0x01.
  return 0;
}
} // namespace

QString UrlEncode(const QString &text)
{
  // QUrl's encoder leaves exactly the RFC 3986 unreserved set and writes upper-case hex.
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Base64Encode(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

QByteArray WrapAt64(const QByteArray &bytes)
{
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 64 + 1);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    // A bare CR goes after every 64th byte, including the last byte, so 128 bytes give two CRs.
    if ((i + 1) % 64 == 0)
      out += '\r';
  }
  return out;
}

QByteArray HexEncode(const QByteArray &bytes) { return bytes.toHex().toUpper(); }

QByteArray HexDecode(const QByteArray &hex)
{
  QByteArray out;
  out.reserve(hex.size() / 2);
  // An odd last digit is dropped, so 'ABC' gives the single byte 0xAB.
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
    out += char(hexDigitValue(hex[i]) * 16 + hexDigitValue(hex[i + 1]));
  return out;
}

QString ScrambleHex(const QString &text, int key)
{
  QByteArray bytes = text.toUtf8();
  quint32 state = quint32(key) & 0xFFFF;
  for (char &b : bytes) {
    const quint8 out = quint8(b) ^ quint8(state >> 8);
    b = char(out);
    state = ((state + out) * kScrambleMultiplier + kScrambleAddend) & 0xFFFF;
  }
  return QString::fromLatin1(HexEncode(bytes));
}

QString UnscrambleHex(const QString &hex, int key)
{
  QByteArray bytes = HexDecode(hex.toLatin1());
  quint32 state = quint32(key) & 0xFFFF;
  for (char &b : bytes) {
    const quint8 in = quint8(b);
    b = char(in ^ quint8(state >> 8));
    state = ((state + in) * kScrambleMultiplier + kScrambleAddend) & 0xFFFF;
  }
  return QString::fromUtf8(bytes);
}

} // namespace pictavo
