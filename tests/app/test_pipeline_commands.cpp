// pictavo-cli save, sessions and db, run as a user would run them, against the demo site.

#include "cli_process.h"
#include "demo_site.h"
#include "pipeline/download_session.h"
#include "pipeline/queue_lines.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <QRegularExpression>
#include <QJsonObject>
#include <QJsonDocument>

#include <csignal>

using namespace pictavo;
using namespace pictavo::testing;

namespace {

// Returns the first set of the account whose title begins with titleStart. If none matches, qFatal
// ends the whole test run rather than a single test.
const DemoSet &setNamed(const QString &account, const QString &titleStart)
{
  for (const DemoSet &s : demoCatalogue().sets)
    if (s.account == account && s.title.startsWith(titleStart))
      return s;
  qFatal("no such set");
}

// Walks the account's pictures in stream order and returns the first one that pred accepts. If
// none does, qFatal ends the run.
const DemoPicture &firstPicture(const QString &account, const std::function<bool(const DemoPicture &)> &pred)
{
  for (int i : demoCatalogue().account(account)->pictures)
    if (pred(demoCatalogue().pictures.at(i)))
      return demoCatalogue().pictures.at(i);
  qFatal("no such picture");
}

// Counts the files in both queue folders of the session store. Zero means no page or picture line
// is left waiting for a resume.
int queueFileCount(const QString &dataFolder)
{
  return int(FilesUnder(dataFolder + u"/flickr_sessions/q1"_qs).size() +
             FilesUnder(dataFolder + u"/flickr_sessions/q2"_qs).size());
}

} // namespace

// The demo site is started once for all tests. Each test gets an empty data folder and an empty
// pictures folder of its own through init().
class TestPipelineCommands : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();

  void saveSetAtOriginalThenNothing();
  void failedPictureStaysForResume();
  void unreadableAddressFails();
  void noPictureAddressFailsAndStays();
  void stopDuringTheFirstPageRead();
  void privatePictureSkipped_data();
  void privatePictureSkipped();
  void jsonLinesMatchTheFiles();
  void plainAndQuietOutput();
  void helpAndUnknownOptions_data();
  void helpAndUnknownOptions();
  void version();
  void interruptKeepsWorkInSession_data();
  void interruptKeepsWorkInSession();
  void sessionsListAndDiscard();
  void dbCheckRepairsAndRescanCounts();
  void badArguments_data();
  void badArguments();
  void savePageRange_data();
  void savePageRange();
  void badPageRanges_data();
  void badPageRanges();

private:
  // The --data and --pictures arguments that every save, resume and rescan below shares, so that
  // all of them use this test's folders.
  QStringList common() const { return {u"--data"_qs, data(), u"--pictures"_qs, pictures()}; }
  QString data() const { return dir_->filePath(u"data"_qs); }
  QString pictures() const { return dir_->filePath(u"pictures"_qs); }

  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  // Replaced in init(): the previous QTemporaryDir is destroyed along with its folder, so no test
  // sees another test's files.
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestPipelineCommands::initTestCase()
{
  QVERIFY(site_.start());
}

// Faults set by one test, such as slow or failing paths, are cleared here, so they never reach the
// next test.
void TestPipelineCommands::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

// A full save of a set at the original size, then the same save again. The second run must save
// nothing and leave the files exactly as the first run left them.
void TestPipelineCommands::saveSetAtOriginalThenNothing()
{
  const DemoSet &set = setNamed(u"mira_k"_qs, u"Every third"_qs);
  const QString address = site_.sitePrefix() + u"/photos/mira_k/sets/"_qs + set.id + u'/';
  const QList<DemoPicture> expected = CataloguePictures(set.pictures);

  const CliResult first = RunCli(QStringList{u"save"_qs, u"--size"_qs, u"original"_qs, u"--all-pages"_qs} +
                                 common() + QStringList{address});
  QVERIFY2(first.exitCode == 0, qPrintable(first.err));
  QVERIFY2(first.out.contains(QStringLiteral("%1 saved, 0 already present, 0 failed").arg(expected.size())),
           qPrintable(first.out));
  QCOMPARE(CheckSavedPictures(site_, expected, 2, QString(), pictures(), data()), QString());
  // A run that ends well leaves nothing queued.
  QCOMPARE(queueFileCount(data()), 0);

  // Run without --all-pages: every picture of the set is already on disk, so the output must begin
  // with "0 saved".
  const CliResult second =
      RunCli(QStringList{u"save"_qs, u"--size"_qs, u"original"_qs} + common() + QStringList{address});
  QVERIFY2(second.exitCode == 0, qPrintable(second.err));
  QVERIFY2(second.out.startsWith(u"0 saved"), qPrintable(second.out));
  QCOMPARE(CheckSavedPictures(site_, expected, 2, QString(), pictures(), data()), QString());
}

// The picture file answers "not found": the run ends with 1 and saves nothing, but the picture
// line stays in the session. Once the fault is cleared, a resume saves the picture and empties the
// session.
void TestPipelineCommands::failedPictureStaysForResume()
{
  const DemoPicture &p = firstPicture(u"northwind"_qs, [](const DemoPicture &p) { return p.markup == 2; });
  const QString page = site_.picturePageUrl(p);
  site_.setFault(demoPicturePath(p, QString()), DemoFault::notFound());

  const CliResult failed = RunCli(QStringList{u"save"_qs} + common() + QStringList{page});
  QCOMPARE(failed.exitCode, 1);
  // The failed line names the picture host, built from the site's host pattern with the picture's
  // farm filled in.
  QVERIFY2(failed.out.contains(u"failed: http://"_qs + QString(site_.pictureHostPattern()).arg(p.farm)),
           qPrintable(failed.out));
  QCOMPARE(VisibleFileCount(pictures()), 0);
  // Given up for this run only: the line is still in the session.
  const CliResult listed = RunCli(QStringList{u"sessions"_qs, u"--data"_qs, data()});
  QCOMPARE(listed.exitCode, 0);
  QVERIFY2(listed.out.contains(u"flickrsession_1: 1 picture line(s), 0 page line(s)"_qs),
           qPrintable(listed.out));

  // The fault is removed before the resume, so this time the file can be fetched.
  site_.clearFaults();
  const CliResult resumed = RunCli(QStringList{u"sessions"_qs, u"--resume"_qs} + common());
  QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.err));
  QVERIFY2(resumed.out.contains(u"1 saved, 0 already present, 0 failed"), qPrintable(resumed.out));
  QCOMPARE(CheckSavedPictures(site_, {p}, 0, QString(), pictures(), data()), QString());
  QCOMPARE(queueFileCount(data()), 0);
  // Once the resume has saved the picture, no slot holds any line.
  QVERIFY(
      RunCli(QStringList{u"sessions"_qs, u"--data"_qs, data()}).out.contains(u"No incomplete session."_qs));
}

// The address names a picture number the demo site has no page for. The failure is reported on
// both streams, and the run ends with 1.
void TestPipelineCommands::unreadableAddressFails()
{
  const QString missing = site_.sitePrefix() + u"/photos/northwind/9999999999/"_qs;
  const CliResult r = RunCli(QStringList{u"save"_qs} + common() + QStringList{missing});
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.err.contains(u"URL failed: "_qs + missing), qPrintable(r.err));
  QVERIFY2(r.out.contains(u"failed: "_qs + missing), qPrintable(r.out));
  // Kept in the session: a later resume tries the address again.
  QCOMPARE(queueFileCount(data()), 1);
}

// The fault lasts for far more requests than any retry count, so every try in this run fails.
void TestPipelineCommands::noPictureAddressFailsAndStays()
{
  // The zoom page never comes: the picture page gives no file address at the large size.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::failTimes(100000));
  const DemoPicture &p = firstPicture(u"northwind"_qs, [](const DemoPicture &p) { return p.markup == 1; });
  const QString page = site_.picturePageUrl(p);
  // Asks for the large size, which the run cannot get without the zoom page; the address therefore
  // stays unresolved and is counted as failed.
  const CliResult r = RunCli(QStringList{u"save"_qs, u"--size"_qs, u"large"_qs} + common() + QStringList{page});
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.out.contains(u"0 saved, 0 already present, 1 failed"_qs), qPrintable(r.out));
  QCOMPARE(VisibleFileCount(pictures()), 0);
  QCOMPARE(queueFileCount(data()), 1);
}

// SIGTERM must end the run within 5 s, even though the first listing page is still being read. The
// run must end with 130, say that nothing was queued, and leave no queue file.
void TestPipelineCommands::stopDuringTheFirstPageRead()
{
  // The page trickles in a byte at a time: the read would take minutes.
  const QString path = u"/photos/mira_k/"_qs;
  site_.setFault(path, DemoFault::slow(1, 1000, true));
  const int before = site_.hits(path);
  auto process = StartCli(QStringList{u"save"_qs} + common() + QStringList{site_.sitePrefix() + path});
  // Waits until the site has seen the request, so the signal arrives during the read and not
  // before it starts.
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(path) > before, 30000);
  QElapsedTimer timer;
  timer.start();
  ::kill(pid_t(process->processId()), SIGTERM);
  const CliResult stopped = Finish(*process, 30000);
  // The time is logged, so a slow stop can be seen even when it stays under the limit.
  qInfo("ended %lld ms after SIGTERM", timer.elapsed());
  QCOMPARE(stopped.exitCode, 130);
  QVERIFY2(stopped.err.contains(u"stopped before anything was queued"_qs), qPrintable(stopped.err));
  QVERIFY(timer.elapsed() < 5000);
  QCOMPARE(queueFileCount(data()), 0);
}

// Both rows skip the private picture and end with 1. They differ only in whether its page stays
// queued.
void TestPipelineCommands::privatePictureSkipped_data()
{
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<bool>("keptInSession");
  // The test's standard input is a pipe, as in a script or a cron job.
  QTest::newRow("no terminal to approve at") << QStringList{} << true;
  QTest::newRow("--skip-private") << QStringList{u"--skip-private"_qs} << false;
}

void TestPipelineCommands::privatePictureSkipped()
{
  QFETCH(QStringList, options);
  QFETCH(bool, keptInSession);
  // The first page of the photostream holds one private picture among 18.
  const QList<int> firstPage = demoCatalogue().account(u"harbourlight"_qs)->pictures.mid(0, 18);
  QList<DemoPicture> expected = CataloguePictures(firstPage);
  const auto isPrivate = [](const DemoPicture &p) { return p.isPrivate; };
  const auto privateOne = std::find_if(expected.cbegin(), expected.cend(), isPrivate);
  QVERIFY(privateOne != expected.cend());
  // The private picture's page address is taken before removeIf, which would invalidate
  // privateOne.
  const QString page = site_.picturePageUrl(*privateOne);
  expected.removeIf(isPrivate);

  const CliResult r = RunCli(QStringList{u"save"_qs, u"--pages"_qs, u"1"_qs} + options + common() +
                             QStringList{site_.sitePrefix() + u"/photos/harbourlight/"_qs});
  // One skipped private picture alone makes the exit code 1, even though every other picture was
  // saved.
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.out.contains(u"skipped, needs approval in the browser: "_qs + page), qPrintable(r.out));
  QVERIFY2(r.out.contains(QStringLiteral("%1 saved, 0 already present, 0 failed, 1 private skipped")
                              .arg(expected.size())),
           qPrintable(r.out));
  QCOMPARE(CheckSavedPictures(site_, expected, 0, QString(), pictures(), data()), QString());
  // Skipped for want of an approval, the page waits in the session for a run that can get one.
  QCOMPARE(queueFileCount(data()), keptInSession ? 1 : 0);
}

// A --json save of a whole set. It must print one JSON object per saved picture, then one summary
// object, and each object must agree with the file on disk.
void TestPipelineCommands::jsonLinesMatchTheFiles()
{
  const DemoSet &set = setNamed(u"mira_k"_qs, u"Every third"_qs);
  const QString address = site_.sitePrefix() + u"/photos/mira_k/sets/"_qs + set.id + u'/';
  const int count = int(set.pictures.size());
  {
    const QString expectedStatus = u"saved"_qs;
    const CliResult r = RunCli(QStringList{u"save"_qs, u"--json"_qs, u"--all-pages"_qs} + common() +
                               QStringList{address});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // SkipEmptyParts drops the empty piece after the last newline. Without it, the line count
    // would be count + 2.
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), count + 1);
    QSet<QString> files;
    for (const QString &line : lines.mid(0, count)) {
      QJsonParseError error;
      const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
      QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
      QCOMPARE(o.value(u"status"_qs).toString(), expectedStatus);
      const QString file = o.value(u"file"_qs).toString();
      QVERIFY2(QFileInfo(file).isFile(), qPrintable(line));
      // JSON numbers are read as doubles, so the byte count is converted back to qint64 before it
      // is compared with the file size.
      QCOMPARE(qint64(o.value(u"bytes"_qs).toDouble()), QFileInfo(file).size());
      const QString key = o.value(u"key"_qs).toString();
      // The file name must begin with the key followed by a space, as in "1_a one.jpg".
      QVERIFY2(!key.isEmpty() && QFileInfo(file).fileName().startsWith(key + u' '), qPrintable(line));
      QVERIFY2(o.value(u"pageUrl"_qs).toString().startsWith(site_.sitePrefix()), qPrintable(line));
      QVERIFY(o.value(u"error"_qs).isNull());
      // Canonical paths, so two spellings of one file count once. With count distinct entries, no
      // two lines name the same file.
      files.insert(QFileInfo(file).canonicalFilePath());
    }
    QCOMPARE(files.size(), count);
    QCOMPARE(VisibleFileCount(pictures()), count);
    // The summary is the last line. It holds the number of saved pictures under the key "saved"
    // and exit status 0.
    const QJsonObject summary = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    QVERIFY2(summary.value(u"summary"_qs).toBool(), qPrintable(lines.last()));
    QCOMPARE(summary.value(expectedStatus).toInt(), count);
    QCOMPARE(summary.value(u"exitStatus"_qs).toInt(), 0);
  }
}

// Three runs. A plain save of p, off a terminal. A --quiet save of q, which must print nothing. A
// -q save of a missing address, which must print the failure alone.
void TestPipelineCommands::plainAndQuietOutput()
{
  const DemoPicture &p = firstPicture(u"northwind"_qs, [](const DemoPicture &p) { return p.markup == 2; });
  // q is any other picture than p, so the quiet run has something new to save and does not just
  // find p already present.
  const DemoPicture &q = firstPicture(u"northwind"_qs, [&](const DemoPicture &x) { return x.id != p.id; });
  // Not on a terminal: one plain line per saved picture, and no progress line redrawn in place.
  const CliResult plain = RunCli(QStringList{u"save"_qs} + common() + QStringList{site_.picturePageUrl(p)});
  QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
  const QStringList saved = plain.out.split(u'\n').filter(QRegularExpression(u"^saved /"_qs));
  QCOMPARE(saved.size(), 1);
  // mid(6) drops "saved " (six characters) and leaves the path, which must be an existing file.
  QVERIFY(QFileInfo(saved.first().mid(6)).isFile());
  QVERIFY(!plain.err.contains(u'\r'));
  // Quiet: nothing at all when nothing fails; the failure alone when one does.
  const CliResult quiet =
      RunCli(QStringList{u"save"_qs, u"--quiet"_qs} + common() + QStringList{site_.picturePageUrl(q)});
  QVERIFY2(quiet.exitCode == 0, qPrintable(quiet.err));
  QCOMPARE(quiet.out, QString());
  QCOMPARE(VisibleFileCount(pictures()), 2);
  const QString missing = site_.sitePrefix() + u"/photos/northwind/9999999999/"_qs;
  const CliResult failed = RunCli(QStringList{u"save"_qs, u"-q"_qs} + common() + QStringList{missing});
  QCOMPARE(failed.exitCode, 1);
  QVERIFY2(failed.out.contains(u"failed: "_qs + missing), qPrintable(failed.out));
  // Quiet output also leaves out the summary, since the summary line contains "saved" (as in "0
  // saved").
  QVERIFY2(!failed.out.contains(u"saved"_qs), qPrintable(failed.out));
}

// Each row pairs a command with the text of an option that its help must list at the start of a
// line indented by two spaces.
void TestPipelineCommands::helpAndUnknownOptions_data()
{
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("option"); // one of the command's own options, listed by --help
  QTest::newRow("save") << u"save"_qs << u"--all-pages"_qs;
  QTest::newRow("sessions") << u"sessions"_qs << u"--resume"_qs;
  QTest::newRow("inspect") << u"inspect"_qs << u"--url ADDRESS"_qs;
  QTest::newRow("search") << u"search"_qs << u"--pictures DIR"_qs;
  QTest::newRow("tags") << u"tags"_qs << u"-h, --help"_qs;
  QTest::newRow("rate") << u"rate"_qs << u"--services URL"_qs;
  QTest::newRow("db") << u"db"_qs << u"--pictures DIR"_qs;
  QTest::newRow("thumb") << u"thumb"_qs << u"--fit MODE"_qs;
}

// --help and -h each print usage on stdout, together with the list of exit codes, and end with 0.
// An unknown option ends with 2, prints usage on stderr and leaves stdout empty.
void TestPipelineCommands::helpAndUnknownOptions()
{
  QFETCH(QString, command);
  QFETCH(QString, option);
  for (const QString &help : {u"--help"_qs, u"-h"_qs}) {
    const CliResult r = RunCli({command, help});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(u"usage: pictavo-cli "_qs + command), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"\n  "_qs + option), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"130  interrupted"_qs), qPrintable(r.out));
  }
  const CliResult bad = RunCli({command, u"--bogus"_qs, u"x"_qs});
  QCOMPARE(bad.exitCode, 2);
  QVERIFY2(bad.err.contains(u"usage: pictavo-cli "_qs + command), qPrintable(bad.err));
  QCOMPARE(bad.out, QString());
}

// Both the option and the command form must print one line matching the pattern: three numbers for
// the version, the build date in parentheses, and one final newline.
void TestPipelineCommands::version()
{
  for (const QString &asked : {u"--version"_qs, u"version"_qs}) {
    const CliResult r = RunCli({asked});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(QRegularExpression(u"^pictavo-cli \\d+\\.\\d+\\.\\d+ \\(built \\d{4}-\\d\\d-\\d\\d\\)\n$"_qs)
                 .match(r.out)
                 .hasMatch(),
             qPrintable(r.out));
  }
}

void TestPipelineCommands::interruptKeepsWorkInSession_data()
{
  QTest::addColumn<int>("signal");
  QTest::newRow("Ctrl-C") << int(SIGINT);
  QTest::newRow("SIGTERM") << int(SIGTERM);
}

// A save of a set is stopped with the signal while pictures are still to come. It must end with
// 130, keep the rest in the session, and a resume must then complete the set.
void TestPipelineCommands::interruptKeepsWorkInSession()
{
  QFETCH(int, signal);
  const DemoSet &set = setNamed(u"northwind"_qs, u"Best of"_qs);
  const QString address = site_.sitePrefix() + u"/photos/northwind/sets/"_qs + set.id + u'/';
  const QList<DemoPicture> expected = CataloguePictures(set.pictures);
  // Past the fifth picture the files come slowly, so the stop surely finds work still to do: a
  // save at full speed can end between the check and the signal.
  for (const DemoPicture &p : expected.mid(5))
    site_.setFault(demoPicturePath(p, QString()), DemoFault::slow(2048, 100));
  auto process = StartCli(QStringList{u"save"_qs, u"--all-pages"_qs} + common() + QStringList{address});
  // The wait also ends if the process exits early, so the QCOMPARE on the next line reports that
  // case instead of it going unnoticed.
  QTRY_VERIFY_WITH_TIMEOUT(VisibleFileCount(pictures()) >= 5 || process->state() == QProcess::NotRunning,
                           60000);
  QCOMPARE(process->state(), QProcess::Running);
  ::kill(pid_t(process->processId()), signal);
  const CliResult stopped = Finish(*process);
  // Faults are cleared once the stopped run has ended, so the resume fetches at full speed.
  site_.clearFaults();
  QCOMPARE(stopped.exitCode, 130);
  QVERIFY2(stopped.err.contains(u"they stay in the session"_qs), qPrintable(stopped.err));
  QVERIFY(VisibleFileCount(pictures()) < expected.size());
  QVERIFY(queueFileCount(data()) > 0);

  const CliResult resumed = RunCli(QStringList{u"sessions"_qs, u"--resume"_qs} + common());
  QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.err));
  // A picture page stopped after its saver recorded it is read again on resume: recorded twice.
  QCOMPARE(CheckSavedPictures(site_, expected, 0, QString(), pictures(), data(), DbLines::AtLeastOne),
           QString());
  QCOMPARE(queueFileCount(data()), 0);
}

// Two slots, each holding one page line. Slot 1 is held by this process during the listing and the
// discard. Slot 2 is released when left is destroyed at the end of the block. Listing must mark
// slot 1 as in use, and discarding must remove only slot 2's line.
void TestPipelineCommands::sessionsListAndDiscard()
{
  const QString line = FormatPageLine(
      PageLine{site_.sitePrefix() + u"/photos/mira_k/"_qs, PageKind::Listing, 0, QString(), pictures()});
  // Slot 1 runs (this process holds it); slot 2 was left behind by a run that ended.
  DownloadSession running(data());
  QVERIFY(running.TakeSlot());
  QVERIFY(running.WriteLine(QueueId::Q2, SessionFileKind::PageLine, line));
  {
    DownloadSession left(data());
    QVERIFY(left.TakeSlot());
    // Slot 1 is held by running, so the check expects the next slot, 2.
    QCOMPARE(left.slot(), 2);
    QVERIFY(left.WriteLine(QueueId::Q2, SessionFileKind::PageLine, line));
  }
  const CliResult listed = RunCli(QStringList{u"sessions"_qs, u"--data"_qs, data()});
  QCOMPARE(listed.exitCode, 0);
  QVERIFY2(listed.out.contains(
               u"flickrsession_1: 0 picture line(s), 1 page line(s) (in use by a running instance)"_qs),
           qPrintable(listed.out));
  // A slot left behind lists its lines, each indented by two spaces under the slot's line.
  QVERIFY2(listed.out.contains(u"flickrsession_2: 0 picture line(s), 1 page line(s)\n  "_qs + line),
           qPrintable(listed.out));

  // The running instance's session is not discarded.
  const CliResult discarded = RunCli(QStringList{u"sessions"_qs, u"--discard"_qs, u"--data"_qs, data()});
  QCOMPARE(discarded.exitCode, 0);
  QVERIFY2(discarded.out.contains(u"Discarded flickrsession_2: 1 line(s)"_qs), qPrintable(discarded.out));
  QVERIFY2(!discarded.out.contains(u"flickrsession_1"_qs), qPrintable(discarded.out));
  // Only slot 1's queue file remains.
  QCOMPARE(queueFileCount(data()), 1);
  QVERIFY(QFile::exists(data() + u"/flickr_sessions/flickrsession_2.session"_qs));
}

// The pd_images.db has three lines, and the middle one has none of the "|" fields. "db check"
// removes it, counts one problem, and finds none on a second run. Three empty files are then made,
// but rescan must report 2 located: the one under sub/thumbs is not counted.
void TestPipelineCommands::dbCheckRepairsAndRescanCounts()
{
  QVERIFY(QDir().mkpath(data()));
  QVERIFY(QDir().mkpath(pictures() + u"/sub/thumbs"_qs));
  QFile db(data() + u"/pd_images.db"_qs);
  QVERIFY(db.open(QIODevice::WriteOnly));
  db.write("1_a|http://x/photos/a/1/|2020-01-01 00:00:00.000\r\nbroken "
           "line\r\n2_b|http://x/photos/a/2/|2020-01-01 "
           "00:00:00.000\r\n");
  db.close();
  // Each file is created empty and closed when QFile goes out of scope.
  for (const QString &f : {u"/1_a one.jpg"_qs, u"/sub/2_b two.jpg"_qs, u"/sub/thumbs/2_b.jpg"_qs}) {
    QFile file(pictures() + f);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }

  const CliResult check = RunCli({u"db"_qs, u"check"_qs, u"--data"_qs, data()});
  QCOMPARE(check.exitCode, 0);
  QVERIFY2(check.out.contains(u"Database repaired. Problems found: 1"_qs), qPrintable(check.out));
  QVERIFY2(check.err.contains(u"removing line: broken line"_qs), qPrintable(check.err));
  QCOMPARE(ImagesDbKeyCounts(data()).size(), 2);
  QVERIFY(RunCli({u"db"_qs, u"check"_qs, u"--data"_qs, data()}).out.contains(u"No problems found."_qs));

  const CliResult rescan =
      RunCli({u"db"_qs, u"rescan"_qs, u"--data"_qs, data(), u"--pictures"_qs, pictures()});
  QCOMPARE(rescan.exitCode, 0);
  QVERIFY2(rescan.out.contains(u"Library files updated from "_qs), qPrintable(rescan.out));
  QVERIFY2(rescan.out.contains(u"Files located: 2"_qs), qPrintable(rescan.out));
}

// Every row must end with 2 and print usage on stderr.
void TestPipelineCommands::badArguments_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::newRow("save without address") << QStringList{u"save"_qs};
  QTest::newRow("unknown size") << QStringList{u"save"_qs, u"--size"_qs, u"huge"_qs, u"http://x/"_qs};
  QTest::newRow("unknown option") << QStringList{u"save"_qs, u"--bogus"_qs, u"http://x/"_qs};
  QTest::newRow("resume and discard") << QStringList{u"sessions"_qs, u"--resume"_qs, u"--discard"_qs};
  QTest::newRow("db without verb") << QStringList{u"db"_qs};
  QTest::newRow("db unknown verb") << QStringList{u"db"_qs, u"drop"_qs};
}

void TestPipelineCommands::badArguments()
{
  QFETCH(QStringList, args);
  // Appended to every row, so each run is pointed at this test's data folder.
  args << u"--data"_qs << data();
  const CliResult r = RunCli(args);
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.err.contains(u"usage: pictavo-cli"_qs), qPrintable(r.err));
}

// 66 pictures at 18 a page give 4 pages: 18, 18, 18 and 12. "2-3" reaches indices 18 to 53, "2"
// reaches 18 to 35. "4-9" is cut back to page 4, indices 54 to 65, which is 12 pictures.
void TestPipelineCommands::savePageRange_data()
{
  // The photostream shows 18 pictures a page, newest (index 0) first; northwind has 66, none private.
  const QList<int> &stream = demoCatalogue().account(u"northwind"_qs)->pictures;
  QTest::addColumn<QString>("pages");
  QTest::addColumn<QList<int>>("expected");
  QTest::addColumn<QString>("said");
  QTest::newRow("pages 2 to 3") << u"2-3"_qs << stream.mid(18, 36) << u"2 page(s) of "_qs;
  QTest::newRow("one page") << u"2"_qs << stream.mid(18, 18) << u"1 page(s) of "_qs;
  QTest::newRow("past the last page")
      << u"4-9"_qs << stream.mid(54) << u"has 4 page(s): saving pages 4 to 4"_qs;
}

void TestPipelineCommands::savePageRange()
{
  QFETCH(QString, pages);
  QFETCH(QList<int>, expected);
  QFETCH(QString, said);
  const QString address = site_.sitePrefix() + u"/photos/northwind/"_qs;
  const CliResult r = RunCli(QStringList{u"save"_qs, u"--pages"_qs, pages} + common() + QStringList{address});
  QVERIFY2(r.exitCode == 0, qPrintable(r.err));
  // The page message may come on either stream, so both are searched.
  QVERIFY2(r.err.contains(said) || r.out.contains(said), qPrintable(r.err + r.out));
  QVERIFY2(r.out.contains(QStringLiteral("%1 saved, 0 already present, 0 failed").arg(expected.size())),
           qPrintable(r.out));
  // Exactly those pictures: no file of another page.
  QCOMPARE(CheckSavedPictures(site_, CataloguePictures(expected), 0, QString(), pictures(), data()),
           QString());
  QCOMPARE(queueFileCount(data()), 0);
}

// Uses site_ in a data function; this works because initTestCase has already started the site.
void TestPipelineCommands::badPageRanges_data()
{
  const QString listing = site_.sitePrefix() + u"/photos/northwind/"_qs;
  const QString picture = site_.picturePageUrl(
      demoCatalogue().pictures.at(demoCatalogue().account(u"northwind"_qs)->pictures.first()));
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("message");
  QTest::newRow("page 0") << QStringList{u"--pages"_qs, u"0"_qs, listing} << u"numbered from 1"_qs;
  QTest::newRow("backwards") << QStringList{u"--pages"_qs, u"3-2"_qs, listing} << u"ends before it begins"_qs;
  QTest::newRow("no number") << QStringList{u"--pages"_qs, u"x"_qs, listing} << u"such as 3-5 or 2"_qs;
  QTest::newRow("open range") << QStringList{u"--pages"_qs, u"3-"_qs, listing} << u"such as 3-5 or 2"_qs;
  // A number this long is refused with the same message as text that is not a number.
  QTest::newRow("too large") << QStringList{u"--pages"_qs, u"1-99999999999"_qs, listing}
                             << u"such as 3-5 or 2"_qs;
  QTest::newRow("with --all-pages") << QStringList{u"--all-pages"_qs, u"--pages"_qs, u"2"_qs, listing}
                                    << u"--pages and --all-pages cannot be used together"_qs;
  // Read before anything is queued: the listing given first is not saved either.
  QTest::newRow("picture page") << QStringList{u"--pages"_qs, u"1-2"_qs, listing, picture}
                                << u"--pages applies to listings; this is a picture page: "_qs + picture;
}

// Each bad range ends with 2, gives its message and usage, and runs before any work. Nothing is
// saved, nothing is queued, and the session folder is never created.
void TestPipelineCommands::badPageRanges()
{
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  const CliResult r = RunCli(QStringList{u"save"_qs} + common() + args);
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.err.contains(message), qPrintable(r.err));
  QVERIFY2(r.err.contains(u"usage: pictavo-cli save"_qs), qPrintable(r.err));
  QCOMPARE(VisibleFileCount(pictures()), 0);
  QCOMPARE(queueFileCount(data()), 0);
  QVERIFY(!QFileInfo::exists(data() + u"/flickr_sessions"_qs));
}

QTEST_GUILESS_MAIN(TestPipelineCommands)
#include "test_pipeline_commands.moc"
