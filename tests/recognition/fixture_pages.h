#pragma once
// Reads a page of tests/fixtures/pages as the fetcher hands pages to the parsers: UTF-8 text.

#include <QFile>
#include <QString>
#include <QtTest>

namespace pictavo::testing {

inline QString fixturePath(const QString &name)
{
  return QStringLiteral(PICTAVO_FIXTURES_DIR "/pages/") + name;
}

inline QString readFixturePage(const QString &name)
{
  QFile file(fixturePath(name));
  if (!file.open(QIODevice::ReadOnly))
    qFatal("fixture page missing: %s", qPrintable(file.fileName()));
  return QString::fromUtf8(file.readAll());
}

} // namespace pictavo::testing
