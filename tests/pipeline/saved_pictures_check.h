#pragma once
// What a finished save of demo-site pictures must leave on disk, checked the same way by the
// Pipeline tests and the pictavo-cli tests: exactly one file per picture, under the name the file
// name rules give, byte for byte what the picture server serves, one pictures-database line each,
// and nothing else (no hidden transfer file, no empty file).

#include "demo_catalogue.h"
#include "demo_pictures.h"
#include "demo_site.h"
#include "net/ie_http.h"
#include "pipeline/saver/picture_file_name.h"
#include "pipeline/saver/picture_queue_line.h"
#include "recognition/page_recognition.h"
#include "support/text_files.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace pictavo::testing {

// Every file under folder, hidden ones included (paths relative to folder).
inline QStringList FilesUnder(const QString &folder)
{
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    files << QDir(folder).relativeFilePath(it.filePath());
  }
  files.sort();
  return files;
}

// The size letter the saver reaches for a requested size (0 current, 1 large, 2 original) on the
// demo site: script pages go by the zoom page when the picture has a large size and take the shown
// picture otherwise; link/meta pages go by the sizes pages.
inline QString ExpectedLetter(const DemoPicture &p, int sizeIndex)
{
  if (p.markup == 1) {
    if (sizeIndex == 0 || !p.hasLarge)
      return QStringLiteral("x");
    return sizeIndex == 2 && p.hasOriginal ? QStringLiteral("O") : QStringLiteral("L");
  }
  if (sizeIndex == 2 && p.hasOriginal)
    return QStringLiteral("O");
  if (sizeIndex >= 1 && p.hasLarge)
    return QStringLiteral("L");
  return QStringLiteral("M");
}

// The picture server's size name behind a letter.
inline QString SizeOfLetter(const QString &letter)
{
  return letter == u"O" ? QStringLiteral("o") : letter == u"L" ? QStringLiteral("b") : QString();
}

// The title each picture's page gives the recognisers (the title rules drop ";" and "'", for one), by
// picture key: what the file name is made from.
inline QHash<QString, QString> TitlesAsRead(const DemoSite &site, const QList<DemoPicture> &pictures)
{
  QHash<QString, QString> titles;
  TIEHttp http;
  for (const DemoPicture &p : pictures) {
    const QString page = site.picturePageUrl(p);
    try {
      http.ExecuteUrl(page);
    } catch (const EIEHttpError &) {
      continue;
    }
    RecognitionContext context;
    titles.insert(p.id + u'_' + p.secret,
                  RecognisePicturePage(QString::fromUtf8(http.ResultMs), page, context).ImageName);
  }
  return titles;
}

// The lines of pd_images.db per picture key.
inline QHash<QString, int> ImagesDbKeyCounts(const QString &dataFolder)
{
  QHash<QString, int> counts;
  const std::optional<QString> text = TryReadTextFile(dataFolder + QStringLiteral("/pd_images.db"));
  if (!text)
    return counts;
  for (const QString &line : text->split(u'\n')) {
    const QString key = line.trimmed().section(u'|', 0, 0);
    if (!key.isEmpty())
      ++counts[key];
  }
  return counts;
}

// A run that was killed may have recorded a picture twice (queued again after the kill, before its
// file existed); the pictures list keeps both lines then, as it keeps any picture queued twice.
enum class DbLines { ExactlyOne, AtLeastOne };

// Checks the pictures folder after a save of pictures at sizeIndex with tags; gives the first problem
// found, or an empty text when everything is as it must be.
inline QString CheckSavedPictures(const DemoSite &site, const QList<DemoPicture> &pictures, int sizeIndex,
                                  const QString &tags, const QString &picturesFolder,
                                  const QString &dataFolder, DbLines dbLines = DbLines::ExactlyOne)
{
  const QHash<QString, QString> titles = TitlesAsRead(site, pictures);
  const QStringList files = FilesUnder(picturesFolder);
  if (files.size() != pictures.size())
    return QStringLiteral("%1 files for %2 pictures: %3")
        .arg(files.size())
        .arg(pictures.size())
        .arg(files.mid(0, 5).join(u", "));
  const QHash<QString, int> dbCounts = ImagesDbKeyCounts(dataFolder);
  for (const DemoPicture &p : pictures) {
    const QString key = p.id + u'_' + p.secret;
    QStringList mine;
    for (const QString &f : files)
      if (QFileInfo(f).fileName().startsWith(key + u' '))
        mine << f;
    if (mine.size() != 1)
      return QStringLiteral("%1 files for picture %2 (%3)").arg(mine.size()).arg(key, p.title);
    const QString letter = ExpectedLetter(p, sizeIndex);
    const QString size = SizeOfLetter(letter);
    const QString name = PictureFileName(PictureDescription(p.id, p.secret, titles.value(key), tags), letter,
                                         u"x."_qs + demoPictureExt(p, size));
    if (QFileInfo(mine.first()).fileName() != name)
      return QStringLiteral("picture %1 saved as \"%2\", expected \"%3\"").arg(key, mine.first(), name);
    QFile file(picturesFolder + u'/' + mine.first());
    if (!file.open(QIODevice::ReadOnly))
      return QStringLiteral("cannot read ") + mine.first();
    if (file.readAll() != demoPictureBytes(p, size))
      return QStringLiteral("the bytes of %1 differ from the picture server's").arg(mine.first());
    if (dbLines == DbLines::ExactlyOne ? dbCounts.value(key) != 1 : dbCounts.value(key) < 1)
      return QStringLiteral("%1 pd_images.db lines for %2").arg(dbCounts.value(key)).arg(key);
  }
  return QString();
}

// The catalogue's pictures at the given indexes.
inline QList<DemoPicture> CataloguePictures(const QList<int> &indexes)
{
  QList<DemoPicture> pictures;
  for (int i : indexes)
    pictures << demoCatalogue().pictures.at(i);
  return pictures;
}

} // namespace pictavo::testing
