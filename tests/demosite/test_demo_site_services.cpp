// The maker's services on the demo site: every request recorded with its fields in order,
// the replies the program reads (feedback, update check), and the record for people.

#include "demo_http.h"
#include "demo_site.h"
#include "support/ini_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <thread>

using namespace pictavo;
using namespace pictavo::test;

namespace {
const QString kServices = QStringLiteral("services.photos.localhost");
}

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
  DemoSite site;
};

void TestDemoSiteServices::initTestCase() { QVERIFY(site.start()); }
void TestDemoSiteServices::cleanupTestCase() { site.stop(); }

void TestDemoSiteServices::init()
{
  site.clearReceived();
  site.setFeedbackReply("feedback_ok");
  site.setLatestBuild(57);
  site.setUpdateReply({});
}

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
  for (int i = 0; i < names.size(); ++i) {
    // Large, non-ASCII values arrive in several pieces; they must come out whole.
    QString value = QStringLiteral("%1 value – ü 夕焼け |/:\"' ").arg(names[i]);
    if (i == 2)
      value = value.repeated(4000);
    fields.append({names[i], value});
  }
  const Fetched f = demoPostMultipart(site.port(), kServices, path, fields);
  QVERIFY(f.ok);
  QCOMPARE(f.status, 200);
  QCOMPARE(f.body, reply);
  const QList<DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].method, QStringLiteral("POST"));
  QCOMPARE(got[0].path, path);
  QVERIFY(got[0].contentType.startsWith("multipart/form-data"));
  QCOMPARE(got[0].fieldNames(), names);
  for (const auto &field : fields)
    QCOMPARE(got[0].field(field.first), field.second);
}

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
  QStringList lines = QString::fromUtf8(f.body).split(QStringLiteral("\r\n"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("latest version"), false), QStringLiteral("1.0.3 build:57"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("size"), false), QStringLiteral("2,500,000"));
  QVERIFY(ReadIniSectionText(lines, QStringLiteral("release notes"), false).contains(u'\n'));
  const QString url = ReadIniSectionText(lines, QStringLiteral("url"), false);
  QVERIFY2(url.startsWith(site.servicesPrefix() + QStringLiteral("/downloads/")), qPrintable(url));
  const Fetched installer = demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size()));
  QCOMPARE(installer.status, 200);
  QCOMPARE(installer.body.size(), 2500000);
  QCOMPARE(demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size())).body, installer.body);

  const QList<DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 3);
  QCOMPARE(got[0].method, QStringLiteral("GET"));
  QCOMPARE(got[0].path, QStringLiteral("/CheckUpdates.aspx"));
  QCOMPARE(got[0].query, QStringLiteral("app=orvane_pictavo&build=1.0.0%20build:56"));

  site.setLatestBuild(60, QStringLiteral("1.1.0"));
  site.setInstallerSize(700000);
  lines = QString::fromUtf8(demoGet(site.port(), kServices, target).body).split(QStringLiteral("\r\n"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("latest version"), false), QStringLiteral("1.1.0 build:60"));
  QCOMPARE(ReadIniSectionText(lines, QStringLiteral("size"), false), QStringLiteral("700,000"));
  const QString url60 = ReadIniSectionText(lines, QStringLiteral("url"), false);
  QCOMPARE(demoGet(site.port(), kServices, url60.mid(site.servicesPrefix().size())).body.size(), 700000);
  QCOMPARE(demoGet(site.port(), kServices, url.mid(site.servicesPrefix().size())).status, 404);
  site.setInstallerSize(2500000);
}

void TestDemoSiteServices::updateReplyReplaced()
{
  site.setUpdateReply("no version here");
  QCOMPARE(demoGet(site.port(), kServices, QStringLiteral("/CheckUpdates.aspx?app=a&build=b")).body,
           QByteArray("no version here"));
}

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
  QCOMPARE(site.received().size(), 2);  // reading the record is not recorded
}

void TestDemoSiteServices::waitForReceived()
{
  const quint16 port = site.port();
  std::thread sender([port] {
    demoPostMultipart(port, kServices, QStringLiteral("/MadException.aspx"), {{QStringLiteral("report"), QStringLiteral("r")}});
  });
  QVERIFY(site.waitForReceived(1, 10000));
  sender.join();
  QCOMPARE(site.received().first().field(QStringLiteral("report")), QStringLiteral("r"));
  QVERIFY(!site.waitForReceived(2, 50));
}

QTEST_GUILESS_MAIN(TestDemoSiteServices)
#include "test_demo_site_services.moc"
