// What the service windows read and show: the update service's reply and its sections, build numbers
// and their comparison, the size as the user reads it, the check's address, the downloaded package's
// name, the feedback service's reply, and About's dates.

#include "services/about_info.h"
#include "services/feedback.h"
#include "services/update_reply.h"

#include <QLocale>
#include <QtTest>

using namespace pictavo;

// Needed so these enums can be QTest data columns and used with QFETCH.
Q_DECLARE_METATYPE(pictavo::BuildComparison)
Q_DECLARE_METATYPE(pictavo::FeedbackResult)

class TestServiceReplies : public QObject {
  Q_OBJECT
private slots:
  // A fixed locale makes the group separators and decimal points in the size texts predictable.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void readsTheSections();
  void buildNumbers_data();
  void buildNumbers();
  void comparison_data();
  void comparison();
  void sizeText_data();
  void sizeText();
  void checkAddress_data();
  void checkAddress();
  void packageFileName_data();
  void packageFileName();
  void feedbackReply_data();
  void feedbackReply();
  void feedbackMessages();
  void aboutDates();
};

void TestServiceReplies::readsTheSections()
{
  // Each "[name]" line starts a section. Only the first line of url is read, sha256 is trimmed and
  // lower-cased, size is read with its group commas, and empty lines in release notes are dropped.
  const QString reply = u"[latest version]\r\n1.0.3 build:57\r\n[size]\r\n2,500,000\r\n"
                        "[url]\r\nhttp://s.example/d/pictavo-1.0.3.tar.gz\r\nsecond line ignored\r\n"
                        "[sha256]\r\n  ABCDEF0123  \r\n"
                        "[release notes]\r\nBuild 57.\r\n- Faster\r\n\r\n- Fixes – für alle\r\n"_qs;
  QVERIFY(IsUpdateReply(reply));
  const UpdateReply r = ReadUpdateReply(reply);
  QCOMPARE(r.latestVersion, u"1.0.3 build:57"_qs);
  QCOMPARE(r.size, 2500000);
  QCOMPARE(r.url, u"http://s.example/d/pictavo-1.0.3.tar.gz"_qs);
  QCOMPARE(r.sha256, u"abcdef0123"_qs);
  QCOMPARE(r.releaseNotes, u"Build 57.\r\n- Faster\r\n- Fixes – für alle"_qs);
  // The build is read from the latest version text after "build:".
  QCOMPARE(r.build(), 57);
  QVERIFY(r.valid());

  // Section names are matched exactly; a reply can mention "latest version" without having it.
  const UpdateReply none = ReadUpdateReply(u"[Latest Version]\r\n1.0 build:9\r\nno latest version here"_qs);
  // "[Latest Version]" differs in letter case, so there is no section and the reply is not valid.
  QVERIFY(!none.valid());
  // IsUpdateReply only looks for the phrase, so this text counts as a reply though it has no
  // section.
  QVERIFY(IsUpdateReply(u"no latest version here"_qs));
  QVERIFY(!IsUpdateReply(u"error: HTTP 500"_qs));
  // A size that is not a number reads as 0.
  QCOMPARE(ReadUpdateReply(u"[latest version]\nx build:3\n[size]\nlots\n"_qs).size, 0);
  // A missing section gives a null string.
  QCOMPARE(ReadUpdateReply(u"[latest version]\nx build:3\n"_qs).sha256, QString());
}

void TestServiceReplies::buildNumbers_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("build");
  QTest::newRow("release") << u"1.0.3 build:57"_qs << 57;
  // Blanks around the number are ignored.
  QTest::newRow("blanks") << u"1.0.3 build:  58  "_qs << 58;
  QTest::newRow("a file without a version record") << u"debug build:0"_qs << 0;
  QTest::newRow("no number after build:") << u"1.0.3 build:x"_qs << 0;
  QTest::newRow("no build:") << u"1.0.3"_qs << 0;
  // The text after the first "build:" is "4 build:9", which is not a number, so the result is 0.
  QTest::newRow("the first build: counts") << u"1 build:4 build:9"_qs << 0;
}

void TestServiceReplies::buildNumbers()
{
  QFETCH(QString, text);
  QFETCH(int, build);
  QCOMPARE(BuildNumber(text), build);
}

void TestServiceReplies::comparison_data()
{
  QTest::addColumn<int>("local");
  QTest::addColumn<int>("remote");
  QTest::addColumn<BuildComparison>("expected");
  QTest::newRow("newer") << 56 << 57 << BuildComparison::Newer;
  QTest::newRow("same") << 57 << 57 << BuildComparison::Latest;
  QTest::newRow("pre-release") << 58 << 57 << BuildComparison::PreRelease;
  // Both builds being 0 gives Latest, never Newer.
  QTest::newRow("no number is build 0, never newer") << 0 << 0 << BuildComparison::Latest;
}

void TestServiceReplies::comparison()
{
  QFETCH(int, local);
  QFETCH(int, remote);
  QFETCH(BuildComparison, expected);
  QCOMPARE(CompareBuilds(local, remote), expected);
}

void TestServiceReplies::sizeText_data()
{
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("text");
  // 2500000 / 1048576 = 2.384…, shown with two decimals as "2.38 MB".
  QTest::newRow("megabytes, two decimals") << qint64(2500000) << u"2.38 MB"_qs;
  // 700000 / 1024 = 683.6, rounded to "684 KB".
  QTest::newRow("kilobytes, no decimals") << qint64(700000) << u"684 KB"_qs;
  // 1048575 / 1024 = 1023.999 rounds to 1024, shown with a group separator; megabytes start only
  // at 1048576.
  QTest::newRow("just below a megabyte") << qint64(1048575) << u"1,024 KB"_qs;
  QTest::newRow("a megabyte") << qint64(1048576) << u"1.00 MB"_qs;
  QTest::newRow("nothing") << qint64(0) << u"0 KB"_qs;
}

void TestServiceReplies::sizeText()
{
  QFETCH(qint64, bytes);
  QFETCH(QString, text);
  QCOMPARE(UpdateSizeText(bytes), text);
}

void TestServiceReplies::checkAddress_data()
{
  QTest::addColumn<QString>("services");
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("address");
  // UpgradeUrlFor adds the check page and app parameter, and the blank in the version becomes
  // "%20" while the colon is kept.
  QTest::newRow("service address") << u"http://services.example/"_qs << u"1.0.0 build:56"_qs
                                   << u"http://services.example/CheckUpdates.aspx?app=orvane_pictavo&build=1.0.0%20build:56"_qs;
  // With no services address the base is empty, leaving only the query.
  QTest::newRow("no services address") << u""_qs << u"1.0.0 build:56"_qs << u"?build=1.0.0%20build:56"_qs;
}

void TestServiceReplies::checkAddress()
{
  QFETCH(QString, services);
  QFETCH(QString, version);
  QFETCH(QString, address);
  QCOMPARE(UpdateCheckAddress(UpgradeUrlFor(services), version), address);
  // Any base is used as it is, with "?build=" and the encoded version appended.
  QCOMPARE(UpdateCheckAddress(u"http://h/check"_qs, u"a b"_qs), u"http://h/check?build=a%20b"_qs);
}

void TestServiceReplies::packageFileName_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("name");
  QTest::newRow("plain") << u"http://s/downloads/pictavo-1.0.3-linux-amd64.tar.gz"_qs
                         << u"pictavo-1.0.3-linux-amd64.tar.gz"_qs;
  // The last piece of the path is cut to its first 50 characters.
  QTest::newRow("at most 50 characters") << u"http://s/"_qs + QString(60, u'a') << QString(50, u'a');
  // An empty last piece falls back to the default package name.
  QTest::newRow("ends with a slash") << u"http://s/downloads/"_qs << u"pictavo-update.tar.gz"_qs;
  // A ".." piece also falls back to the default name.
  QTest::newRow("dot dot") << u"http://s/.."_qs << u"pictavo-update.tar.gz"_qs;
  // Backslashes do not split the path; each becomes "_", so the whole piece stays one name.
  QTest::newRow("a backslash path") << u"http://s/..\\..\\etc"_qs << u".._.._etc"_qs;
}

void TestServiceReplies::packageFileName()
{
  QFETCH(QString, url);
  QFETCH(QString, name);
  QCOMPARE(UpdatePackageFileName(url), name);
}

void TestServiceReplies::feedbackReply_data()
{
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<FeedbackResult>("result");
  // Case does not matter: "FEEDBACK_OK" also gives Thanks.
  QTest::newRow("ok") << QByteArray("feedback_ok") << FeedbackResult::Thanks;
  QTest::newRow("ok in capitals") << QByteArray("FEEDBACK_OK") << FeedbackResult::Thanks;
  // Text after the ok word makes the reply a service error, not thanks.
  QTest::newRow("ok and a warning") << QByteArray("feedback_ok warning: slow") << FeedbackResult::ServiceError;
  QTest::newRow("error") << QByteArray("Error 17") << FeedbackResult::ServiceError;
  // An empty reply and unrelated text both count as unknown.
  QTest::newRow("empty") << QByteArray() << FeedbackResult::UnknownReply;
  QTest::newRow("something else") << QByteArray("<html>hello</html>") << FeedbackResult::UnknownReply;
}

void TestServiceReplies::feedbackReply()
{
  QFETCH(QByteArray, reply);
  QFETCH(FeedbackResult, result);
  QCOMPARE(ReadFeedbackReply(reply), result);
}

void TestServiceReplies::feedbackMessages()
{
  // The shared message text; the number in parentheses tells which result caused it.
  const QString base = u"An error occured while sending your feedback.\r\nPlease try again later. "_qs;
  QCOMPARE(FeedbackErrorMessage(FeedbackResult::ServiceError), base + u"(1)"_qs);
  QCOMPARE(FeedbackErrorMessage(FeedbackResult::UnknownReply), base + u"(2)"_qs);
  QCOMPARE(FeedbackErrorMessage(FeedbackResult::SendFailed), base + u"(3)"_qs);
  // Trailing slashes are reduced to one before "upgrades/feedback.aspx" is added; an empty address
  // gives an empty address.
  QCOMPARE(FeedbackServiceUrl(u"http://s.example//"_qs), u"http://s.example/upgrades/feedback.aspx"_qs);
  QCOMPARE(FeedbackServiceUrl(QString()), QString());
}

void TestServiceReplies::aboutDates()
{
  const QDateTime t(QDate(2010, 5, 6), QTime(14, 3, 9));
  // Day, English short month and two-digit year separated by "/", then 24-hour time; an invalid
  // time gives "-".
  QCOMPARE(AboutDateText(t), u"06/May/10 14:03:09"_qs);
  QCOMPARE(AboutDateText(QDateTime()), u"-"_qs);
  QCOMPARE(MakerWebsiteUrl(u"http://services.example/"_qs, u"pictavo"_qs), u"http://services.example/?ref=pictavo"_qs);
  QCOMPARE(MakerWebsiteUrl(QString(), u"pictavo"_qs), QString());

  // The test program carries the version markers like every executable linking the platform.
  const AboutInfo info = ReadAboutInfo(QCoreApplication::applicationFilePath(), QString());
  QCOMPARE(info.productTitle, u"Orvane Pictavo"_qs);
  QVERIFY2(info.versionText.contains(u" build:"_qs) && info.versionText != u"debug build:0"_qs,
           qPrintable(info.versionText));
  QVERIFY2(info.programDate.startsWith(u"Program Date : "_qs) && !info.programDate.endsWith(u'-'),
           qPrintable(info.programDate));
  QVERIFY(info.installationDate.startsWith(u"Installation Date : "_qs));
  QVERIFY(info.websiteUrl.isEmpty());
}

QTEST_GUILESS_MAIN(TestServiceReplies)
#include "test_service_replies.moc"
