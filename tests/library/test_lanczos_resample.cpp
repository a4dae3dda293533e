/*
 * Checks ResampleLanczos3 in five ways: against stored reference pictures by peak signal-to-noise
 * ratio, on flat fills that must stay exactly flat, on keeping the pixel format and handling empty
 * input, on clamping ringing and keeping premultiplied alpha valid, and on two threads resampling
 * at once. Fixtures come from the library fixture folder. psnr compares two pictures of the same
 * size after converting both to 32-bit RGB.
 */
#include "library/lanczos_resample.h"

#include <QtTest>
#include <cmath>
#include <thread>

using namespace pictavo;

namespace {

QString fixture(const QString &name) { return QStringLiteral(PICTAVO_FIXTURES_DIR "/library/") + name; }

// Mean squared error over the red, green and blue values of every pixel, then 10·log10(255²/mse).
// Identical pictures give 99 instead of infinity. An error of 1 in every channel gives mse 1 and
// about 48.13 dB. The loops follow the first picture's size, so both must be the same size.
double psnr(const QImage &a, const QImage &b)
{
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                db = qBlue(p[col]) - qBlue(q[col]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  const double mse = sum / (3.0 * x.width() * x.height());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

class TestLanczosResample : public QObject {
  Q_OBJECT
private slots:
  void agreesWithReference_data();
  void agreesWithReference();
  void flatAreasStayFlat_data();
  void flatAreasStayFlat();
  void keepsFormatAndEdges();
  void overshootIsClampedAndAlphaStaysValid();
  void threadsResampleIndependently();
};

void TestLanczosResample::agreesWithReference_data()
{
  QTest::addColumn<QString>("reference");
  // References made by ImageMagick's "-filter Lanczos -resize WxH!" (see make_photo_fixture.py).
  QTest::newRow("100x75") << "lanczos_100x75.png";
  QTest::newRow("77x58, uneven factor") << "lanczos_77x58.png";
}

void TestLanczosResample::agreesWithReference()
{
  QFETCH(QString, reference);
  const QImage source(fixture(QStringLiteral("photo_256x192.png")));
  const QImage expected(fixture(reference));
  QVERIFY(!source.isNull());
  QVERIFY(!expected.isNull());
  // The target size is taken from the reference picture.
  const QImage out = ResampleLanczos3(source, expected.width(), expected.height());
  QCOMPARE(out.size(), expected.size());
  const double db = psnr(out, expected);
  qInfo("PSNR against the reference: %.2f dB", db);
  QVERIFY2(db >= 35.0, qPrintable(QString::number(db)));
  // A plain nearest-pixel shrink must not pass the same bar, or the bar proves nothing.
  QVERIFY(psnr(source.scaled(expected.size()), expected) < 35.0);
}

void TestLanczosResample::flatAreasStayFlat_data()
{
  QTest::addColumn<QSize>("from");
  QTest::addColumn<QSize>("to");
  // Every output pixel must equal the fill colour exactly when shrinking, when enlarging, for a
  // one-pixel-wide source and for a one-pixel target.
  QTest::newRow("shrink") << QSize(300, 200) << QSize(37, 23);
  QTest::newRow("enlarge") << QSize(5, 4) << QSize(40, 33);
  QTest::newRow("one pixel wide source") << QSize(1, 50) << QSize(1, 7);
  QTest::newRow("to one pixel") << QSize(90, 60) << QSize(1, 1);
}

void TestLanczosResample::flatAreasStayFlat()
{
  QFETCH(QSize, from);
  QFETCH(QSize, to);
  QImage flat(from, QImage::Format_RGB32);
  flat.fill(qRgb(200, 13, 97));
  const QImage out = ResampleLanczos3(flat, to.width(), to.height());
  QCOMPARE(out.size(), to);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      QCOMPARE(out.pixel(x, y), qRgb(200, 13, 97));
}

void TestLanczosResample::keepsFormatAndEdges()
{
  // A grey picture comes back grey; an empty one or a zero target is left alone.
  QImage grey(64, 48, QImage::Format_Grayscale8);
  // Column x holds 4x, running from 0 at the left to 252 at column 63.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      grey.scanLine(y)[x] = uchar(x * 4);
  const QImage out = ResampleLanczos3(grey, 16, 12);
  QCOMPARE(out.format(), QImage::Format_Grayscale8);
  // The ramp is kept in order, and mirrored edges do not pull the ends toward the middle.
  QVERIFY(out.scanLine(5)[0] < 12);
  QVERIFY(out.scanLine(5)[15] > 240);
  for (int x = 1; x < 16; ++x)
    QVERIFY(out.scanLine(5)[x] > out.scanLine(5)[x - 1]);
  // A null picture in gives a null picture out. A zero width gives back a picture of the input's
  // size.
  QVERIFY(ResampleLanczos3(QImage(), 10, 10).isNull());
  QCOMPARE(ResampleLanczos3(grey, 0, 5).size(), grey.size());
}

void TestLanczosResample::overshootIsClampedAndAlphaStaysValid()
{
  // A hard black/white edge rings under Lanczos; the ringing must clamp, not wrap around.
  QImage edge(40, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x)
      edge.setPixel(x, y, x < 20 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  // The width goes from 40 to 90, so the edge lands near column 45. Columns 2 and 87 lie well away
  // from it and must come out pure black and pure white.
  const QImage out = ResampleLanczos3(edge, 90, 8);
  QCOMPARE(qRed(out.pixel(2, 3)), 0);
  QCOMPARE(qRed(out.pixel(87, 3)), 255);

  // Half-transparent colour next to clear pixels: premultiplied colour never exceeds alpha.
  QImage alpha(30, 30, QImage::Format_ARGB32);
  alpha.fill(Qt::transparent);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x)
      alpha.setPixel(x, y, qRgba(255, 255, 255, 128));
  // Shrinking 30 to 11 mixes the half-transparent square with clear pixels. The result is
  // converted to premultiplied form so that each red value can be compared with its alpha.
  const QImage small = ResampleLanczos3(alpha, 11, 11).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      const QRgb p = small.pixel(x, y);
      QVERIFY(qRed(p) <= qAlpha(p));
    }
}

void TestLanczosResample::threadsResampleIndependently()
{
  const QImage source(fixture(QStringLiteral("photo_256x192.png")));
  const QImage expectedSmall = ResampleLanczos3(source, 50, 40);
  const QImage expectedWide = ResampleLanczos3(source, 200, 30);
  // Each thread writes only its own array of 20 results and shares only the const source. Every
  // result must equal the one made first on the main thread.
  QImage small[20], wide[20];
  std::thread a([&] {
    for (QImage &i : small)
      i = ResampleLanczos3(source, 50, 40);
  });
  std::thread b([&] {
    for (QImage &i : wide)
      i = ResampleLanczos3(source, 200, 30);
  });
  a.join();
  b.join();
  for (int i = 0; i < 20; ++i) {
    QCOMPARE(small[i], expectedSmall);
    QCOMPARE(wide[i], expectedWide);
  }
}

QTEST_GUILESS_MAIN(TestLanczosResample)
#include "test_lanczos_resample.moc"
