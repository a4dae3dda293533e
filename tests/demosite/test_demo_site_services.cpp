// The maker's services on the demo site: every request recorded with its fields in order,
// the replies the program reads (feedback, update check), and the record for people.

#include "demo_http.h"
#include "demo_site.h"
#include "services/bundle_archive.h"
#include "services/update_package.h"
#include "support/ini_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace pictavo;
using namespace pictavo::test;

namespace {
// Host every request in these tests is sent to; only requests under it are recorded, while pages
// fetched without it (recordForPeople) leave no trace.
const QString kServices = QStringLiteral("services.photos.localhost");
}

// QtTest runs initTestCase once, then init before each test function and each data row, then
// cleanupTestCase once, so all tests share one running site.
class TestDemoSiteServices : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void multipartServices_data();
  void multipartServices();
  void feedbackReply();
  void updateCheck();
  void updateReplyReplaced();
  void recordForPeople();
  void waitForReceived();

private:
  // One site for the whole class; init resets what tests change, so each test sees only its own
  // requests and replies.
  DemoSite site;
};

void TestDemoSiteServices::initTestCase() { QVERIFY(site.start()); }
void TestDemoSiteServices::cleanupTestCase() { site.stop(); }

// Puts back the defaults a test may have changed: an empty record, the feedback reply
// "feedback_ok", latest build 57 and an empty update reply, with which the site answers update
// checks with its own generated text.
void TestDemoSiteServices::init()
{
  site.clearReceived();
  site.setFeedbackReply("feedback_ok");
  site.setLatestBuild(57);
  site.setUpdateReply({});
}

// Each row gives a service path, the field names posted in that order, and the exact body the site
// must answer with.
void TestDemoSiteServices::multipartServices_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QByteArray>("reply");
  QTest::newRow("page report") << "/FlickrSubmitPage.aspx"
                               << QStringList{"app_version", "page_url", "page_source", "page_ajax", "ie_version"}
                               << QByteArray("OK");
  QTest::newRow("rating") << "/FlickrImageVote.aspx"
                          << QStringList{"image_idX", "rating", "page_url", "session_id", "image_url", "image_name"}
                          << QByteArray("OK");
  QTest::newRow("feedback") << "/upgrades/feedback.aspx"
                            << QStringList{"name", "username", "email", "comments", "version", "program_id"}
                            << QByteArray("feedback_ok");
  QTest::newRow("crash report") << "/MadException.aspx" << QStringList{"report", "screenshot"} << QByteArray("OK");
}

void TestDemoSiteServices::multipartServices()
{
  QFETCH(QString, path);
  QFETCH(QStringList, names);
  QFETCH(QByteArray, reply);
  QList<QPair<QString, QString>> fields;
  // Only the third field (index 2) is made large, so the two-field "crash report" row never has
  // one.
  for (int i = 0; i < names.size(); ++i) {
    // Large, non-ASCII values arrive in several pieces; they must come out whole.
    QString value = QStringLiteral("%1 value – ü 夕焼け |/:\"' ").arg(names[i]);
    // Repeating the value 4000 times gives tens of thousands of characters, far more than one read
    // of the request delivers.
    if (i == 2)
      value = value.repeated(4000);
    fields.append({names[i], value});
  }
  const Fetched f = demoPostMultipart(site.port(), kServices, path, fields);
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  QCOMPARE(f.body, reply);
  // init cleared the record, so exactly one entry means the post was recorded once.
  const QList<DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].method, QStringLiteral("POST"));
  QCOMPARE(got[0].path, path);
  QVERIFY(got[0].contentType.startsWith("multipart/form-data"));
  // Compared as lists, so the names must come back in the order they were posted, not just all
  // present.
  QCOMPARE(got[0].fieldNames(), names);
  for (const auto &field : fields)
    QCOMPARE(got[0].field(field.first), field.second);
}

// The feedback reply is returned verbatim, text after the status word included; once cleared, the
// body is empty even for a post with no fields.
void TestDemoSiteServices::feedbackReply()
{
  site.setFeedbackReply("FEEDBACK_OK but warning");
  const Fetched f = demoPostMultipart(site.port(), kServices, QStringLiteral("/upgrades/feedback.aspx"),
                                      {{QStringLiteral("name"), QStringLiteral("x")}});
  QCOMPARE(f.body, QByteArray("FEEDBACK_OK but warning"));
  site.setFeedbackReply({});
  QCOMPARE(demoPostMultipart(site.port(), kServices, QStringLiteral("/upgrades/feedback.aspx"), {}).body, QByteArray());
}

void TestDemoSiteServices::updateCheck()
{
  const QString target = QStringLiteral("/CheckUpdates.aspx?app=orvane_pictavo&build=1.0.0%20build:56");
  Fetched f = demoGet(site.port(), kServices, target);
  QCOMPARE(f.status, 200);
  // The reply is INI text with CR LF line ends; splitting on "\r\n" gives the lines
  // ReadIniSectionText reads by section name.
  QStringList lines = QString::fromUtf8(f.body).split(QStringLiteral("\r\n"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("latest version"), false), QStringLiteral("1.0.3 build:57"));
  QVERIFY(ReadIniSectionText(lines, QStringLiteral("release notes"), false).contains(u'\n'));
  const QString url = ReadIniSectionText(lines, QStringLiteral("url"), false);
  // The url is absolute; cutting off servicesPrefix leaves the path that demoGet needs.
  QVERIFY2(url.startsWith(site.servicesPrefix() + QStringLiteral("/downloads/")), qPrintable(url));

  // The package is a real bundle, described by the reply: its size (thousands grouped) and SHA-256.
  const Fetched package = demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size()));
  QCOMPARE(package.status, 200);
  // The size is written with English grouping, e.g. a body of 1234567 bytes must read "1,234,567".
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("size"), false),
           QLocale(QLocale::English).toString(package.body.size()));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("sha256"), false), BytesSha256(package.body));
  QTemporaryDir unpacked;
  QCOMPARE(UnpackBundleArchive(package.body, unpacked.path()), QString());
  QVERIFY(QFileInfo(unpacked.filePath(QStringLiteral("pictavo/pictavo"))).isExecutable());
  QVERIFY(QFile::exists(unpacked.filePath(QStringLiteral("pictavo/pictavo.manifest"))));
  // A second download gives the same bytes, so the package is fixed for a build, not made afresh
  // per request.
  QCOMPARE(demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size())).body, package.body);

  // Three entries: the check and the two package downloads.
  const QList<DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 3);
  QCOMPARE(got[0].method, QStringLiteral("GET"));
  QCOMPARE(got[0].path, QStringLiteral("/CheckUpdates.aspx"));
  QCOMPARE(got[0].query, QStringLiteral("app=orvane_pictavo&build=1.0.0%20build:56"));

  // Another build: another package at another address; the old address is gone.
  site.setLatestBuild(60, QStringLiteral("1.1.0"));
  lines = QString::fromUtf8(demoGet(site.port(), kServices, target).body).split(QStringLiteral("\r\n"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("latest version"), false), QStringLiteral("1.1.0 build:60"));
  const QString url60 = ReadIniSectionText(lines, QStringLiteral("url"), false);
  const QByteArray package60 = demoGet(site.port(), kServices, url60.mid(site.servicesPrefix().size())).body;
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("sha256"), false), BytesSha256(package60));
  QVERIFY(package60 != package.body);
  // After the build changes, the build-57 address answers 404.
  QCOMPARE(demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size())).status, 404);

  // A package of the test's own making, and the fault that damages it on the way.
  const QByteArray own = PackBundleArchive({{QStringLiteral("pictavo/pictavo"), "#!/bin/sh\n", true}});
  // The package served at the current address is replaced; the address url60 stays, as the next
  // fetch shows.
  site.setUpdatePackage(own);
  lines = QString::fromUtf8(demoGet(site.port(), kServices, target).body).split(QStringLiteral("\r\n"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("sha256"), false), BytesSha256(own));
  QCOMPARE(demoGet(site.port(), kServices, url60.mid(site.servicesPrefix().size())).body, own);
  // The corrupt fault keeps the length but changes bytes, so only a hash check can notice it.
  site.setFault(url60.mid(site.servicesPrefix().size()), DemoFault::corrupt());
  const QByteArray damaged = demoGet(site.port(), kServices, url60.mid(site.servicesPrefix().size())).body;
  QCOMPARE(damaged.size(), own.size());
  QVERIFY(damaged != own);
  // init resets neither faults nor the package, so they are cleared here for the tests that
  // follow.
  site.clearFaults();
  site.setUpdatePackage({});
}

// A replaced update reply is sent as is for any query, even without a version section.
void TestDemoSiteServices::updateReplyReplaced()
{
  site.setUpdateReply("no version here");
  QCOMPARE(demoGet(site.port(), kServices, QStringLiteral("/CheckUpdates.aspx?app=a&build=b")).body,
           QByteArray("no version here"));
}

// /_demo/received lists the recorded requests as JSON; each request's fields are an array of
// name/value objects in posted order, so index 1 is "rating".
void TestDemoSiteServices::recordForPeople()
{
  demoPostMultipart(site.port(), kServices, QStringLiteral("/FlickrImageVote.aspx"),
                    {{QStringLiteral("image_idX"), QStringLiteral("1_a")}, {QStringLiteral("rating"), QStringLiteral("4")}});
  demoGet(site.port(), kServices, QStringLiteral("/CheckUpdates.aspx?app=x&build=y"));
  // Pages and pictures are not the services' business.
  demoPage(site.port(), QStringLiteral("/"));
  const Fetched f = demoGet(site.port(), kServices, QStringLiteral("/_demo/received"));
  QCOMPARE(f.status, 200);
  const QJsonArray list = QJsonDocument::fromJson(f.body).array();
  QCOMPARE(list.size(), 2);
  QCOMPARE(list[0][QStringLiteral("path")].toString(), QStringLiteral("/FlickrImageVote.aspx"));
  QCOMPARE(list[0][QStringLiteral("fields")][1][QStringLiteral("name")].toString(), QStringLiteral("rating"));
  QCOMPARE(list[0][QStringLiteral("fields")][1][QStringLiteral("value")].toString(), QStringLiteral("4"));
  QCOMPARE(list[1][QStringLiteral("query")].toString(), QStringLiteral("app=x&build=y"));
  // The /_demo/received request itself is not recorded either.
  QCOMPARE(site.received().size(), 2);  // reading the record is not recorded
}

// The post comes from another thread while the main thread blocks in waitForReceived, which
// returns true once the record holds the count within the timeout in milliseconds.
void TestDemoSiteServices::waitForReceived()
{
  const quint16 port = site.port();
  std::thread sender([port] {
    demoPostMultipart(port, kServices, QStringLiteral("/MadException.aspx"), {{QStringLiteral("report"), QStringLiteral("r")}});
  });
  QVERIFY(site.waitForReceived(1, 10000));
  // Joined before the record is read, so the sender has finished.
  sender.join();
  QCOMPARE(site.received().first().field(QStringLiteral("report")), QStringLiteral("r"));
  // Only one request was sent, so waiting for two fails after 50 ms.
  QVERIFY(!site.waitForReceived(2, 50));
}

QTEST_GUILESS_MAIN(TestDemoSiteServices)
#include "test_demo_site_services.moc"
