/*
 * Builds request bodies for HTML form posts. MultipartBody writes every text part, then every
 * binary part, each after a boundary line, and ends with the closing boundary. UrlEncodedBody
 * joins name=value pairs with '&'. RandomBoundary gives MultipartBody a fresh boundary for each
 * body.
 */
#include "net/form_body.h"

#include "support/text_encodings.h"

#include <QRandomGenerator>

namespace pictavo {

QByteArray MultipartBody(const QList<FormTextVar> &texts, const QList<FormBinaryVar> &binaries,
                         const QByteArray &boundary)
{
  QByteArray body;
  for (const FormTextVar &v : texts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + v.name.toLatin1() + "\"\r\n\r\n";
    body += v.value.toUtf8() + "\r\n";
  }
  for (const FormBinaryVar &v : binaries) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + v.name.toLatin1() + "\"; filename=\"" +
            v.fileName.toUtf8() + "\"\r\n";
    body += "Content-Transfer-Encoding: binary\r\n\r\n";
    body += v.bytes + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

QByteArray UrlEncodedBody(const QList<FormTextVar> &texts)
{
  QByteArray body;
  for (const FormTextVar &v : texts) {
    if (!body.isEmpty())
      body += '&';
    // The first pair gets no leading '&', and an empty list gives an empty body.
    body += v.name.toLatin1() + '=' + UrlEncode(v.value).toLatin1();
  }
  return body;
}

QByteArray RandomBoundary()
{
  // Three 32-bit random values follow the dashes, each zero-padded to 8 hex digits (0x1f becomes
  // 0000001f), so every boundary has the same length.
  QByteArray boundary("----------------------------");
  for (int i = 0; i < 3; ++i)
    boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
  return boundary;
}

} // namespace pictavo
