// The demo site's picture files and the zoom and sizes pages that lead to them: real JPEG and
// PNG files of the promised sizes, the same bytes at every start and in every process.

#include "demo_http.h"
#include "demo_site.h"

#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QtTest>

#include <thread>
#include <vector>

using namespace pictavo;
using namespace pictavo::test;

namespace {

// Fetches picture files from a DemoSite's farm hosts and checks their content type, length,
// leading format bytes and decoded size. It also checks that the bytes are the same across two
// servers in this process, a separately started server process, and eight clients fetching at
// once, and that the zoom and sizes pages point at the right file. pictureOf maps a Kind to the
// first public catalogue picture with that availability and stops the run with qFatal when none
// matches; kinds travel through the data columns as int. farmHost gives the farm host name without
// a port, which demoGet takes on its own.
enum Kind { Full, NoOriginal, OnlyMedium, PngOriginal, Portrait };

const DemoPicture &pictureOf(int kind)
{
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (p.isPrivate)
      continue;
    switch (kind) {
    case Full: if (p.hasOriginal && p.originalExt == u"jpg" && !p.portrait) return p; break;
    case NoOriginal: if (p.hasLarge && !p.hasOriginal) return p; break;
    case OnlyMedium: if (!p.hasLarge) return p; break;
    case PngOriginal: if (p.hasOriginal && p.originalExt == u"png") return p; break;
    case Portrait: if (p.portrait && p.hasOriginal) return p; break;
    }
  }
  qFatal("no such picture");
}

QString farmHost(const DemoPicture &p) { return QStringLiteral("farm%1.static.photos.localhost").arg(p.farm); }

} // namespace

class TestDemoSitePictures : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void files_data();
  void files();
  void sameBytesAtEveryStart();
  void sameBytesInAnotherProcess();
  void parallelFirstRequests();
  void zoomAndSizesPages_data();
  void zoomAndSizesPages();
  void icons();

private:
  // Server started in initTestCase and shared by every slot; other servers and processes are
  // compared against it.
  DemoSite site;
};

void TestDemoSitePictures::initTestCase()
{
  QVERIFY(QImageWriter::supportedImageFormats().contains("jpeg"));
  QVERIFY(QImageWriter::supportedImageFormats().contains("png"));
  QVERIFY(site.start());
}

void TestDemoSitePictures::cleanupTestCase() { site.stop(); }

// Size letters and expected sizes: t is 100x75, m is 240x180, the empty letter is 500x375, b is
// 1024x768 and o is 2048x1536, with the sides swapped for portraits. Rows where exists is false
// must answer 404. An empty QSize means only the long side is checked.
void TestDemoSitePictures::files_data()
{
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("exists");
  QTest::addColumn<QByteArray>("format");
  QTest::addColumn<QSize>("dimensions");
  QTest::newRow("thumbnail") << int(Full) << "t" << true << QByteArray("jpg") << QSize(100, 75);
  QTest::newRow("small") << int(Full) << "m" << true << QByteArray("jpg") << QSize(240, 180);
  QTest::newRow("medium") << int(Full) << "" << true << QByteArray("jpg") << QSize(500, 375);
  QTest::newRow("large") << int(Full) << "b" << true << QByteArray("jpg") << QSize(1024, 768);
  QTest::newRow("original") << int(Full) << "o" << true << QByteArray("jpg") << QSize(2048, 1536);
  QTest::newRow("portrait large") << int(Portrait) << "b" << true << QByteArray("jpg") << QSize(768, 1024);
  QTest::newRow("png original") << int(PngOriginal) << "o" << true << QByteArray("png") << QSize(2048, 1536);
  QTest::newRow("no original: large") << int(NoOriginal) << "b" << true << QByteArray("jpg") << QSize(1024, 768);
  QTest::newRow("no original: original") << int(NoOriginal) << "o" << false << QByteArray("jpg") << QSize();
  QTest::newRow("only medium: medium") << int(OnlyMedium) << "" << true << QByteArray("jpg") << QSize();
  QTest::newRow("only medium: large") << int(OnlyMedium) << "b" << false << QByteArray("jpg") << QSize();
}

void TestDemoSitePictures::files()
{
  QFETCH(int, kind);
  QFETCH(QString, size);
  QFETCH(bool, exists);
  QFETCH(QByteArray, format);
  QFETCH(QSize, dimensions);
  const DemoPicture &p = pictureOf(kind);
  QString path = demoPicturePath(p, size);
  if (!exists)  // the path of a size the picture does not have, written as it would be
    path = QStringLiteral("/%1/%2_%3_%4.%5").arg(p.server, p.id, p.secret, size, QString::fromLatin1(format));
  QCOMPARE(site.pictureUrl(p, size), QStringLiteral("http://") + site.pictureHostPattern().arg(p.farm) + path);
  const Fetched f = demoGet(site.port(), farmHost(p), path);
  QVERIFY(f.ok);
  if (!exists) {
    QCOMPARE(f.status, 404);
    return;
  }
  QCOMPARE(f.status, 200);
  QCOMPARE(f.header("Content-Type"), format == "png" ? QByteArray("image/png") : QByteArray("image/jpeg"));
  // Content-Length has to match the bytes actually received.
  QCOMPARE(f.header("Content-Length").toLongLong(), f.body.size());
  if (format == "png")
    QVERIFY(f.body.startsWith("\x89PNG\r\n\x1a\n"));
  else
    QVERIFY(f.body.startsWith("\xff\xd8\xff"));
  const QImage image = QImage::fromData(f.body, format == "png" ? "PNG" : "JPEG");
  QVERIFY(!image.isNull());
  if (dimensions.isValid())
    QCOMPARE(image.size(), dimensions);
  else
    QCOMPARE(qMax(image.width(), image.height()), demoSizeLongSide(size));
  // Not a flat colour: the gradient and the digits are there.
  QVERIFY(image.pixel(2, 2) != image.pixel(image.width() - 3, image.height() - 3));
}

// A second server started in the same process listens on a different port and must serve the large
// file with exactly the same bytes; once stopped, it must report that it is no longer running.
void TestDemoSitePictures::sameBytesAtEveryStart()
{
  const DemoPicture &p = pictureOf(Full);
  const QByteArray first = demoGet(site.port(), farmHost(p), demoPicturePath(p, QStringLiteral("b"))).body;
  DemoSite second;
  QVERIFY(second.start());
  QVERIFY(second.port() != site.port());
  const QByteArray again = demoGet(second.port(), farmHost(p), demoPicturePath(p, QStringLiteral("b"))).body;
  second.stop();
  QVERIFY(!first.isEmpty());
  QCOMPARE(again, first);
  QVERIFY(!second.isRunning());
}

// A separate process paints and encodes from scratch, so equal bytes mean the pictures are
// made the same way every time, not only cached.
void TestDemoSitePictures::sameBytesInAnotherProcess()
{
  QProcess proc;
  // Port 0 lets the child process choose its port, which it reports as the first line it prints.
  proc.start(QStringLiteral(PICTAVO_DEMO_SITE_EXE), {QStringLiteral("--port"), QStringLiteral("0")});
  QVERIFY(proc.waitForStarted());
  // Waits up to 10 seconds for that first line.
  QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine(), 10000);
  const QString prefix = QString::fromUtf8(proc.readLine()).trimmed();
  QVERIFY2(prefix.startsWith(u"http://www.photos.localhost:"), qPrintable(prefix));
  const quint16 port = quint16(prefix.section(u':', 2).toUInt());
  QVERIFY(port > 0);
  for (int kind : {int(Full), int(PngOriginal)}) {
    const DemoPicture &p = pictureOf(kind);
    // Thumbnail, medium and original, for both the JPEG and the PNG picture.
    for (const QString size : {QStringLiteral("t"), QString(), QStringLiteral("o")}) {
      const QByteArray theirs = demoGet(port, farmHost(p), demoPicturePath(p, size)).body;
      const QByteArray ours = demoGet(site.port(), farmHost(p), demoPicturePath(p, size)).body;
      QVERIFY(!ours.isEmpty());
      QVERIFY2(theirs == ours, qPrintable(demoPicturePath(p, size)));
    }
  }
  // The page markup names the same files there as here, apart from the port.
  const DemoPicture &p = pictureOf(Full);
  QByteArray theirs = demoGet(port, QStringLiteral("www.photos.localhost"), QStringLiteral("/photos/%1/").arg(p.account)).body;
  QByteArray ours = demoPage(site.port(), QStringLiteral("/photos/%1/").arg(p.account)).body;
  // Both bodies have their own port number replaced by "PORT" in place, so any other difference in
  // the markup fails the comparison.
  QCOMPARE(theirs.replace(QByteArray::number(port), "PORT"), ours.replace(QByteArray::number(site.port()), "PORT"));
  proc.terminate();
  QVERIFY(proc.waitForFinished(10000));
  QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
  // The child must exit normally with code 0 after terminate.
  QCOMPARE(proc.exitCode(), 0);
}

// Many clients asking at once for a file nobody asked for yet all get the same whole file.
void TestDemoSitePictures::parallelFirstRequests()
{
  const DemoPicture &p = pictureOf(Portrait);
  const QString path = demoPicturePath(p, QStringLiteral("o"));
  const quint16 port = site.port();
  // Eight slots, with each thread writing only its own index, so the threads never write the same
  // element.
  QList<QByteArray> bodies(8);
  std::vector<std::thread> clients;
  for (int i = 0; i < bodies.size(); ++i)
    clients.emplace_back([&, i] { bodies[i] = demoGet(port, farmHost(p), path).body; });
  for (std::thread &t : clients)
    t.join();
  // The portrait original decodes to 1536x2048, and every other body must equal this first one
  // byte for byte.
  QCOMPARE(QImage::fromData(bodies[0]).size(), QSize(1536, 2048));
  for (const QByteArray &b : bodies)
    QCOMPARE(b, bodies[0]);
}

// Maps the size asked for to the file shown: l shows b, o shows o when there is an original, and m
// shows medium. A picture without an original shows medium when o is asked for, and one with only
// medium shows medium for both l and o.
void TestDemoSitePictures::zoomAndSizesPages_data()
{
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("asked");     // l, o or m
  QTest::addColumn<QString>("shown");     // size letter of the file on the page
  QTest::newRow("full l") << int(Full) << "l" << "b";
  QTest::newRow("full o") << int(Full) << "o" << "o";
  QTest::newRow("full m") << int(Full) << "m" << "";
  QTest::newRow("png o") << int(PngOriginal) << "o" << "o";
  QTest::newRow("no original o") << int(NoOriginal) << "o" << "";
  QTest::newRow("no original l") << int(NoOriginal) << "l" << "b";
  QTest::newRow("only medium l") << int(OnlyMedium) << "l" << "";
  QTest::newRow("only medium o") << int(OnlyMedium) << "o" << "";
}

void TestDemoSitePictures::zoomAndSizesPages()
{
  QFETCH(int, kind);
  QFETCH(QString, asked);
  QFETCH(QString, shown);
  const DemoPicture &p = pictureOf(kind);
  const QString zoom = QStringLiteral("/photo_zoom.gne?id=%1&context=photostream&size=%2").arg(p.id, asked);
  const QString sizes = QStringLiteral("/photos/%1/%2/sizes/%3/").arg(p.account, p.id, asked);
  for (const QString &path : {zoom, sizes}) {
    const Fetched f = demoPage(site.port(), path);
    QCOMPARE(f.status, 200);
    // Lowercases the page so the following contains checks ignore case.
    const QString text = QString::fromUtf8(f.body).toLower();
    QVERIFY(text.contains(QStringLiteral("icon_download.gif")));
    const QString file = site.pictureUrl(p, shown);
    QVERIFY2(text.contains(file), qPrintable(path));
    // The page names no other size's file, so looking for "_o." and "_b." tells the size.
    QCOMPARE(text.contains(QStringLiteral("_o.jpg")) || text.contains(QStringLiteral("_o.png")), shown == u"o");
    QCOMPARE(text.contains(QStringLiteral("_b.jpg")) || text.contains(QStringLiteral("_b.png")), shown == u"b");
    // The first farm picture that is not a buddy icon is the shown file.
    const int buddy = int(text.indexOf(QStringLiteral("buddyicons")));
    const int img = int(text.indexOf(QStringLiteral("<img src=\"") + file));
    QVERIFY(buddy > 0 && img > buddy);
    // The file the page shows must actually be served by its farm host.
    QCOMPARE(demoGet(site.port(), farmHost(p), demoPicturePath(p, shown)).status, 200);
  }
}

// The download icon on the pages host must decode as a GIF. The buddy icon on the farm1 host,
// named by the account's nsid, must be a 48x48 JPEG.
void TestDemoSitePictures::icons()
{
  const Fetched gif = demoPage(site.port(), QStringLiteral("/images/icon_download.gif"));
  QCOMPARE(gif.status, 200);
  QVERIFY(!QImage::fromData(gif.body, "GIF").isNull());
  const DemoAccount &a = demoCatalogue().accounts.first();
  const Fetched buddy = demoGet(site.port(), QStringLiteral("farm1.static.photos.localhost"),
                                QStringLiteral("/buddyicons/%1.jpg").arg(a.nsid));
  QCOMPARE(buddy.status, 200);
  QCOMPARE(QImage::fromData(buddy.body, "JPEG").size(), QSize(48, 48));
}

QTEST_GUILESS_MAIN(TestDemoSitePictures)
#include "test_demo_site_pictures.moc"
