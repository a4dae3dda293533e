// The page worker against the demo site: real page fetches, real picture savers, a real thread, and a
// host that records every main-thread call (its hidden browser fetches the search page and renders
// the script's results in the old engine's style).

#include "demo_site.h"
#include "library/pictures_db.h"
#include "net/ie_http.h"
#include "pipeline/download_session.h"
#include "pipeline/listing_expansion.h"
#include "pipeline/page_expansion_worker.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_list_model.h"
#include "recording_pipeline_host.h"
#include "session_test_env.h"
#include "support/text_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

constexpr int kBoundMs = 60000; // generous: a loaded machine, several helpers building at once

// Looks up the index-th picture of the account's list, then takes the picture from the catalogue's
// shared list.
const DemoPicture &pictureOf(const QString &account, int index)
{
  const DemoCatalogue &c = demoCatalogue();
  return c.pictures.at(c.account(account)->pictures.at(index));
}

QStringList idsOf(const QList<int> &pictures)
{
  QStringList ids;
  for (int i : pictures)
    ids << demoCatalogue().pictures.at(i).id;
  return ids;
}

// The photo ids of the q1 lines' page addresses, in queue order.
QStringList idsOfPictureLines(const QStringList &lines)
{
  // Static, so the pattern is built once. An address that does not match yields an empty id, which
  // then shows as a mismatch in the comparisons.
  static const QRegularExpression photoId(u"/photos/[^/]+/(\\d+)/"_qs);
  QStringList ids;
  for (const QString &line : lines)
    ids << photoId.match(QueueLineFields(line).value(3)).captured(1);
  return ids;
}

QString fileText(const QString &path)
{
  // A missing or unreadable file reads as empty, so contains() checks on it fail instead of
  // throwing.
  return TryReadTextFile(path).value_or(QString());
}

// What the hidden browser makes of a demo search page: its script's results as the old engine
// serialised them (upper-case tags, simple values unquoted).
QString renderSearchPage(const QString &url)
{
  TIEHttp http;
  // A failed fetch renders as an empty string, which a caller sees as a page with no results.
  try {
    http.ExecuteUrl(url);
  } catch (const EIEHttpError &) {
    return QString();
  }
  const QString source = QString::fromUtf8(http.ResultMs);
  const QString marker = u"var demoResults = "_qs;
  const qsizetype from = source.indexOf(marker);
  if (from < 0)
    return QString();
  const qsizetype start = from + marker.size();
  // The JSON runs from just after the marker up to the next ";\n" in the page source.
  const QString json = source.mid(start, source.indexOf(u";\n"_qs, start) - start);
  QString html = u"<HTML><HEAD></HEAD>\r\n<BODY>\r\n<DIV id=ResultsThumbsDiv class=ResultsThumbs>"_qs;
  // Unparsable JSON gives an empty array, so the result is only the wrapper DIVs with no result
  // children.
  const QJsonArray results = QJsonDocument::fromJson(json.toUtf8()).array();
  for (const QJsonValue &value : results) {
    const QJsonObject r = value.toObject();
    // One child DIV per result, holding the link, the thumbnail and its HTML-escaped alt text.
    // Width and height are written unquoted, as the old engine did.
    html += QStringLiteral("<DIV style=\"DISPLAY: block\" class=ResultsThumbsChild><A href=\"%1\"><IMG "
                           "src=\"%2\" alt=\"%3\" width=%4 height=%5></A></DIV>")
                .arg(r[u"href"].toString(), r[u"src"].toString(), r[u"alt"].toString().toHtmlEscaped())
                .arg(r[u"width"].toInt())
                .arg(r[u"height"].toInt());
  }
  return html + u"</DIV>\r\n</BODY></HTML>"_qs;
}

} // namespace

// Runs the page worker (TThreadQueue2) against the demo site, and also calls the listing helpers
// directly. init builds a fresh temp folder, queues, recording host, session and picture database
// for each test. A test queues q2 lines with queuePage, then calls startWorker, then waits with
// waitUntilIdle or a QTRY on the host's records. cleanup then takes everything down, the worker
// first.
class TestPageExpansionWorker : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void picturePageBecomesOneLine_data();
  void picturePageBecomesOneLine();
  void listingExpandsInListingOrder_data();
  void listingExpandsInListingOrder();
  void listingAlreadyOnDiskAddsNothing();
  void pagesPastTheEndAreDropped();
  void failedPagesAreDroppedAndKept_data();
  void failedPagesAreDroppedAndKept();
  void unreachableSiteIsSaid();
  void malformedLineIsDropped();
  void approvalHoldsTheQueueUntilApproved();
  void skipDropsTheHeldPage();
  void searchPageGoesThroughHiddenBrowser();
  void cancelEmptiesTheQueue();
  void closeEndsTransferAndKeepsLine();
  void closeWhileSaverWaitsKeepsPage();
  void pageWithoutPictureAddressFailsAndStays();

  void addToQ2StopsAtShortThumbLine();
  void addToQ2RefusesMalformedEnding();
  void addToQ2SkipsPagesAlreadyWaiting();
  void siteAddress_data();
  void siteAddress();

private:
  // Goes through EnqueueLine, so the line gets its q2 session file as it would in the program. The
  // line is returned so tests can check that file afterwards.
  QString queuePage(const QString &address, PageKind kind, int size = 0);
  // Without an argument the fixture's timing_ is used. A test passes its own copy to change a
  // single value.
  void startWorker(std::optional<PipelineTiming> timing = std::nullopt);
  // Waits until q2 is empty and no saver runs.
  void waitUntilIdle();
  QString flickrLog() const { return fileText(QDir(dataFolder_).filePath(u"flickr.log"_qs)); }
  // The bundle AddToQ2 writes into, built over the same queues, host, session and database the
  // worker would use.
  ListingTargets targets();

  testing::PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  // Set once in initTestCase and shared by every test: short polls and pauses, so failures and
  // retries finish quickly.
  PipelineTiming timing_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<PipelineQueues> queues_;
  std::unique_ptr<testing::RecordingPipelineHost> host_;
  std::unique_ptr<DownloadSession> session_;
  std::unique_ptr<PicturesDb> db_;
  CookieJarPtr cookies_;
  // Created only by startWorker. Tests that call AddToQ2 directly never start it.
  std::unique_ptr<TThreadQueue2> worker_;
  QString dataFolder_;
  QString tempFolder_;
};

void TestPageExpansionWorker::initTestCase()
{
  // One demo site serves all tests; init clears its faults before each test.
  QVERIFY(site_.start());
  timing_.poll = 20ms;
  timing_.failurePause = 20ms;
  timing_.saverPoll = 10ms;
  timing_.pageFetchInterval = 0ms;
  timing_.rateLimitBackoff = 20ms;
  // Two tries per fetch keep the failing-page cases short.
  timing_.fetchTries = 2;
  timing_.hiddenBrowserWait = 2s;
}

void TestPageExpansionWorker::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  dataFolder_ = dir_->filePath(u"data"_qs);
  tempFolder_ = dir_->filePath(u"temp"_qs);
  QVERIFY(QDir().mkpath(dataFolder_));
  QVERIFY(QDir().mkpath(tempFolder_));
  queues_ = std::make_unique<PipelineQueues>();
  host_ = std::make_unique<testing::RecordingPipelineHost>();
  // The hidden browser is replaced by renderSearchPage. The wait it is given is ignored.
  host_->renderer = [](const QString &url, std::chrono::milliseconds) { return renderSearchPage(url); };
  // The session needs the data folder, so the folder is created first. The slot must be taken
  // before any line is written.
  session_ = std::make_unique<DownloadSession>(dataFolder_, timing_);
  QVERIFY(session_->TakeSlot());
  db_ = std::make_unique<PicturesDb>(dataFolder_, dir_->filePath(u"pictures"_qs));
  db_->Open();
  cookies_ = std::make_shared<CookieJar>();
}

void TestPageExpansionWorker::cleanup()
{
  // The worker holds references to the queues, host, session and database, so it must go first.
  // The temp folder is removed last, after everything that writes into it is closed.
  worker_.reset(); // closes and waits
  db_.reset();
  session_.reset();
  host_.reset();
  queues_.reset();
  dir_.reset();
}

QString TestPageExpansionWorker::queuePage(const QString &address, PageKind kind, int size)
{
  // The two empty fields are left blank for every page queued here.
  const QString line = FormatPageLine(PageLine{address, kind, size, QString(), QString()});
  EnqueueLine(*queues_, session_.get(), QueueId::Q2, SessionFileKind::PageLine, line);
  return line;
}

void TestPageExpansionWorker::startWorker(std::optional<PipelineTiming> timing)
{
  TThreadQueue2::Config config;
  config.timing = timing.value_or(timing_);
  config.sitePrefix = site_.sitePrefix();
  config.cookies = cookies_;
  config.dataFolder = dataFolder_;
  config.tempFolder = tempFolder_;
  worker_ = std::make_unique<TThreadQueue2>(*queues_, *host_, session_.get(), db_.get(), config);
  worker_->start();
}

void TestPageExpansionWorker::waitUntilIdle()
{
  QTRY_VERIFY_WITH_TIMEOUT(queues_->q2.Count() == 0 && queues_->queue_temp.Count() == 0, kBoundMs);
}

ListingTargets TestPageExpansionWorker::targets()
{
  return ListingTargets{*queues_, *host_, session_.get(), db_.get(), site_.sitePrefix(), dataFolder_, true};
}

void TestPageExpansionWorker::picturePageBecomesOneLine_data()
{
  QTest::addColumn<QString>("account");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("letter");

  // The size column picks the picture size: 2 comes back as letter "O", 1 as "L" and 0 as "M", in
  // field 2 of the q1 line.
  QTest::newRow("script markup, original") << u"harbourlight"_qs << 0 << 2 << u"O"_qs;
  QTest::newRow("link markup, large") << u"mira_k"_qs << 0 << 1 << u"L"_qs;
  QTest::newRow("link markup, current") << u"mira_k"_qs << 1 << 0 << u"M"_qs;
}

void TestPageExpansionWorker::picturePageBecomesOneLine()
{
  QFETCH(QString, account);
  QFETCH(int, index);
  QFETCH(int, size);
  QFETCH(QString, letter);

  const DemoPicture &picture = pictureOf(account, index);
  const QString url = site_.picturePageUrl(picture);
  const QString line = queuePage(url, PageKind::Picture, size);
  startWorker();
  waitUntilIdle();

  // Exactly one q1 line is expected, whose field 3 is the page address itself. The page's row goes
  // from working to done, and its q1 session file replaces the q2 one. The database now holds a
  // record keyed by id_secret.
  const QStringList q1 = queues_->q1.ToList();
  QCOMPARE(q1.size(), 1);
  QCOMPARE(QueueLineFields(q1.first()).value(2), letter);
  QCOMPARE(QueueLineFields(q1.first()).value(3), url);
  QCOMPARE(host_->statuses(kQ2CaptionPrefix + url), (QStringList{kStatusWorking, kStatusDone}));
  QCOMPARE(session_->ownFileCount(QueueId::Q1), 1);
  QVERIFY(!session_->HasSessionFile(QueueId::Q2, line));
  QVERIFY(!db_->FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
}

void TestPageExpansionWorker::listingExpandsInListingOrder_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("expectedIds");

  const DemoCatalogue &c = demoCatalogue();
  QTest::newRow("photostream") << u"/photos/northwind/"_qs
                               << idsOf(c.account(u"northwind"_qs)->pictures.mid(0, kDemoPhotostreamPerPage));
  // One row, each named "set", for every northwind set whose title starts with "Best of". Each is
  // expected to give its first page of pictures.
  for (const DemoSet &set : c.sets)
    if (set.account == u"northwind" && set.title.startsWith(u"Best of"))
      QTest::newRow("set") << QStringLiteral("/photos/northwind/sets/%1/").arg(set.id)
                           << idsOf(set.pictures.mid(0, kDemoSetPerPage));
  QTest::newRow("group pool") << u"/groups/harbours/pool/"_qs
                              << idsOf(c.group(u"harbours"_qs)->pictures.mid(0, kDemoPoolPerPage));
}

void TestPageExpansionWorker::listingExpandsInListingOrder()
{
  QFETCH(QString, path);
  QFETCH(QStringList, expectedIds);

  const QString url = site_.sitePrefix() + path;
  queuePage(url, PageKind::Listing);
  startWorker();
  waitUntilIdle();

  // The q1 lines must follow listing order, not just hold the same ids.
  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), expectedIds);
  QCOMPARE(host_->lastStatus(kQ2CaptionPrefix + url), kStatusDone);
  // Every picture page got its row, with the site prefix in front of the listing's relative links.
  int pageRows = 0;
  for (const QString &caption : host_->rowCaptions())
    pageRows += caption.startsWith(kQ2CaptionPrefix + site_.sitePrefix() + u"/photos/"_qs) ? 1 : 0;
  QCOMPARE(pageRows, expectedIds.size());
  // Every q2 session file is gone, the listing's own included, and each picture has its q1 file.
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 0);
  QCOMPARE(session_->ownFileCount(QueueId::Q1), expectedIds.size());
}

void TestPageExpansionWorker::listingAlreadyOnDiskAddsNothing()
{
  // Every picture of the photostream's first page recorded and saved.
  const QString folder = dir_->filePath(u"pictures"_qs);
  QVERIFY(QDir().mkpath(folder));
  const DemoCatalogue &c = demoCatalogue();
  // Each picture is recorded, given a file and marked as downloaded, so the listing finds nothing
  // new to queue.
  for (int i : c.account(u"northwind"_qs)->pictures.mid(0, kDemoPhotostreamPerPage)) {
    const DemoPicture &p = c.pictures.at(i);
    const QString key = p.id + u'_' + p.secret;
    QVERIFY(db_->AddPictureRecord(key, site_.picturePageUrl(p)));
    const QString file = QDir(folder).filePath(key + u" picture.jpg"_qs);
    WriteBytesFile(file, "jpeg");
    db_->ImageDownloaded(file);
  }
  const QString url = site_.sitePrefix() + u"/photos/northwind/"_qs;
  queuePage(url, PageKind::Listing);
  startWorker();
  waitUntilIdle();

  QCOMPARE(host_->rowCaptions(), QStringList());
  QCOMPARE(queues_->q1.Count(), 0);
  QCOMPARE(host_->lastStatus(kQ2CaptionPrefix + url), kStatusDone);
}

void TestPageExpansionWorker::pagesPastTheEndAreDropped()
{
  const DemoAccount *account = demoCatalogue().account(u"harbourlight"_qs);
  // Rounds up. For example, 25 favorites at 10 a page make 3 pages, so pages 4 and 5 lie past the
  // end.
  const int pages = int((account->favorites.size() + kDemoFavoritesPerPage - 1) / kDemoFavoritesPerPage);
  const QString listing = site_.sitePrefix() + u"/photos/harbourlight/favorites/?page="_qs;
  const QString pastEnd = listing + QString::number(pages + 1);
  const QString further = listing + QString::number(pages + 2);
  const QString pastEndLine = queuePage(pastEnd, PageKind::Listing);
  const QString furtherLine = queuePage(further, PageKind::Listing);
  // A page of another listing behind them is not touched.
  const DemoPicture &picture = pictureOf(u"northwind"_qs, 0);
  queuePage(site_.picturePageUrl(picture), PageKind::Picture);
  startWorker();
  waitUntilIdle();

  QCOMPARE(host_->lastStatus(kQ2CaptionPrefix + pastEnd), kStatusDone);
  QCOMPARE(host_->statuses(kQ2CaptionPrefix + further), QStringList{kStatusDone}); // never worked
  QVERIFY(!session_->HasSessionFile(QueueId::Q2, pastEndLine));
  QVERIFY(!session_->HasSessionFile(QueueId::Q2, furtherLine));
  // Only the other listing's picture page reaches q1. Nothing is logged as a listing without
  // images.
  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), QStringList{picture.id});
  QVERIFY(!host_->logged(kNoImagesFoundPrefix));
}

void TestPageExpansionWorker::failedPagesAreDroppedAndKept_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("listing");
  QTest::addColumn<bool>("notFound");
  // A not-found fault makes the fetch itself fail. The site's root page holds no picture. The sets
  // page lists no pictures.
  QTest::addColumn<QString>("report"); // the log line begins with it + the address
  QTest::addColumn<bool>("keepsPage"); // the listing is kept as temppage_<stamp>.html

  const QString picturePath = u"/photos/northwind/"_qs + pictureOf(u"northwind"_qs, 1).id + u'/';
  QTest::newRow("fetch fails") << picturePath << false << true << kPageFailedPrefix << false;
  QTest::newRow("no picture on the page") << u"/"_qs << false << false << kCouldNotReadImagePrefix << false;
  QTest::newRow("listing without pictures")
      << u"/photos/northwind/sets/"_qs << true << false << kNoImagesFoundPrefix << true;
}

void TestPageExpansionWorker::failedPagesAreDroppedAndKept()
{
  QFETCH(QString, path);
  QFETCH(bool, listing);
  QFETCH(bool, notFound);
  QFETCH(QString, report);
  QFETCH(bool, keepsPage);

  if (notFound)
    site_.setFault(path, DemoFault::notFound());
  const QString url = site_.sitePrefix() + path;
  const QString line = queuePage(url, listing ? PageKind::Listing : PageKind::Picture);
  startWorker();
  waitUntilIdle();
  // The queue can empty before the final status is set, so the status is polled separately.
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusFailed, kBoundMs);

  QVERIFY2(host_->logged(report + url), qPrintable(host_->logs().join(u'\n')));
  // A failed fetch also adds ", error=" and the error after the address.
  if (notFound)
    QVERIFY(host_->logged(report + url + u", error="_qs));
  // Whatever the report, flickr.log records the page as failed.
  QVERIFY(flickrLog().contains(kPageFailedPrefix + url));
  // The session file stays: the next start offers the page again.
  QVERIFY(session_->HasSessionFile(QueueId::Q2, line));
  QCOMPARE(queues_->q1.Count(), 0);
  // Only a listing without pictures keeps its fetched HTML in the temp folder. The check for
  // "</body>" confirms the whole page was kept.
  const QStringList kept = QDir(tempFolder_).entryList({u"temppage_*.html"_qs}, QDir::Files);
  QCOMPARE(kept.size(), keepsPage ? 1 : 0);
  if (keepsPage)
    QVERIFY(fileText(QDir(tempFolder_).filePath(kept.first())).contains(u"</body>"_qs));
  // A site that answered, even with an error, was reached.
  QVERIFY2(host_->rowNotices().isEmpty(), qPrintable(host_->rowNotices().join(u'\n')));
}

void TestPageExpansionWorker::unreachableSiteIsSaid()
{
  // Port 1 on loopback: nothing answers there.
  const QString url = u"http://127.0.0.1:1/photos/northwind/123/"_qs;
  queuePage(url, PageKind::Picture);
  startWorker();
  waitUntilIdle();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusFailed, kBoundMs);
  // Unlike the failed pages above, an unreachable site raises exactly one row notice.
  const QStringList said = host_->rowNotices();
  QCOMPARE(said.size(), 1);
  const QString prefix = kQ2CaptionPrefix + url + u"|cannot reach the photo site: "_qs;
  QVERIFY2(said.first().startsWith(prefix), qPrintable(said.first()));
  QVERIFY(said.first().size() > prefix.size()); // libcurl's words follow
}

void TestPageExpansionWorker::malformedLineIsDropped()
{
  // Written and queued directly, bypassing FormatPageLine, so the line ends with too few fields.
  // It must be dropped with one log line and its session file removed, while the page behind it is
  // still worked.
  const QString bad = site_.sitePrefix() + u"/photos/northwind/|id:1|0"_qs;
  QVERIFY(session_->WriteLine(QueueId::Q2, SessionFileKind::PageLine, bad));
  queues_->q2.Add(bad);
  const DemoPicture &picture = pictureOf(u"northwind"_qs, 0);
  queuePage(site_.picturePageUrl(picture), PageKind::Picture);
  startWorker();
  waitUntilIdle();

  QCOMPARE(host_->loggedCount(kMalformedPageLine), 1);
  QVERIFY(!session_->HasSessionFile(QueueId::Q2, bad));
  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), QStringList{picture.id});
}

void TestPageExpansionWorker::approvalHoldsTheQueueUntilApproved()
{
  const DemoPicture &picture = pictureOf(u"harbourlight"_qs, 4);
  QVERIFY(picture.isPrivate);
  const QString url = site_.picturePageUrl(picture);
  const QString path = QUrl(url).path();
  queuePage(url, PageKind::Picture);
  startWorker();

  // Held: fetched round after round, the panel shown once.
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(path) >= 4, kBoundMs);
  QCOMPARE(host_->panelShownFor(), QStringList{url});
  QVERIFY(worker_->privatePanelShown());
  QCOMPARE(queues_->q2.Count(), 1);
  QCOMPARE(queues_->q1.Count(), 0);

  // The user approves in the browser; the approval cookie lands in the shared jar.
  TIEHttp browser(cookies_);
  browser.ExecuteUrl(site_.sitePrefix() + QStringLiteral("/approve/?id=%1&return=/").arg(picture.id));
  waitUntilIdle();

  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), QStringList{picture.id});
  QCOMPARE(host_->panelShownFor(), QStringList{url});
  QCOMPARE(host_->panelHides.load(), 1);
  QVERIFY(!worker_->privatePanelShown());
  QCOMPARE(host_->lastStatus(kQ2CaptionPrefix + url), kStatusDone);
}

void TestPageExpansionWorker::skipDropsTheHeldPage()
{
  const DemoPicture &held = pictureOf(u"mira_k"_qs, 7);
  QVERIFY(held.isPrivate);
  const QString url = site_.picturePageUrl(held);
  const QString line = queuePage(url, PageKind::Picture);
  const DemoPicture &next = pictureOf(u"mira_k"_qs, 0);
  queuePage(site_.picturePageUrl(next), PageKind::Picture);
  startWorker();
  QTRY_VERIFY_WITH_TIMEOUT(worker_->privatePanelShown(), kBoundMs);

  // The skip drops the held page and its session file and hides the panel once. The page behind it
  // is then worked as usual.
  worker_->RequestSkip();
  waitUntilIdle();

  QVERIFY(!session_->HasSessionFile(QueueId::Q2, line));
  QCOMPARE(host_->panelHides.load(), 1);
  QVERIFY(!worker_->privatePanelShown());
  // The skipped page gets no final status; the next page is worked normally.
  QVERIFY(!host_->statuses(kQ2CaptionPrefix + url).contains(kStatusDone));
  QVERIFY(!host_->statuses(kQ2CaptionPrefix + url).contains(kStatusFailed));
  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), QStringList{next.id});
}

void TestPageExpansionWorker::searchPageGoesThroughHiddenBrowser()
{
  const QString query = u"boats winter"_qs;
  const QStringList expected = idsOf(demoCatalogue().search(query).mid(0, kDemoSearchPerPage));
  QVERIFY(!expected.isEmpty());
  // The query is percent-encoded into the search address; expected holds the first page of the
  // catalogue's results for it.
  const QString url = site_.sitePrefix() + u"/search/?q="_qs +
                      QString::fromLatin1(QUrl::toPercentEncoding(query)) + u"&w=all"_qs;
  queuePage(url, PageKind::Listing);
  const int hitsBefore = site_.hits(u"/search/"_qs);
  startWorker();
  waitUntilIdle();

  QCOMPARE(host_->renderCalls.load(), 1);
  // The host's fetch only: the worker itself never reads a search page.
  QCOMPARE(site_.hits(u"/search/"_qs), hitsBefore + 1);
  QCOMPARE(idsOfPictureLines(queues_->q1.ToList()), expected);
}

void TestPageExpansionWorker::cancelEmptiesTheQueue()
{
  const QString path = u"/photos/northwind/"_qs;
  site_.setFault(path, DemoFault::slow(1024, 40));
  const QString url = site_.sitePrefix() + path;
  queuePage(url, PageKind::Listing);
  queuePage(site_.picturePageUrl(pictureOf(u"northwind"_qs, 0)), PageKind::Picture);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusWorking, kBoundMs);

  // Cancelling mid-listing marks the row canceled and empties both queues. The worker clears the
  // cancel flag once it has finished.
  queues_->flags.requestCancel();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusCanceled, kBoundMs);
  QTRY_VERIFY_WITH_TIMEOUT(!queues_->flags.cancelQ2(), kBoundMs);
  QCOMPARE(queues_->q2.Count(), 0);
  QCOMPARE(queues_->q1.Count(), 0);
  QVERIFY(host_->downloadStatusCalls > 0);
}

void TestPageExpansionWorker::closeEndsTransferAndKeepsLine()
{
  const QString path = u"/photos/northwind/"_qs;
  // The page would take minutes at this pace.
  site_.setFault(path, DemoFault::slow(64, 500));
  const QString url = site_.sitePrefix() + path;
  const QString line = queuePage(url, PageKind::Listing);
  const int hitsBefore = site_.hits(path);
  startWorker();
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusWorking, kBoundMs);
  // Waiting for the first hit makes sure the transfer has begun before Close is called.
  QTRY_VERIFY_WITH_TIMEOUT(site_.hits(path) > hitsBefore, kBoundMs);

  QElapsedTimer clock;
  clock.start();
  worker_->Close();
  QVERIFY(worker_->wait(QDeadlineTimer(kBoundMs)));
  qInfo("Close() to thread end in the middle of a page transfer: %lld ms", qint64(clock.elapsed()));

  // Closing is no failure: the line and its session file stay for the next start.
  QCOMPARE(queues_->q2.ToList(), QStringList{line});
  QVERIFY(session_->HasSessionFile(QueueId::Q2, line));
  // The row stays at working and flickr.log never names the page, because a close is not recorded
  // as a failure.
  QCOMPARE(host_->lastStatus(kQ2CaptionPrefix + url), kStatusWorking);
  QVERIFY(!flickrLog().contains(url));
}

void TestPageExpansionWorker::closeWhileSaverWaitsKeepsPage()
{
  // The saver's zoom page keeps failing, and each report would hold it for an hour.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::failTimes(1000));
  PipelineTiming slowReports = timing_;
  slowReports.failurePause = std::chrono::hours(1);
  const QString url = site_.picturePageUrl(pictureOf(u"harbourlight"_qs, 0));
  const QString line = queuePage(url, PageKind::Picture, 1);
  startWorker(slowReports);
  // This log line shows the saver has started and is failing. Its queue_temp entry is still there,
  // held by the hour-long pause.
  QTRY_VERIFY_WITH_TIMEOUT(host_->logged(u"URL failed (L/O): "_qs), kBoundMs);
  QCOMPARE(queues_->queue_temp.Count(), 1);

  worker_->Close();
  QVERIFY(worker_->wait(QDeadlineTimer(kBoundMs)));
  // The saver was waited for (its queue_temp entry is gone) and queued nothing, so the page stays.
  QCOMPARE(queues_->queue_temp.Count(), 0);
  QCOMPARE(queues_->q1.Count(), 0);
  QCOMPARE(queues_->q2.ToList(), QStringList{line});
  QVERIFY(session_->HasSessionFile(QueueId::Q2, line));
}

void TestPageExpansionWorker::pageWithoutPictureAddressFailsAndStays()
{
  // The zoom page never comes, so no picture file address is ever found.
  site_.setFault(u"/photo_zoom.gne"_qs, DemoFault::failTimes(1000));
  const QString url = site_.picturePageUrl(pictureOf(u"harbourlight"_qs, 0));
  const QString line = queuePage(url, PageKind::Picture, 1);
  startWorker();
  waitUntilIdle();
  // With the default short pause the saver gives up. The row fails with the notice, and q2 is
  // empty, yet the session file stays for the next start.
  QTRY_COMPARE_WITH_TIMEOUT(host_->lastStatus(kQ2CaptionPrefix + url), kStatusFailed, kBoundMs);
  QVERIFY(!host_->statuses(kQ2CaptionPrefix + url).contains(kStatusDone));
  QVERIFY(host_->rowNotices().contains(kQ2CaptionPrefix + url + u'|' + kNoPictureAddressNotice));
  QCOMPARE(queues_->q1.Count(), 0);
  QCOMPARE(queues_->q2.Count(), 0);
  QVERIFY(session_->HasSessionFile(QueueId::Q2, line));
}

void TestPageExpansionWorker::addToQ2StopsAtShortThumbLine()
{
  queues_->q2.Add(u"head"_qs);
  queues_->q2.Add(u"tail"_qs);
  // The ending built here is appended to each thumbnail's address to form its q2 line.
  const QString ending = PageLineEnding(1, u"tags"_qs, u"folder"_qs);
  const QStringList thumbs{u"/photos/a/1/|thumb1|one"_qs, u"/photos/a/2/|thumb2|two"_qs,
                           u"/photos/a/3/|thumb3"_qs, u"/photos/a/4/|thumb4|four"_qs};
  // The third thumbnail has only two fields, so AddToQ2 stops there and returns 2. The well-formed
  // fourth is never queued. The new lines go after q2's first line, ahead of "tail".
  QCOMPARE(AddToQ2(thumbs, ending, targets()), 2);

  const QString prefix = site_.sitePrefix();
  QCOMPARE(queues_->q2.ToList(), (QStringList{u"head"_qs, prefix + u"/photos/a/1/"_qs + ending,
                                              prefix + u"/photos/a/2/"_qs + ending, u"tail"_qs}));
  QVERIFY(host_->logged(kThumbLineLengthNotice + u"/photos/a/3/|thumb3"_qs));
  // The trace goes to the program log only: the Messages panel does not come up for each page.
  QVERIFY(host_->debugLogs().contains(kQueuingDebugPrefix + prefix + u"/photos/a/2/"_qs));
  QVERIFY(!host_->logged(kQueuingDebugPrefix));
  QCOMPARE(host_->rowCaptions(), (QStringList{kQ2CaptionPrefix + prefix + u"/photos/a/1/"_qs,
                                              kQ2CaptionPrefix + prefix + u"/photos/a/2/"_qs}));
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 2);
  const QString queue2Log = fileText(QDir(dataFolder_).filePath(u"queue2.log"_qs));
  QVERIFY(queue2Log.contains(prefix + u"/photos/a/2/"_qs));
  QVERIFY(!queue2Log.contains(u"/photos/a/4/"_qs));
}

void TestPageExpansionWorker::addToQ2RefusesMalformedEnding()
{
  // An ending with the wrong fields is refused before any thumbnail is looked at. Nothing is
  // queued, and the only log line is the notice with the ending.
  const QString ending = u"|id:1|0|tags"_qs;
  QCOMPARE(AddToQ2({u"/photos/a/1/|t|x"_qs}, ending, targets()), 0);
  QCOMPARE(queues_->q2.Count(), 0);
  QCOMPARE(host_->logs(), QStringList{kSynchQueueLineLengthNotice + ending});
}

void TestPageExpansionWorker::addToQ2SkipsPagesAlreadyWaiting()
{
  // A listing expanded again after a resume: the page it had queued before is waiting already.
  const QString prefix = site_.sitePrefix();
  const QString ending = PageLineEnding(0, QString(), u"folder"_qs);
  const QString waiting = prefix + u"/photos/a/2/"_qs + ending;
  queues_->q2.Add(u"head"_qs);
  queues_->q2.Add(waiting);
  queues_->q2.Add(u"tail"_qs);
  const QStringList thumbs{u"/photos/a/1/|t1|one"_qs, u"/photos/a/2/|t2|two"_qs, u"/photos/a/3/|t3|three"_qs};
  bool cutShort = true;
  // The page already waiting is neither queued again nor given a row or session file. The count of
  // 2 covers only the new pages, and cutShort stays false because every thumbnail was read.
  QCOMPARE(AddToQ2(thumbs, ending, targets(), &cutShort), 2);
  QVERIFY(!cutShort);
  // In listing order behind the listing's line, the waiting page in its place.
  QCOMPARE(queues_->q2.ToList(), (QStringList{u"head"_qs, prefix + u"/photos/a/1/"_qs + ending, waiting,
                                              prefix + u"/photos/a/3/"_qs + ending, u"tail"_qs}));
  QCOMPARE(session_->ownFileCount(QueueId::Q2), 2);
  QCOMPARE(host_->rowCaptions(), (QStringList{kQ2CaptionPrefix + prefix + u"/photos/a/1/"_qs,
                                              kQ2CaptionPrefix + prefix + u"/photos/a/3/"_qs}));
}

void TestPageExpansionWorker::siteAddress_data()
{
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("expected");

  // Site paths get the prefix whether or not they begin with a slash. Full addresses are kept as
  // they are, even for another host.
  QTest::newRow("site path") << u"/photos/a/1/"_qs << u"http://www.site.test/photos/a/1/"_qs;
  QTest::newRow("path without slash") << u"photos/a/1/"_qs << u"http://www.site.test/photos/a/1/"_qs;
  QTest::newRow("site address") << u"http://www.site.test/photos/a/1/"_qs
                                << u"http://www.site.test/photos/a/1/"_qs;
  QTest::newRow("other host") << u"https://elsewhere.test/photos/a/1/"_qs
                              << u"https://elsewhere.test/photos/a/1/"_qs;
}

void TestPageExpansionWorker::siteAddress()
{
  QFETCH(QString, address);
  QFETCH(QString, expected);
  QCOMPARE(SiteAddress(address, u"http://www.site.test"_qs), expected);
}

QTEST_GUILESS_MAIN(TestPageExpansionWorker)
#include "test_page_expansion_worker.moc"
