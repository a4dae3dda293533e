#pragma once
// Request bodies of HTML forms: multipart/form-data and application/x-www-form-urlencoded.

#include <QByteArray>
#include <QList>
#include <QString>

namespace pictavo {

struct FormTextVar {
  QString name;
  QString value;
};

struct FormBinaryVar {
  QString name;
  QString fileName; // empty: a part without a file name
  QByteArray bytes;
};

// Every text part, then every binary part, in the order given, each opened by "--" boundary CR LF;
// names in the 8-bit code page, values and file names as UTF-8; closed by "--" boundary "--" CR LF.
QByteArray MultipartBody(const QList<FormTextVar> &texts, const QList<FormBinaryVar> &binaries,
                         const QByteArray &boundary);
// name=UrlEncode(value) joined by "&".
QByteArray UrlEncodedBody(const QList<FormTextVar> &texts);
// A boundary no ordinary form value contains: dashes and 24 random hex digits.
QByteArray RandomBoundary();

} // namespace pictavo
