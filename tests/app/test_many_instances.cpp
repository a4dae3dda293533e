// Ten pictavo-cli saves at once on one data folder and one pictures folder, each saving its own
// photostream page from the demo site: the shared files (pd_images.db, the session slots, the queue
// folders) must come out whole, and an eleventh run, with every slot taken, must say so and end.

#include "cli_process.h"
#include "demo_site.h"
#include "pipeline/download_session.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace pictavo;
using namespace pictavo::testing;

namespace {

constexpr int kPerPage = kDemoPhotostreamPerPage;

struct StreamPage {
  QString account;
  int page = 1;
};

// Ten pages that share no picture: four of harbourlight, four of mira_k, two of northwind. The
// first pages of the first two hold a private picture, skipped with --skip-private.
QList<StreamPage> tenPages()
{
  QList<StreamPage> out;
  for (int p = 1; p <= 4; ++p)
    out << StreamPage{u"harbourlight"_qs, p} << StreamPage{u"mira_k"_qs, p};
  out << StreamPage{u"northwind"_qs, 1} << StreamPage{u"northwind"_qs, 2};
  return out;
}

QList<DemoPicture> publicPicturesOf(const StreamPage &page)
{
  QList<DemoPicture> out;
  const QList<int> &stream = demoCatalogue().account(page.account)->pictures;
  for (int idx : stream.mid((page.page - 1) * kPerPage, kPerPage))
    if (!demoCatalogue().pictures.at(idx).isPrivate)
      out << demoCatalogue().pictures.at(idx);
  return out;
}

} // namespace

class TestManyInstances : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QVERIFY(site_.start()); }
  void tenSavesShareTheFolders();
  void eleventhFindsNoSlot();

private:
  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  QTemporaryDir dir_;
};

void TestManyInstances::tenSavesShareTheFolders()
{
  const QString data = dir_.filePath(u"data"_qs);
  const QString pictures = dir_.filePath(u"pictures"_qs);

  std::vector<std::unique_ptr<QProcess>> runs;
  QList<DemoPicture> expected;
  for (const StreamPage &page : tenPages()) {
    const QString address = site_.sitePrefix() + u"/photos/"_qs + page.account + u'/';
    runs.push_back(StartCli({u"save"_qs, u"--skip-private"_qs, u"--pages"_qs, QString::number(page.page),
                             u"--data"_qs, data, u"--pictures"_qs, pictures, address}));
    expected << publicPicturesOf(page);
  }
  for (auto &run : runs) {
    const CliResult r = Finish(*run);
    // A page with a private picture ends with 1 (skipped); the others with 0.
    QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains(u" 0 failed"), qPrintable(r.out));
  }

  // Every picture once, whole, with exactly one pd_images.db line: no line lost to a racing append.
  QCOMPARE(CheckSavedPictures(site_, expected, 0, QString(), pictures, data), QString());
  // Nothing left queued.
  const QStringList queued = FilesUnder(data + u"/flickr_sessions/q1"_qs) + FilesUnder(data + u"/flickr_sessions/q2"_qs);
  QVERIFY2(queued.isEmpty(), qPrintable(queued.join(u", ")));
}

void TestManyInstances::eleventhFindsNoSlot()
{
  const QString data = dir_.filePath(u"data-full"_qs);
  std::vector<std::unique_ptr<DownloadSession>> held;
  for (int i = 0; i < kSessionSlots; ++i) {
    held.push_back(std::make_unique<DownloadSession>(data));
    QVERIFY(held.back()->TakeSlot());
  }
  const CliResult r = RunCli({u"save"_qs, u"--data"_qs, data, u"--pictures"_qs, dir_.filePath(u"p"_qs),
                              site_.sitePrefix() + u"/photos/northwind/"_qs});
  QCOMPARE(r.exitCode, 3);
  QVERIFY2(r.err.contains(kCouldNotInitializeSession), qPrintable(r.err));
  QVERIFY(VisibleFileCount(dir_.filePath(u"p"_qs)) == 0);
}

QTEST_GUILESS_MAIN(TestManyInstances)
#include "test_many_instances.moc"
