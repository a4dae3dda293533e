/*
 * Checks how pictures are fitted to a control: PlanFit works out the sizes alone,
 * LoadPictureFitted reads a file into an ImageHolder and fits it, and two JPEG helpers pick a
 * reduced decode size and tell a cut file from a whole one. initTestCase writes pattern pictures
 * into one temporary folder that later slots read, and several slots add broken or odd files of
 * their own. Each kind of broken, blank or unknown file maps to a PictureLoad outcome, checked
 * together with the picture and size the holder is left with.
 */
#include "library/error_pictures.h"
#include "library/jpeg_shrink.h"
#include "library/picture_fit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

namespace {

// A picture with detail everywhere, so a wrong resample or a wrong crop shows.
QImage pattern(int w, int h)
{
  // Red rises from 0 at the left edge to 255 at the right, green likewise from top to bottom, and
  // blue forms an 8-pixel checkerboard of 0 and 200; qMax(1, w - 1) keeps a one-pixel-wide picture
  // from dividing by zero. For w = 1600, x = 1599 gives red (1599 * 255) / 1599 = 255.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), ((x / 8 + y / 8) % 2) * 200);
  }
  return img;
}

} // namespace

class TestPictureFit : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void planFit_data();
  void planFit();
  void loadsAndFitsFiles_data();
  void loadsAndFitsFiles();
  void boxFitRecordsLastFit();
  void brokenFilesShowErrorPicture_data();
  void brokenFilesShowErrorPicture();
  void blankAndUnknownExtensions();
  void unreadableBitmapReachesCaller();
  void iconsAndUnscaledMode();
  void jpegShrinkOnLoad_data();
  void jpegShrinkOnLoad();
  void shrunkJpegMatchesFullDecode();
  void jpegTruncationCheck();

private:
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
};

void TestPictureFit::initTestCase()
{
  QVERIFY(dir.isValid());
  // The same 1600 x 1200 pattern is written as JPEG at quality 90 and as PNG, so both decoders are
  // checked against one expected fit.
  QVERIFY(pattern(1600, 1200).save(path(QStringLiteral("big.jpg")), "jpeg", 90));
  QVERIFY(pattern(1600, 1200).save(path(QStringLiteral("big.png"))));
  QVERIFY(pattern(100, 80).save(path(QStringLiteral("small.png"))));
  QVERIFY(pattern(50, 40).save(path(QStringLiteral("tiny.png"))));
  QVERIFY(pattern(2000, 500).save(path(QStringLiteral("wide.jpeg")), "jpeg"));
  QVERIFY(pattern(1024, 768).save(path(QStringLiteral("pic.bmp")), "bmp"));
  QVERIFY(pattern(48, 32).save(path(QStringLiteral("icon.ico")), "ico"));
}

void TestPictureFit::planFit_data()
{
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QSize>("control");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QSize>("fitted");
  QTest::addColumn<QSize>("controlAfter");
  QTest::addColumn<bool>("resample");
  // With fitHeight only the control's height counts, so the strip's width of 10 plays no part:
  // 1600 x 1200 at height 150 gives 1600 * 150 / 1200 = 200 wide.
  const QSize strip(10, 150);
  QTest::newRow("height 150") << QSize(1600, 1200) << strip << fitHeight << QSize(200, 150) << QSize(200, 150) << true;
  QTest::newRow("height, small kept") << QSize(100, 80) << strip << fitHeight << QSize(100, 80) << QSize(100, 80) << false;
  // 1000 * 100 / 333 is 300.3, and the fraction is dropped, not rounded.
  QTest::newRow("height, truncated") << QSize(1000, 333) << QSize(1, 100) << fitHeight << QSize(300, 100) << QSize(300, 100) << true;
  QTest::newRow("width 200") << QSize(1600, 1200) << QSize(200, 5) << fitWidth << QSize(200, 150) << QSize(200, 150) << true;
  QTest::newRow("width, small kept") << QSize(100, 80) << QSize(200, 5) << fitWidth << QSize(100, 80) << QSize(100, 80) << false;
  QTest::newRow("width, truncated") << QSize(333, 1000) << QSize(100, 1) << fitWidth << QSize(100, 300) << QSize(100, 300) << true;
  // The tighter limit wins: at width 177 the height would be 177 * 768 / 1024 = 132, over 74, so
  // the height decides and the width is 1024 * 74 / 768 = 98.67, kept as 98.
  QTest::newRow("box 1024x768") << QSize(1024, 768) << QSize(177, 74) << fitBox << QSize(98, 74) << QSize(98, 74) << true;
  // Here the width decides: 500 * 177 / 2000 = 44.25, kept as 44.
  QTest::newRow("box 2000x500") << QSize(2000, 500) << QSize(177, 74) << fitBox << QSize(177, 44) << QSize(177, 44) << true;
  // The raw mode value 3 is expected to give the same box result.
  QTest::newRow("box mode 3") << QSize(2000, 500) << QSize(177, 74) << 3 << QSize(177, 44) << QSize(177, 44) << true;
  QTest::newRow("box, fits already") << QSize(50, 40) << QSize(177, 74) << fitBox << QSize(50, 40) << QSize(50, 40) << false;
  QTest::newRow("box, exactly the box") << QSize(177, 74) << QSize(177, 74) << fitBox << QSize(177, 74) << QSize(177, 74) << false;
  // Only the width is over the box, and that alone starts a fit: 50 * 177 / 300 = 29.5, kept as
  // 29.
  QTest::newRow("box, only width too big") << QSize(300, 50) << QSize(177, 74) << fitBox << QSize(177, 29) << QSize(177, 29) << true;
  // Mode 4 leaves the picture whole and the control at its own size.
  QTest::newRow("unscaled mode") << QSize(1600, 1200) << QSize(177, 74) << 4 << QSize(1600, 1200) << QSize(177, 74) << false;
  // 20 * 100 / 10000 = 0.2 would truncate to 0; the plan keeps at least one row.
  QTest::newRow("sliver never 0 high") << QSize(10000, 20) << QSize(100, 1) << fitWidth << QSize(100, 1) << QSize(100, 1) << true;
  // Nothing to fit: the picture stays empty and the control keeps its size.
  QTest::newRow("empty picture") << QSize(0, 0) << QSize(177, 74) << fitBox << QSize(0, 0) << QSize(177, 74) << false;
}

void TestPictureFit::planFit()
{
  QFETCH(QSize, picture);
  QFETCH(QSize, control);
  QFETCH(int, mode);
  QFETCH(QSize, fitted);
  QFETCH(QSize, controlAfter);
  QFETCH(bool, resample);
  const FitPlan plan = PlanFit(picture, control, mode);
  QCOMPARE(plan.picture, fitted);
  QCOMPARE(plan.control, controlAfter);
  QCOMPARE(plan.resample, resample);
  // Never enlarged.
  QVERIFY(plan.picture.width() <= picture.width() && plan.picture.height() <= picture.height());
}

void TestPictureFit::loadsAndFitsFiles_data()
{
  QTest::addColumn<QString>("file");
  QTest::addColumn<QSize>("control");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QSize>("expected");
  QTest::newRow("jpeg height") << "big.jpg" << QSize(0, 150) << fitHeight << QSize(200, 150);
  QTest::newRow("png height") << "big.png" << QSize(0, 150) << fitHeight << QSize(200, 150);
  QTest::newRow("png small, not enlarged") << "small.png" << QSize(0, 150) << fitHeight << QSize(100, 80);
  QTest::newRow("jpeg width") << "big.jpg" << QSize(200, 0) << fitWidth << QSize(200, 150);
  QTest::newRow("jpeg box wide") << "wide.jpeg" << QSize(177, 74) << fitBox << QSize(177, 44);
  QTest::newRow("bmp box") << "pic.bmp" << QSize(177, 74) << fitBox << QSize(98, 74);
  QTest::newRow("upper-case extension") << "BIG.JPG" << QSize(0, 150) << fitHeight << QSize(200, 150);
}

void TestPictureFit::loadsAndFitsFiles()
{
  QFETCH(QString, file);
  QFETCH(QSize, control);
  QFETCH(int, mode);
  QFETCH(QSize, expected);
  // QFile::copy does not overwrite, so the copy is made only when the upper-case file is not there
  // yet.
  if (file == u"BIG.JPG" && !QFile::exists(path(file)))
    QVERIFY(QFile::copy(path(QStringLiteral("big.jpg")), path(file)));
  // The holder starts at the control's size; after the load both its picture and its own size
  // equal the fitted size.
  ImageHolder image(control.width(), control.height());
  const FitResult r = LoadPictureFitted(image, path(file), mode);
  QCOMPARE(r.load, PictureLoad::Loaded);
  QCOMPARE(image.picture().size(), expected);
  QCOMPARE(image.size(), expected);
  // The content is the picture, fitted: red grows left to right, green top to bottom.
  const QImage &p = image.picture();
  // Samples a few pixels in from each edge: a picture cropped, flipped or taken from the wrong
  // region would break these red and green bounds.
  QVERIFY(qRed(p.pixel(2, p.height() / 2)) < 40);
  QVERIFY(qRed(p.pixel(p.width() - 3, p.height() / 2)) > 215);
  QVERIFY(qGreen(p.pixel(p.width() / 2, 2)) < 40);
  QVERIFY(qGreen(p.pixel(p.width() / 2, p.height() - 3)) > 215);
}

void TestPictureFit::boxFitRecordsLastFit()
{
  ImageHolder image(177, 74);
  LoadPictureFitted(image, path(QStringLiteral("wide.jpeg")), fitBox);
  QCOMPARE(image.lastFitWidth, 177);
  QCOMPARE(image.lastFitHeight, 44);
  // The previous load shrank the holder to the fitted size, so it is set back to the box before
  // each load.
  image.resize(177, 74);
  LoadPictureFitted(image, path(QStringLiteral("small.png")), fitBox);
  // small.png is 100 x 80; the height limits it: 100 * 74 / 80 = 92.5, kept as 92.
  QCOMPARE(QSize(image.lastFitWidth, image.lastFitHeight), QSize(92, 74));
  // A picture smaller than the box reports its own size, so a control sized by these numbers
  // shows it unstretched.
  image.resize(177, 74);
  LoadPictureFitted(image, path(QStringLiteral("tiny.png")), fitBox);
  QCOMPARE(QSize(image.lastFitWidth, image.lastFitHeight), QSize(50, 40));
  QCOMPARE(image.size(), QSize(50, 40));
}

void TestPictureFit::brokenFilesShowErrorPicture_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("keep"); // bytes of a good file kept; -1: garbage instead; -2: half of it
  QTest::newRow("truncated jpeg") << "cut.jpg" << -2;
  QTest::newRow("jpeg cut in its header") << "head.jpg" << 300;
  QTest::newRow("truncated png") << "cut.png" << -2;
  QTest::newRow("garbage png") << "junk.png" << -1;
  QTest::newRow("empty jpeg") << "empty.jpeg" << 0;
}

void TestPictureFit::brokenFilesShowErrorPicture()
{
  QFETCH(QString, name);
  QFETCH(int, keep);
  QFile good(path(name.endsWith(u".png") ? QStringLiteral("big.png") : QStringLiteral("big.jpg")));
  QVERIFY(good.open(QIODevice::ReadOnly));
  const QByteArray all = good.readAll();
  // keep = -1 writes 5000 'x' bytes, -2 the first half of the good file, and any other value that
  // many leading bytes, so 0 writes an empty file.
  const QByteArray bytes = keep == -1 ? QByteArray(5000, 'x') : all.left(keep == -2 ? all.size() / 2 : keep);
  QFile out(path(name));
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  ImageHolder image(400, 400);
  const FitResult r = LoadPictureFitted(image, path(name), fitBox);
  QCOMPARE(r.load, PictureLoad::ErrorPicture);
  // A damaged file is no failure to the caller: the error picture is shown and ok() holds.
  QVERIFY(r.ok());
  QCOMPARE(image.picture().convertToFormat(QImage::Format_RGB32), ErrorPicture());
  // The holder takes the error picture's own size, not the 400 x 400 it started with.
  QCOMPARE(image.size(), ErrorPicture().size());
}

void TestPictureFit::blankAndUnknownExtensions()
{
  QFile gif(path(QStringLiteral("anim.gif")));
  QVERIFY(gif.open(QIODevice::WriteOnly));
  // Holds only a GIF header and no picture, and is still expected to give Blank with no message.
  gif.write("GIF89a");
  gif.close();
  // PNG content behind a .tif name: the outcome follows the extension, not the content.
  QVERIFY(pattern(300, 300).save(path(QStringLiteral("scan.tif")), "png")); // any content

  ImageHolder image(50, 50);
  FitResult r = LoadPictureFitted(image, path(QStringLiteral("anim.gif")), fitHeight);
  QCOMPARE(r.load, PictureLoad::Blank);
  QVERIFY(r.message.isEmpty());
  QCOMPARE(image.picture().size(), QSize(50, 50)); // the 100 x 100 blank, fitted

  image = ImageHolder(200, 200);
  r = LoadPictureFitted(image, path(QStringLiteral("scan.tif")), fitBox);
  QCOMPARE(r.load, PictureLoad::UnknownExtension);
  QCOMPARE(r.message, QStringLiteral("unknown picture extension: .tif"));
  // The unknown extension leaves a 100 x 100 white picture, which the 200 x 200 box does not
  // enlarge.
  QCOMPARE(image.picture().size(), QSize(100, 100));
  QCOMPARE(image.picture().pixel(50, 50), qRgb(255, 255, 255));
}

void TestPictureFit::unreadableBitmapReachesCaller()
{
  QFile bmp(path(QStringLiteral("bad.bmp")));
  QVERIFY(bmp.open(QIODevice::WriteOnly));
  // A bitmap header followed by junk gives Failed, unlike the damaged JPEG and PNG files, and the
  // holder keeps both its earlier picture and its size.
  bmp.write("BM not really");
  bmp.close();
  ImageHolder image(60, 60);
  image.setPicture(pattern(7, 7));
  const FitResult r = LoadPictureFitted(image, path(QStringLiteral("bad.bmp")), fitBox);
  QCOMPARE(r.load, PictureLoad::Failed);
  QVERIFY(!r.ok());
  QCOMPARE(image.picture().size(), QSize(7, 7)); // left as it was
  QCOMPARE(image.size(), QSize(60, 60));

  // A file that does not exist is Failed as well.
  const FitResult missing = LoadPictureFitted(image, path(QStringLiteral("gone.bmp")), fitBox);
  QCOMPARE(missing.load, PictureLoad::Failed);
}

void TestPictureFit::iconsAndUnscaledMode()
{
  ImageHolder image(100, 100);
  QCOMPARE(LoadPictureFitted(image, path(QStringLiteral("icon.ico")), fitBox).load, PictureLoad::Loaded);
  // The 48 x 32 icon fits the 100 x 100 box and keeps its size.
  QCOMPARE(image.size(), QSize(48, 32));

  ImageHolder unscaled(177, 74);
  QCOMPARE(LoadPictureFitted(unscaled, path(QStringLiteral("big.png")), 4).load, PictureLoad::Loaded);
  QCOMPARE(unscaled.picture().size(), QSize(1600, 1200));
  QCOMPARE(unscaled.size(), QSize(177, 74));
}

void TestPictureFit::jpegShrinkOnLoad_data()
{
  QTest::addColumn<QSize>("full");
  QTest::addColumn<QSize>("target");
  QTest::addColumn<QSize>("load");
  // The load size is the smallest of the scales 1/8, 1/4, 1/2 and 1 that stays at least twice the
  // target each way: 4000 x 3000 / 8 = 500 x 375 covers 400 x 300.
  QTest::newRow("eighth") << QSize(4000, 3000) << QSize(200, 150) << QSize(500, 375);
  QTest::newRow("quarter") << QSize(4000, 3000) << QSize(400, 300) << QSize(1000, 750);
  QTest::newRow("half") << QSize(4000, 3000) << QSize(1000, 750) << QSize(2000, 1500);
  // 1001 x 751 needs at least 2002 x 1502, more than the half scale's 2000 x 1500, so the full
  // size is decoded.
  QTest::newRow("none") << QSize(4000, 3000) << QSize(1001, 751) << QSize(4000, 3000);
  // 4001 / 8 and 3001 / 8 leave fractions that are dropped, giving 500 x 375.
  QTest::newRow("not divisible") << QSize(4001, 3001) << QSize(200, 150) << QSize(500, 375);
  // For the tall picture the eighth, 150 x 625, still covers 72 x 300.
  QTest::newRow("tall") << QSize(1200, 5000) << QSize(36, 150) << QSize(150, 625);
}

void TestPictureFit::jpegShrinkOnLoad()
{
  QFETCH(QSize, full);
  QFETCH(QSize, target);
  QFETCH(QSize, load);
  const QSize got = JpegShrinkOnLoadSize(full, target);
  QCOMPARE(got, load);
  // Whatever the row, the chosen size must stay at least twice the target in both directions.
  QVERIFY(got.width() >= 2 * target.width() && got.height() >= 2 * target.height());
}

void TestPictureFit::shrunkJpegMatchesFullDecode()
{
  // Shrinking on load must change the speed, not the picture: compare with a full-size decode
  // followed by the same fit.
  ImageHolder fast(0, 60);
  QCOMPARE(LoadPictureFitted(fast, path(QStringLiteral("big.jpg")), fitHeight).load, PictureLoad::Loaded);
  ImageHolder slow(0, 60);
  // FitPicture gets the already decoded full picture and its size, so this path has no shrink on
  // load.
  FitPicture(slow, QImage(path(QStringLiteral("big.jpg"))), QSize(1600, 1200), fitHeight);
  QCOMPARE(fast.picture().size(), QSize(80, 60));
  QCOMPARE(slow.picture().size(), QSize(80, 60));
  int worst = 0;
  // Compares only pixels at least 4 away from the edges, taking the largest sum of red, green and
  // blue differences.
  for (int y = 4; y < 56; ++y)
    for (int x = 4; x < 76; ++x) {
      const QRgb a = fast.picture().pixel(x, y), b = slow.picture().pixel(x, y);
      worst = qMax(worst, qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)));
    }
  QVERIFY2(worst < 60, qPrintable(QString::number(worst)));
}

void TestPictureFit::jpegTruncationCheck()
{
  QFile f(path(QStringLiteral("big.jpg")));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  // Cutting the last two bytes, the JPEG end marker FF D9, or half the file must both count as
  // truncated.
  QVERIFY(!JpegLooksTruncated(whole));
  QVERIFY(JpegLooksTruncated(whole.left(whole.size() - 2)));
  QVERIFY(JpegLooksTruncated(whole.left(whole.size() / 2)));
  // Some cameras append data after the end marker; such a file is complete.
  QVERIFY(!JpegLooksTruncated(whole + QByteArray("trailing maker data\xFF\x00")));
  // The end marker of an embedded preview before the main scan does not count.
  const QByteArray preview = QByteArray("\xFF\xD8\xFF\xDA preview \xFF\xD9");
  QByteArray withPreview = whole;
  // The preview goes in right after the file's first two bytes, the start marker, so its end
  // marker comes before the main scan.
  withPreview.insert(2, preview);
  QVERIFY(JpegLooksTruncated(withPreview.left(withPreview.size() / 2)));
}

QTEST_GUILESS_MAIN(TestPictureFit)
#include "test_picture_fit.moc"
