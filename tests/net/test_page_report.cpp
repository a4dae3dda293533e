// The page report against the demo site's recorded services: the five fields in their order, with
// non-ASCII text and a large page intact, and every failure reported as one.

#include "demo_site.h"
#include "net/page_report.h"

#include <QtTest>

using namespace pictavo;

Q_DECLARE_METATYPE(pictavo::PageReport)

class TestPageReport : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void postsTheFiveFieldsInOrder_data();
  void postsTheFiveFieldsInOrder();
  void failuresSendNothingOrFail_data();
  void failuresSendNothingOrFail();
  void questionsAndAnswers();

private:
  // One demo site serves every test function: initTestCase starts it once, and init resets its
  // faults and recorded requests before each test function runs.
  DemoSite site_;
};

void TestPageReport::initTestCase()
{
  // Every later test posts to this site, so the run stops here if it cannot start.
  QVERIFY(site_.start());
}

void TestPageReport::init()
{
  // Faults and recorded requests are cleared before each data row, so a fault set by one row, or a
  // request taken by an earlier test, cannot carry over into the next.
  site_.clearFaults();
  site_.clearReceived();
}

void TestPageReport::postsTheFiveFieldsInOrder_data()
{
  QTest::addColumn<PageReport>("report");
  QTest::newRow("plain") << PageReport{u"1.0.2"_qs, u"http://www.photos.localhost/photos/x/"_qs,
                                       u"<html><body>nothing</body></html>"_qs,
                                       u"<HTML><BODY>nothing</BODY></HTML>"_qs, 118};
  // The page grows by whole lines until it passes 3 MiB. Each line mixes accented Latin, Japanese
  // and Greek text with quotes and an ampersand, so the multipart body has to carry multi-byte
  // UTF-8 and characters that form encoding would otherwise escape.
  QString large;
  while (large.size() < 3 * 1024 * 1024)
    large +=
        u"<p class=\"Photo\">Café crème à l'aube 夕焼けの港 Ελληνικό νησί — \"quoted\" & more</p>\r\n"_qs;
  // This row also covers a URL with a space and non-ASCII letters, an empty ajax rendering and an
  // ie version of zero. Empty and zero fields must still be sent as parts.
  QTest::newRow("non-ASCII, a large page, empty rendering")
      << PageReport{u"1.0.2 build:57"_qs, u"http://www.photos.localhost/search/?q=Zürich Straße&w=all"_qs,
                    large, QString(), 0};
}

void TestPageReport::postsTheFiveFieldsInOrder()
{
  QFETCH(PageReport, report);
  QVERIFY(SubmitPageReport(site_.servicesPrefix(), report));
  // The long wait leaves room for the body of more than 3 MiB.
  QVERIFY(site_.waitForReceived(1, 30000));
  const QList<DemoReceivedRequest> got = site_.received();
  QCOMPARE(got.size(), 1);
  const DemoReceivedRequest &r = got.first();
  QCOMPARE(r.method, u"POST"_qs);
  QCOMPARE(r.path, kPageReportPath);
  QVERIFY2(r.contentType.startsWith("multipart/form-data"), r.contentType.constData());
  // The version number is sent as decimal text, so 118 arrives as "118" and 0 as "0".
  const QList<QPair<QString, QString>> expected{{u"app_version"_qs, report.appVersion},
                                                {u"page_url"_qs, report.pageUrl},
                                                {u"page_source"_qs, report.pageSource},
                                                {u"page_ajax"_qs, report.pageAjax},
                                                {u"ie_version"_qs, QString::number(report.ieVersion)}};
  // Names are compared on their own first, so a field out of order shows a readable difference
  // before the large value comparison.
  QCOMPARE(r.fieldNames(), (QStringList{u"app_version"_qs, u"page_url"_qs, u"page_source"_qs, u"page_ajax"_qs,
                                        u"ie_version"_qs}));
  QVERIFY(r.fields == expected); // whole values; QCOMPARE would print megabytes
}

void TestPageReport::failuresSendNothingOrFail_data()
{
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<bool>("aborted");
  QTest::addColumn<bool>("serviceFails");
  QTest::addColumn<int>("reached"); // requests that reached the service

  // A port that was just served and is closed now.
  DemoSite gone;
  // A site that is started and then stopped leaves a well-formed address on a port that no longer
  // answers, so the request fails when it connects rather than when the address is parsed.
  QVERIFY(gone.start());
  const QString unreachable = gone.servicesPrefix();
  gone.stop();
  QTest::newRow("no services address") << QString() << false << false << 0;
  QTest::newRow("unreachable service") << unreachable << false << false << 0;
  QTest::newRow("the service answers with an error") << site_.servicesPrefix() << false << true << 1;
  QTest::newRow("closing before the start") << site_.servicesPrefix() << true << false << 0;
}

void TestPageReport::failuresSendNothingOrFail()
{
  QFETCH(QString, prefix);
  QFETCH(bool, aborted);
  QFETCH(bool, serviceFails);
  QFETCH(int, reached);
  if (serviceFails)
    site_.setFault(kPageReportPath, DemoFault::failTimes(1, 500));
  // Hits are counted as a difference, so requests from earlier tests do not change the expected
  // number.
  const int hitsBefore = site_.hits(kPageReportPath);
  // When the closing flag is set before the call, the row expects SubmitPageReport to give up
  // without reaching the service at all.
  const std::atomic<bool> closing{aborted};
  const PageReport report{u"1.0.2"_qs, u"http://www.photos.localhost/"_qs, u"<html/>"_qs, QString(), 118};
  // Every row expects a false result, whether nothing was sent or the service refused it.
  QVERIFY(!SubmitPageReport(prefix, report, &closing));
  QCOMPARE(site_.hits(kPageReportPath) - hitsBefore, reached);
  QCOMPARE(site_.received().size(), 0); // the site records only what it took
  // The same report goes through once the service is back.
  if (serviceFails) {
    QVERIFY(SubmitPageReport(prefix, report));
    QVERIFY(site_.waitForReceived(1, 30000));
  }
}

void TestPageReport::questionsAndAnswers()
{
  // The texts the window shows, with the line breaks of the old message boxes.
  QVERIFY(kSubmitPageQuestion1.startsWith(u"The program did not identify any pictures on this page.\r\n"_qs));
  QVERIFY(kSubmitPageQuestion2.startsWith(u"The program did not identify any *additional* pages.\r\n"_qs));
  for (const QString &q : {kSubmitPageQuestion1, kSubmitPageQuestion2}) {
    QVERIFY(q.contains(
        u"should had identified, \r\nplease submit this page so that we can examine it.\r\n\r\n"_qs));
    QVERIFY(q.endsWith(u"Do you want to submit this page? (no personal information will be sent)"_qs));
  }
}

QTEST_GUILESS_MAIN(TestPageReport)
#include "test_page_report.moc"
