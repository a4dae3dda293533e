/*
 * Checks three uses of a picture's file name: splitting it into key parts, finding the page
 * address recorded for its key through a lookup callback, and building a zoom page address from
 * its id. The callback here answers every key with the row's record and notes the keys asked, so
 * each row checks the address and message and also whether a lookup happened at all.
 */
#include "library/page_from_file_name.h"

#include <QtTest>

using namespace pictavo;

class TestPageFromFileName : public QObject {
  Q_OBJECT
private slots:
  void keyParts_data();
  void keyParts();
  void gotoPage_data();
  void gotoPage();
  void zoomPage();
};

void TestPageFromFileName::keyParts_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("parts");
  // The blank before the title ends the key parts, so a titled name gives only 123 and abc, while
  // a name without a title keeps its trailing L as a third part.
  QTest::newRow("with tags") << "/p/123_abc Sea [tags] blue sky_L.jpg" << QStringList{"123", "abc"};
  QTest::newRow("no title") << "123_abc_L.jpg" << QStringList{"123", "abc", "L"};
  QTest::newRow("no key") << "/p/holiday.jpg" << QStringList{"holiday"};
  // Only a dot in the file name itself counts as the start of the extension.
  QTest::newRow("dot in folder only") << "/p.x/123_abc Sea_L.jpg" << QStringList{"123", "abc"};
  // Blanks around the path are ignored.
  QTest::newRow("padded") << "  /p/55_ff_L.jpg  " << QStringList{"55", "ff", "L"};
  QTest::newRow("empty") << "" << QStringList{};
}

void TestPageFromFileName::keyParts()
{
  QFETCH(QString, path);
  QFETCH(QStringList, parts);
  QCOMPARE(KeyPartsOfFileName(path), parts);
}

void TestPageFromFileName::gotoPage_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("record"); // what the pictures list holds for the key
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("message");
  const QString zoom = QStringLiteral("http://127.0.0.1:8080/photo_zoom.gne?id=123&context=photostream&size=o");
  const QString notFound = QStringLiteral("Could not find URL for picture. Will try to locate it directly.");
  QTest::newRow("recorded") << "/p/123_abc Sea [tags] blue sky_L.jpg"
                            << "123_abc|http://127.0.0.1:8080/photos/me/123/|2010-05-06 14:03:09.250"
                            << "http://127.0.0.1:8080/photos/me/123/" << "";
  QTest::newRow("recorded, no title") << "/p/123_abc_L.jpg"
                                      << "123_abc|http://127.0.0.1:8080/photos/me/123/|2010-05-06 14:03:09.250"
                                      << "http://127.0.0.1:8080/photos/me/123/" << "";
  // A record holding only the site path gets the base address passed to GotoPageFromFileName put
  // in front.
  QTest::newRow("recorded site-relative") << "/p/123_abc_L.jpg" << "123_abc|/photos/me/123/|2010-05-06"
                                          << "http://127.0.0.1:8080/photos/me/123/" << "";
  // With no record for the key, the zoom page address is given along with a notice.
  QTest::newRow("not recorded") << "/p/123_abc_L.jpg" << "" << zoom << notFound;
  // A record with fewer than three pieces gives no address, only the corrupt-database message.
  QTest::newRow("corrupt record") << "/p/123_abc_L.jpg" << "123_abc|only two" << "" << "Corrupt images database";
  QTest::newRow("no key") << "/p/holiday.jpg" << "" << "" << "";
  QTest::newRow("empty name") << "   " << "" << "" << "";
}

void TestPageFromFileName::gotoPage()
{
  QFETCH(QString, path);
  QFETCH(QString, record);
  QFETCH(QString, address);
  QFETCH(QString, message);
  QStringList asked;
  const PageTarget t = GotoPageFromFileName(path, [&](const QString &key) {
    asked.append(key);
    return record;
  }, QStringLiteral("http://127.0.0.1:8080"));
  QCOMPARE(t.address, address);
  QCOMPARE(t.message, message);
  // Any row with an address or message must have asked exactly once, for the key "123_abc"; a
  // keyless name with no record must not call the lookup.
  if (!address.isEmpty() || !message.isEmpty())
    QCOMPARE(asked, QStringList{"123_abc"});
  else if (record.isEmpty())
    QVERIFY(asked.isEmpty()); // names without a key do nothing at all
}

void TestPageFromFileName::zoomPage()
{
  // The id is the first key part, 987, placed into the zoom page's query.
  QCOMPARE(GotoZoomPageFromFileName(QStringLiteral("/p/987_f00_L.jpg"), QStringLiteral("http://site")),
           QStringLiteral("http://site/photo_zoom.gne?id=987&context=photostream&size=o"));
  // A name without a key gives an empty address.
  QCOMPARE(GotoZoomPageFromFileName(QStringLiteral("/p/holiday.jpg"), QStringLiteral("http://site")), QString());
  // Whatever a file name holds cannot add parameters to the address.
  QCOMPARE(ZoomPageAddress(QStringLiteral("http://site"), QStringLiteral("1&size=x#")),
           QStringLiteral("http://site/photo_zoom.gne?id=1%26size%3Dx%23&context=photostream&size=o"));
}

QTEST_GUILESS_MAIN(TestPageFromFileName)
#include "test_page_from_file_name.moc"
