/*
 * Turns reply bodies into text: TextLines splits text at any of the three line-break forms, and
 * DecodeByContentType chooses a decoder by the charset named in a Content-Type.
 */
#include "net/reply_text.h"

#include <QStringDecoder>

namespace pictavo {

QStringList TextLines(const QString &text)
{
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n')
      continue;
    lines << text.mid(start, i - start);
    // CR LF counts as one break: "a\r\nb" gives "a","b", while "a\r\rb" gives "a","","b".
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
      ++i;
    start = i + 1;
  }
  if (start < n)
    lines << text.mid(start);
  return lines;
}

QString DecodeByContentType(const QByteArray &body, const QString &contentType)
{
  if (contentType.contains(u"charset=utf-8"))
    return QString::fromUtf8(body);
  if (contentType.contains(u"charset=utf-16")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    // The byte order is big-endian only when the body starts with FE FF; otherwise it is
    // little-endian.
    if (body.startsWith("\xfe\xff"))
      decoder = QStringDecoder(QStringDecoder::Utf16BE);
    return decoder(body);
  }
  return QString::fromLatin1(body);
}

} // namespace pictavo
