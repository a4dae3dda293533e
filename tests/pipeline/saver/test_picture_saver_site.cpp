// The three ways from a picture page to its file, against the demo site: each size for both page
// markups, the fall-backs when a size is missing, and the reports of pages that fail.

#include "demo_site.h"
#include "net/ie_http.h"
#include "pipeline/queue_lines.h"
#include "pipeline/saver/picture_address.h"
#include "pipeline/saver/picture_file_name.h"
#include "recognition/page_recognition.h"
#include "support/text_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace pictavo;

namespace {

// Picture kinds by the sizes the demo catalogue gives them: large with a jpg original, large with
// a png original, large only, or neither.
enum class Kind { Full, PngOriginal, NoOriginal, MediumOnly };

bool isKind(const DemoPicture &p, Kind kind)
{
  switch (kind) {
  case Kind::Full:
    return p.hasLarge && p.hasOriginal && p.originalExt == u"jpg";
  case Kind::PngOriginal:
    return p.hasLarge && p.hasOriginal && p.originalExt == u"png";
  case Kind::NoOriginal:
    return p.hasLarge && !p.hasOriginal;
  case Kind::MediumOnly:
    return !p.hasLarge && !p.hasOriginal;
  }
  // Reached only with a value outside the four kinds.
  return false;
}

// Gives the first public catalogue picture with the given markup (1 script, 2 link/meta) and kind.
// When there is none, qFatal ends the whole run, so a caller never goes on without a picture.
const DemoPicture &findPicture(int markup, Kind kind)
{
  for (const DemoPicture &p : demoCatalogue().pictures)
    if (p.markup == markup && !p.isPrivate && isKind(p, kind))
      return p;
  qFatal("the demo catalogue has no such picture");
}

} // namespace

// One DemoSite serves every test. Each test sets its own faults on it, and init clears them.
class TestPictureSaverSite : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void bestSizeUpToTheAskedOne_data();
  void bestSizeUpToTheAskedOne();
  void pageWithoutInPartUsesWholeAddress();
  void missingZoomPageIsReportedAndLogged();
  void pageThatFailsTwiceThenWorks();
  void htmlPageWhereAPictureWasExpected();
  void unreachableSite();
  void privatePictureQueuesNothing();
  void hostileTitlesGiveSafeLinesAndNames();
  void cancelInProgressQueuesNothing();
  void unknownPageVersionFindsNothing();

private:
  TImageData recognise(const QString &pageUrl);
  SaverEnvironment environment();

  // site_ is the demo web server. dir_ holds flickr.log, where the saver logs failed fetches, and
  // the pics folder named on queue lines.
  DemoSite site_;
  QTemporaryDir dir_;
  QString flickrLog_;
  // Every text the saver passes to env.report, in order.
  QStringList reports_;
};

// The site and the temporary folder live for the whole run, and the log path is fixed once here.
void TestPictureSaverSite::initTestCase()
{
  QVERIFY(site_.start());
  QVERIFY(dir_.isValid());
  flickrLog_ = dir_.filePath(u"flickr.log"_qs);
}

// Runs before each test. It clears faults, reports and the last test's log file, so counts and the
// log's presence start from nothing.
void TestPictureSaverSite::init()
{
  site_.clearFaults();
  reports_.clear();
  QFile::remove(flickrLog_);
}

// Each call gives a fresh environment aimed at the demo site, and tests change fields such as
// fetchTries or cancelInProgress on their own copy. fetchTries keeps its default unless a test
// sets it.
SaverEnvironment TestPictureSaverSite::environment()
{
  SaverEnvironment env;
  env.sitePrefix = site_.sitePrefix();
  env.flickrLogPath = flickrLog_;
  env.timeoutSeconds = 10;
  env.report = [this](const QString &text) { reports_.append(text); };
  return env;
}

// The picture page as the page expansion worker would have it: fetched, then recognised.
TImageData TestPictureSaverSite::recognise(const QString &pageUrl)
{
  // ExecuteUrl can throw EIEHttpError, which the shared save check catches. Nothing catches it
  // here, so a page that cannot be fetched ends the test.
  TIEHttp http;
  http.ExecuteUrl(pageUrl);
  RecognitionContext context;
  return RecognisePicturePage(QString::fromUtf8(http.ResultMs), pageUrl, context);
}

// Rows give the page markup; the picture kind (an int in the table); a suffix added to the page
// address; the requested size index (0 current, 1 large, 2 original); the letter the saver must
// reach; and the server's size name for the file (empty for the shown or medium file).
void TestPictureSaverSite::bestSizeUpToTheAskedOne_data()
{
  QTest::addColumn<int>("markup");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("letter");
  QTest::addColumn<QString>("servedSize");

  const int full = int(Kind::Full), png = int(Kind::PngOriginal), noOrig = int(Kind::NoOriginal),
            medium = int(Kind::MediumOnly);
  // Script markup: the shown picture, or the zoom page when the page has its all-sizes button.
  QTest::newRow("v1 current") << 1 << full << "" << 0 << "x"
                              << "";
  QTest::newRow("v1 large") << 1 << full << "" << 1 << "L"
                            << "b";
  // A page address with an "in/" part must still lead to the same files.
  QTest::newRow("v1 original") << 1 << full << "in/photostream/" << 2 << "O"
                               << "o";
  QTest::newRow("v1 original png") << 1 << png << "" << 2 << "O"
                                   << "o";
  // Asking for an original that does not exist falls back to large.
  QTest::newRow("v1 original missing: large") << 1 << noOrig << "" << 2 << "L"
                                              << "b";
  // A script page without a large size keeps the shown picture, "x", whatever size is asked for;
  // the link/meta rows below give M in that case.
  QTest::newRow("v1 medium only, large asked: shown size") << 1 << medium << "" << 1 << "x"
                                                           << "";
  QTest::newRow("v1 medium only, original asked: shown size") << 1 << medium << "" << 2 << "x"
                                                              << "";
  // Link and meta markup: always the sizes pages.
  QTest::newRow("v2 current") << 2 << full << "" << 0 << "M"
                              << "";
  QTest::newRow("v2 large") << 2 << full << "in/set-1/" << 1 << "L"
                            << "b";
  QTest::newRow("v2 original") << 2 << full << "" << 2 << "O"
                               << "o";
  QTest::newRow("v2 original png") << 2 << png << "" << 2 << "O"
                                   << "o";
  QTest::newRow("v2 original missing: large") << 2 << noOrig << "" << 2 << "L"
                                              << "b";
  QTest::newRow("v2 medium only, original asked") << 2 << medium << "" << 2 << "M"
                                                  << "";
  QTest::newRow("v2 medium only, large asked") << 2 << medium << "" << 1 << "M"
                                               << "";
}

void TestPictureSaverSite::bestSizeUpToTheAskedOne()
{
  QFETCH(int, markup);
  QFETCH(int, kind);
  QFETCH(QString, suffix);
  QFETCH(int, size);
  QFETCH(QString, letter);
  QFETCH(QString, servedSize);

  // The page is fetched and recognised as a worker would do it. Its PageVersion must equal the
  // markup, or the row would test the other way to the file.
  const DemoPicture &picture = findPicture(markup, Kind(kind));
  const TImageData data = recognise(site_.picturePageUrl(picture, suffix));
  QCOMPARE(data.ImageId, picture.id);
  QCOMPARE(data.PageVersion, markup);

  // RequestedSizeOf turns the row's index into a RequestedSize. The tags and the pics folder end
  // up in the queue line.
  const PicturePlan plan =
      PlanPictureSave(data, RequestedSizeOf(size), u"sea boats"_qs, dir_.filePath(u"pics"_qs), environment());
  // On failure the message shows the plan's failure and every report. A successful plan must also
  // have sent no report.
  QVERIFY2(plan.ok(), qPrintable(plan.failure + " / " + reports_.join(" / ")));
  QVERIFY(reports_.isEmpty());
  QCOMPARE(plan.address.sizeLetter, letter);
  QCOMPARE(plan.address.fileUrl, site_.pictureUrl(picture, servedSize));

  // The queue line must parse back to the plan's address, letter, page and folder, with a
  // description made of id_secret, the title and the tags.
  const auto parsed = ParsePictureLine(plan.queueLine);
  QVERIFY(parsed.ok());
  QCOMPARE(parsed.line->fileUrl, plan.address.fileUrl);
  QCOMPARE(parsed.line->sizeLetter, letter);
  QCOMPARE(parsed.line->pageUrl, data.PageUrl);
  QCOMPARE(parsed.line->folder, dir_.filePath(u"pics"_qs));
  QVERIFY(parsed.line->description.startsWith(picture.id + "_" + picture.secret + " "));
  QVERIFY(parsed.line->description.endsWith(u" [tags] sea boats"));

  // The file name's extension follows the address: .png for a png original, .jpg otherwise.
  const QString ext = plan.address.fileUrl.endsWith(u".png") ? u".png"_qs : u".jpg"_qs;
  QVERIFY2(plan.fileName.endsWith("_" + letter + ext), qPrintable(plan.fileName));
  QVERIFY(plan.fileName.startsWith(picture.id + "_" + picture.secret + " "));

  // The address really serves the picture.
  TIEHttp http;
  // Fetches the chosen address for real. It must answer 200 with more than 100 bytes.
  http.ExecuteUrl(plan.address.fileUrl);
  QCOMPARE(http.StatusCode, 200);
  QVERIFY(http.ResultMs.size() > 100);
}

void TestPictureSaverSite::pageWithoutInPartUsesWholeAddress()
{
  // Without an "in/" part the whole page address is kept, trailing slash included, and "/sizes/o/"
  // follows it. With "in/set-5/" the address is cut before "in/".
  const QString page = u"http://h/photos/a/123/"_qs;
  QCOMPARE(SizesPageAddress(page, u"o"_qs), u"http://h/photos/a/123//sizes/o/"_qs);
  QCOMPARE(SizesPageAddress(page + "in/set-5/", u"l"_qs), u"http://h/photos/a/123/sizes/l/"_qs);
  // Zoom page addresses are built from the site prefix, the id and the size name, with the
  // photostream context.
  QCOMPARE(ZoomPageAddress(u"http://h"_qs, u"123"_qs, u"o"_qs),
           u"http://h/photo_zoom.gne?id=123&context=photostream&size=o"_qs);
}

void TestPictureSaverSite::missingZoomPageIsReportedAndLogged()
{
  const DemoPicture &picture = findPicture(1, Kind::Full);
  const TImageData data = recognise(site_.picturePageUrl(picture));
  // Every zoom page answers not found, so the original cannot be reached through it.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::notFound());
  const int hitsBefore = site_.hits(u"/photo_zoom.gne"_qs);

  SaverEnvironment env = environment();
  const PicturePlan plan = PlanPictureSave(data, RequestedSize::Original, {}, {}, env);
  QVERIFY(!plan.ok());
  QVERIFY(plan.queueLine.isEmpty());
  // Each try hits the zoom page once, so the hit count grows by exactly fetchTries.
  QCOMPARE(site_.hits(u"/photo_zoom.gne"_qs) - hitsBefore, env.fetchTries);

  // Every report starts with the sizes tried (L/O) and the id_secret key, followed by the error
  // text.
  const QString prefix = "URL failed (L/O): " + picture.id + "_" + picture.secret + ": , error= ";
  const QString zoom = ZoomPageAddress(site_.sitePrefix(), picture.id, u"o"_qs);
  // One report per failed try, the fetch's own report, then the saver's.
  QCOMPARE(reports_.size(), env.fetchTries + 2);
  // The first fetchTries + 1 reports, one per try plus the fetch's own, carry error text after the
  // prefix. The last one, the saver's, names the missing icon and the zoom address.
  for (int i = 0; i <= env.fetchTries; ++i)
    QVERIFY2(reports_[i].startsWith(prefix) && reports_[i].size() > prefix.size(), qPrintable(reports_[i]));
  QCOMPARE(reports_.last(), prefix + "icon icon_download not found, url=" + zoom);
  QCOMPARE(plan.failure, reports_.last());
  // The plan keeps every report in order, and its failure is the last of them.
  QCOMPARE(plan.address.reports, reports_);

  // The failed fetch writes a single flickr.log line. It names the zoom address instead of the key
  // and carries the first report's error text.
  const QString log = ReadTextFile(flickrLog_);
  QVERIFY2(log.contains(" URL failed (L/O): " + zoom + ", error=" + reports_[0].mid(prefix.size())),
           qPrintable(log));
  QCOMPARE(log.count(u"URL failed"_qs), 1);
}

void TestPictureSaverSite::pageThatFailsTwiceThenWorks()
{
  const DemoPicture &picture = findPicture(2, Kind::Full);
  const TImageData data = recognise(site_.picturePageUrl(picture));
  const QString sizesPath = u"/photos/%1/%2/sizes/l/"_qs.arg(picture.account, picture.id);
  // The large sizes page fails its first two requests and answers the third.
  site_.setFault(sizesPath, DemoFault::failTimes(2));

  const PictureAddress address = FindPictureAddress(data, RequestedSize::Large, environment());
  QVERIFY(address.found());
  QCOMPARE(address.sizeLetter, u"L"_qs);
  QCOMPARE(address.fileUrl, site_.pictureUrl(picture, u"b"_qs));
  // There is one report per failed try. Because the fetch succeeded in the end, no failure is kept
  // and flickr.log is never created.
  QCOMPARE(reports_.size(), 2);
  QVERIFY(address.failure.isEmpty());
  QVERIFY(!QFile::exists(flickrLog_));
}

void TestPictureSaverSite::htmlPageWhereAPictureWasExpected()
{
  // The zoom page answers with the home page: no download icon, so no picture is guessed from it.
  const DemoPicture &v1 = findPicture(1, Kind::Full);
  // The redirect lands on the home page, which has no download icon, so the failure names the
  // large zoom address.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::redirect(site_.sitePrefix() + "/"));
  const PictureAddress zoom =
      FindPictureAddress(recognise(site_.picturePageUrl(v1)), RequestedSize::Large, environment());
  QVERIFY(!zoom.found());
  QVERIFY2(zoom.failure.endsWith(QStringLiteral("icon icon_download not found, url=") +
                                 ZoomPageAddress(site_.sitePrefix(), v1.id, u"l"_qs)),
           qPrintable(zoom.failure));

  // Every sizes page answers with an HTML page that shows no picture file.
  reports_.clear();
  const DemoPicture &v2 = findPicture(2, Kind::Full);
  const TImageData data = recognise(site_.picturePageUrl(v2));
  // The original, large and medium sizes pages all redirect to the account's sets page.
  for (const char *s : {"o", "l", "m"})
    site_.setFault(u"/photos/%1/%2/sizes/%3/"_qs.arg(v2.account, v2.id, QLatin1String(s)),
                   DemoFault::redirect(site_.sitePrefix() + "/photos/" + v2.account + "/sets/"));
  const PicturePlan plan = PlanPictureSave(data, RequestedSize::Original, {}, {}, environment());
  QVERIFY(!plan.ok());
  QVERIFY(!plan.address.found());
  QVERIFY(reports_.isEmpty()); // no size named on the page: the saver stops without a report
}

void TestPictureSaverSite::unreachableSite()
{
  const DemoPicture &picture = findPicture(2, Kind::Full);
  TImageData data = recognise(site_.picturePageUrl(picture));
  // A port nobody listens on.
  data.PageUrl = u"http://127.0.0.1:9/photos/x/%1/"_qs.arg(picture.id);
  SaverEnvironment env = environment();
  // With two tries per fetch, three fetches give 3 × (2 + 1) = 9 reports and one flickr.log line
  // each.
  env.fetchTries = 2;
  const PictureAddress address = FindPictureAddress(data, RequestedSize::Original, env);
  QVERIFY(!address.found());
  // Original, then the large and the medium fall-backs: each fetch fails its tries and reports once more.
  QCOMPARE(reports_.size(), 3 * (env.fetchTries + 1));
  QCOMPARE(ReadTextFile(flickrLog_).count(u"URL failed (L/O): http://127.0.0.1:9/"_qs), 3);
}

void TestPictureSaverSite::privatePictureQueuesNothing()
{
  // Takes the first private picture with script markup. Its TImageData is built by hand with
  // AllSizesAvailable set, so the saver goes to the zoom page and finds no download icon there.
  for (const DemoPicture &p : demoCatalogue().pictures) {
    if (!p.isPrivate || p.markup != 1)
      continue;
    TImageData data;
    data.ImageId = p.id;
    data.ImageSecretID = p.secret;
    data.ImageName = p.title;
    data.PageUrl = site_.picturePageUrl(p);
    data.PageVersion = 1;
    data.AllSizesAvailable = true;
    const PicturePlan plan = PlanPictureSave(data, RequestedSize::Large, {}, {}, environment());
    QVERIFY(!plan.ok());
    QVERIFY(plan.failure.contains(u"icon icon_download not found"));
    // One private picture is enough; the skip below runs only when the catalogue has none.
    return;
  }
  QSKIP("no private picture with script markup in the catalogue");
}

void TestPictureSaverSite::hostileTitlesGiveSafeLinesAndNames()
{
  // The catalogue's first twenty pictures of an account carry every title stem: slashes, bars,
  // colons, quotes, apostrophes and several scripts.
  const DemoAccount *account = demoCatalogue().account(u"northwind"_qs);
  // account->pictures holds indexes into the catalogue's pictures list.
  QVERIFY(account);
  QString allTitles;
  for (int i = 0; i < 20; ++i) {
    const DemoPicture &picture = demoCatalogue().pictures[account->pictures[i]];
    const TImageData data = recognise(site_.picturePageUrl(picture));
    QCOMPARE(data.ImageId, picture.id);
    QVERIFY(!data.ImageName.isEmpty());
    allTitles += data.ImageName;
    // The tags carry an underscore, a bar and a slash, and all three become blanks in the
    // description.
    const PicturePlan plan = PlanPictureSave(data, RequestedSize::Current, u"a_b|c/d"_qs, {}, environment());
    QVERIFY2(plan.ok(), qPrintable(picture.title));
    const auto parsed = ParsePictureLine(plan.queueLine);
    QVERIFY2(parsed.ok(), qPrintable(plan.queueLine));
    QVERIFY(parsed.line->description.endsWith(u" [tags] a b c d"));
    // The plan's file name must match the one rebuilt from its parsed line, so a queued line gives
    // the same name when it is read back.
    QCOMPARE(PictureFileName(parsed.line->description, parsed.line->sizeLetter, parsed.line->fileUrl),
             plan.fileName);
    QVERIFY(!plan.fileName.contains(u'/'));
    QVERIFY(!plan.fileName.contains(u'|'));
    QVERIFY(!plan.fileName.contains(u':'));
    QVERIFY(!plan.fileName.contains(u'"'));
    // The file can be created under that name, inside the folder.
    const QString path = PictureFilePath(parsed.line->fileUrl, parsed.line->description,
                                         parsed.line->sizeLetter, {}, dir_.path(), {});
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
  }
  // The hostile characters did reach the saver.
  for (QChar c : {u'/', u'|', u':', u'"'})
    QVERIFY2(allTitles.contains(c), qPrintable(QString(c)));
}

void TestPictureSaverSite::cancelInProgressQueuesNothing()
{
  const TImageData data = recognise(site_.picturePageUrl(findPicture(1, Kind::Full)));
  SaverEnvironment env = environment();
  // A cancel callback that always answers yes stops the save.
  env.cancelInProgress = [] { return true; };
  const PicturePlan plan = PlanPictureSave(data, RequestedSize::Current, {}, {}, env);
  QVERIFY(!plan.ok());
  // The failure is exactly the cancel notice, and no queue line results.
  QCOMPARE(plan.failure, kCancelInProgressNotice);
}

void TestPictureSaverSite::unknownPageVersionFindsNothing()
{
  TImageData data = recognise(site_.picturePageUrl(findPicture(1, Kind::Full)));
  // Version 3 matches neither markup's way to the file, so the plan fails with empty failure text
  // and no report.
  data.PageVersion = 3;
  const PicturePlan plan = PlanPictureSave(data, RequestedSize::Large, {}, {}, environment());
  QVERIFY(!plan.ok());
  QVERIFY(plan.failure.isEmpty());
  QVERIFY(reports_.isEmpty());
}

// Runs every test slot in order under a QCoreApplication.
QTEST_GUILESS_MAIN(TestPictureSaverSite)
#include "test_picture_saver_site.moc"
