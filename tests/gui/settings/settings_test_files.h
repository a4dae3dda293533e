#pragma once
// Whole-file reads and writes for the settings tests, which compare files byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace pictavo::testing {

inline const QByteArray kBom("\xEF\xBB\xBF");

inline QByteArray readAll(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

} // namespace pictavo::testing
