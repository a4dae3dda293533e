// Saved crash reports against the demo site's recorded services: each pending report sent once with
// the version it names, marked in place, a refused one kept for the next try, old reports without a
// mark and a missing services address sending nothing, and the background uploader.

#include "demo_site.h"
#include "net/crash_report_upload.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace pictavo;

namespace {

// Builds one saved report as the file holds it: a blank CRLF line, the header, the sent or pending
// mark, then the what, version and stack lines. The version defaults to 1.0.0.10.
QByteArray report(const QByteArray &what, bool sent = false, const QByteArray &version = "1.0.0.10")
{
  return QByteArray("\r\n") + kCrashReportHeader + "\r\n" + (sent ? kCrashReportSent : kCrashReportPending) +
         "\r\nwhat: " + what + "\r\nversion: " + version + "\r\nstack:\r\n  frame\r\n";
}

// An older program's report: no upload line.
QByteArray unmarkedReport(const QByteArray &what)
{
  // Without a version line either, CrashReportVersion returns an empty string for this report.
  return QByteArray("\r\n") + kCrashReportHeader + "\r\nwhat: " + what + "\r\nstack:\r\n";
}

} // namespace

class TestCrashReportUpload : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void parsesReportsAndTheirMarks();
  void sendsEachPendingReportOnce();
  void refusedReportStaysPending();
  void nothingIsSent_data();
  void nothingIsSent();
  void uploaderRunsInTheBackground();

private:
  // Returns an empty string when the file cannot be opened or the write is short, so the callers'
  // QVERIFY catches a failed setup.
  QString writeReports(const QByteArray &bytes);
  QByteArray fileBytes() const;
  QList<DemoReceivedRequest> reportsReceived() const;

  // Records every request the services receive and can fail chosen paths. init clears both before
  // each test.
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

void TestCrashReportUpload::initTestCase()
{
  QVERIFY(site_.start());
}

void TestCrashReportUpload::init()
{
  site_.clearFaults();
  site_.clearReceived();
  // Each test function gets a new temporary directory, so it starts without a report file.
  dir_ = std::make_unique<QTemporaryDir>();
  path_ = dir_->filePath(u"pictavo-bugreport.txt"_qs);
}

QString TestCrashReportUpload::writeReports(const QByteArray &bytes)
{
  QFile f(path_);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    return {};
  return path_;
}

QByteArray TestCrashReportUpload::fileBytes() const
{
  QFile f(path_);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the requests made to the crash report path and ignores any others the site received.
QList<DemoReceivedRequest> TestCrashReportUpload::reportsReceived() const
{
  QList<DemoReceivedRequest> out;
  for (const DemoReceivedRequest &r : site_.received()) {
    if (r.path == kCrashReportServicePath)
      out << r;
  }
  return out;
}

void TestCrashReportUpload::parsesReportsAndTheirMarks()
{
  const QByteArray bytes = unmarkedReport("old") + report("first", true) + report("second");
  const QList<SavedCrashReport> reports = ParseCrashReports(bytes);
  QCOMPARE(reports.size(), 3);
  // A report without an upload line has markOffset -1, so nothing can mark it.
  QCOMPARE(reports[0].markOffset, -1);
  QVERIFY(reports[1].sent);
  QVERIFY(!reports[2].sent);
  for (const SavedCrashReport &r : reports) {
    QVERIFY(r.text.startsWith(kCrashReportHeader));
    // offset and text together give a verbatim slice of the input bytes.
    QCOMPARE(bytes.mid(r.offset, r.text.size()), r.text);
    // The blank line between two reports is no part of either.
    QVERIFY(!r.text.endsWith("\r\n\r\n"));
  }
  // markOffset points at the pending mark itself, which is where the uploader overwrites it in
  // place.
  QCOMPARE(bytes.mid(reports[2].markOffset, qsizetype(strlen(kCrashReportPending))), QByteArray(kCrashReportPending));
  QCOMPARE(CrashReportVersion(reports[2].text), u"1.0.0.10"_qs);
  QCOMPARE(CrashReportVersion(reports[0].text), QString());
  // Empty input yields no reports.
  QVERIFY(ParseCrashReports(QByteArray()).isEmpty());
}

void TestCrashReportUpload::sendsEachPendingReportOnce()
{
  const QByteArray bytes =
      report("already sent", true) + report("SIGSEGV (invalid memory access)") + report("exception: boom", false, "1.1");
  QVERIFY(!writeReports(bytes).isEmpty());
  // The result is the number of reports sent: 2, because the report already marked sent is
  // skipped.
  QCOMPARE(UploadPendingCrashReports(path_, site_.servicesPrefix()), 2);
  const QList<DemoReceivedRequest> got = reportsReceived();
  QCOMPARE(got.size(), 2);
  QCOMPARE(got[0].method, u"POST"_qs);
  // Each request is a POST with two form fields, in this order: app_version, then report.
  QCOMPARE(got[0].fieldNames(), (QStringList{u"app_version"_qs, u"report"_qs}));
  QVERIFY(got[0].field(u"report"_qs).contains(u"what: SIGSEGV (invalid memory access)"_qs));
  QCOMPARE(got[0].field(u"app_version"_qs), u"1.0.0.10"_qs);
  QVERIFY(got[1].field(u"report"_qs).contains(u"what: exception: boom"_qs));
  // Each request's version comes from its own report's version line, so the third report sends
  // "1.1".
  QCOMPARE(got[1].field(u"app_version"_qs), u"1.1"_qs);

  // Marked in place: the file keeps its size and every other byte.
  const QByteArray after = fileBytes();
  QCOMPARE(after.size(), bytes.size());
  // Putting the pending mark back on both sides makes them equal, so the marks are the only bytes
  // that changed.
  QCOMPARE(QByteArray(after).replace(kCrashReportSent, kCrashReportPending),
           QByteArray(bytes).replace(kCrashReportSent, kCrashReportPending));
  for (const SavedCrashReport &r : ParseCrashReports(after))
    QVERIFY(r.sent);

  // The second run finds nothing to send.
  QCOMPARE(UploadPendingCrashReports(path_, site_.servicesPrefix()), 0);
  QCOMPARE(reportsReceived().size(), 2);
}

void TestCrashReportUpload::refusedReportStaysPending()
{
  QVERIFY(!writeReports(report("first") + report("second")).isEmpty());
  // The service fails the first request only: the first report waits, the second goes.
  site_.setFault(kCrashReportServicePath, DemoFault::failTimes(1));
  // Only the second report is counted, because the first request failed.
  QCOMPARE(UploadPendingCrashReports(path_, site_.servicesPrefix()), 1);
  QList<SavedCrashReport> reports = ParseCrashReports(fileBytes());
  QVERIFY(!reports[0].sent);
  QVERIFY(reports[1].sent);
  // The next try sends it.
  QCOMPARE(UploadPendingCrashReports(path_, site_.servicesPrefix()), 1);
  reports = ParseCrashReports(fileBytes());
  QVERIFY(reports[0].sent);
  QCOMPARE(reportsReceived().size(), 2);
  // The retry sent the first report, so it is the last request received.
  QVERIFY(reportsReceived().last().field(u"report"_qs).contains(u"what: first"_qs));
}

void TestCrashReportUpload::nothingIsSent_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("withServices");
  QTest::addColumn<bool>("lockedElsewhere");
  QTest::addColumn<bool>("aborted");
  // Each row must send nothing and leave the file as it was: no services address, a report with no
  // mark, no file, a lock held by another process, or an abort flag set before the call.
  QTest::newRow("no services address") << report("x") << false << false << false;
  QTest::newRow("an older report without a mark") << unmarkedReport("x") << true << false << false;
  QTest::newRow("no report file") << QByteArray() << true << false << false;
  QTest::newRow("another copy is uploading") << report("x") << true << true << false;
  QTest::newRow("closing") << report("x") << true << false << true;
}

void TestCrashReportUpload::nothingIsSent()
{
  QFETCH(QByteArray, bytes);
  QFETCH(bool, withServices);
  QFETCH(bool, lockedElsewhere);
  QFETCH(bool, aborted);
  if (!bytes.isEmpty())
    QVERIFY(!writeReports(bytes).isEmpty());
  // Another copy of the program holds the file's lock while it uploads.
  const int other = lockedElsewhere ? ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC) : -1;
  if (lockedElsewhere)
    QCOMPARE(::flock(other, LOCK_EX), 0);
  // The flag is already set when the call starts.
  const std::atomic<bool> abort{aborted};
  QCOMPARE(UploadPendingCrashReports(path_, withServices ? site_.servicesPrefix() : QString(), &abort), 0);
  if (other >= 0)
    ::close(other);
  QCOMPARE(site_.received().size(), 0);
  // The file is unchanged. In the no-file row, both sides are empty, because fileBytes returns
  // empty when the file does not open.
  QCOMPARE(fileBytes(), bytes);
}

void TestCrashReportUpload::uploaderRunsInTheBackground()
{
  QVERIFY(!writeReports(report("first")).isEmpty());
  {
    // WaitIdle takes a time-out in milliseconds and must return true. sentCount is a running
    // total, so it reads 1 and then 2.
    CrashReportUploader uploader(path_, site_.servicesPrefix());
    uploader.UploadPending();
    QVERIFY(uploader.WaitIdle(30000));
    QCOMPARE(uploader.sentCount(), 1);
    // A report written later goes out at the next call.
    QFile f(path_);
    QVERIFY(f.open(QIODevice::Append));
    f.write(report("second"));
    f.close();
    uploader.UploadPending();
    QVERIFY(uploader.WaitIdle(30000));
    QCOMPARE(uploader.sentCount(), 2);
    // After Stop, UploadPending sends nothing, yet WaitIdle still reports idle.
    uploader.Stop();
    // Stopped: nothing more goes.
    f.open(QIODevice::Append);
    f.write(report("third"));
    f.close();
    uploader.UploadPending();
    QVERIFY(uploader.WaitIdle(1000));
  }
  // The uploader is destroyed by now. Only two reports arrived, and the third stays pending in the
  // file.
  QCOMPARE(reportsReceived().size(), 2);
  QVERIFY(!ParseCrashReports(fileBytes()).last().sent);
}

QTEST_GUILESS_MAIN(TestCrashReportUpload)
#include "test_crash_report_upload.moc"
