#pragma once
// A pictures database in a temporary folder for the benchmarks: the data and pictures folders, the
// two list files written whole, and the database opened without notices.

#include "library/pictures_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace pictavo::bench {

struct LibraryFolders {
  QTemporaryDir dir;
  QString data = dir.path() + QStringLiteral("/data");
  QString pictures = dir.path() + QStringLiteral("/pics");

  LibraryFolders()
  {
    QDir().mkpath(data);
    QDir().mkpath(pictures);
  }

  // Both lists, each with its byte-order mark already in front.
  void writeLists(const QByteArray &images, const QByteArray &files) const
  {
    write(data + QStringLiteral("/pd_images.db"), images);
    write(data + QStringLiteral("/pd_files.db"), files);
  }

  std::unique_ptr<PicturesDb> open() const
  {
    auto db = std::make_unique<PicturesDb>(data, pictures, dir.path());
    PicturesDb::Hooks quiet;
    quiet.showInfo = [](const QString &) {};
    db->SetHooks(quiet);
    db->Open();
    return db;
  }

private:
  static void write(const QString &path, const QByteArray &bytes)
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
};

} // namespace pictavo::bench
