// A job of about a hundred pictures saved by pictavo-cli while the test kills it (SIGKILL) at
// moments chosen from what it has done so far: right after the job is queued, after some pictures,
// in the middle of a transfer, after most pictures. After each kill "pictavo-cli sessions --resume"
// takes the work up again, until it ends by itself. Then every picture must be there exactly once,
// whole, and no queue file may be left.

#include "cli_process.h"
#include "demo_site.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;
using namespace pictavo::testing;

namespace {

constexpr int kBoundMs = 180000;

const DemoSet &setNamed(const QString &account, const QString &titleStart)
{
  for (const DemoSet &s : demoCatalogue().sets)
    if (s.account == account && s.title.startsWith(titleStart))
      return s;
  qFatal("no such set");
}

// Every file under the pictures folder by a final name must be a whole picture of the job at the
// size asked: a kill may leave a hidden transfer file, never a partial or empty picture.
QString checkNoPartialPicture(const QString &folder, const QHash<QString, DemoPicture> &byKey)
{
  for (const QString &f : FilesUnder(folder)) {
    const QString name = QFileInfo(f).fileName();
    if (name.startsWith(u'.'))
      continue;
    const QString key = name.section(u' ', 0, 0);
    if (!byKey.contains(key))
      return QStringLiteral("a file of no picture of the job: ") + f;
    QFile file(folder + u'/' + f);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
      return QStringLiteral("empty or unreadable: ") + f;
    const DemoPicture &p = byKey.value(key);
    if (file.readAll() != demoPictureBytes(p, SizeOfLetter(ExpectedLetter(p, 1))))
      return QStringLiteral("not the whole picture: ") + f;
  }
  return QString();
}

} // namespace

class TestCliCrashResume : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void killedAtFourPointsThenResumed();

private:
  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
};

void TestCliCrashResume::initTestCase()
{
  QVERIFY(site_.start());
}

void TestCliCrashResume::killedAtFourPointsThenResumed()
{
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString data = dir.filePath(u"data"_qs);
  const QString pictures = dir.filePath(u"pictures"_qs);

  // Northwind's photostream (four pages) and two sets without a private picture.
  const DemoSet &miraThird = setNamed(u"mira_k"_qs, u"Every third"_qs);
  const DemoSet &harbourThird = setNamed(u"harbourlight"_qs, u"Every third"_qs);
  const QStringList addresses{site_.sitePrefix() + u"/photos/northwind/"_qs,
                              site_.sitePrefix() + u"/photos/mira_k/sets/"_qs + miraThird.id + u'/',
                              site_.sitePrefix() + u"/photos/harbourlight/sets/"_qs + harbourThird.id + u'/'};
  QList<int> indexes = demoCatalogue().account(u"northwind"_qs)->pictures;
  indexes << miraThird.pictures << harbourThird.pictures;
  const QList<DemoPicture> job = CataloguePictures(indexes);
  QHash<QString, DemoPicture> byKey;
  for (const DemoPicture &p : job) {
    QVERIFY(!p.isPrivate);
    byKey.insert(p.id + u'_' + p.secret, p);
  }
  QVERIFY(job.size() >= 100);

  // A few slow pictures spread over the job (half a second and more each), so a kill can land in the
  // middle of a transfer.
  QList<int> slow{25, 45, 75, 95};
  QStringList slowPaths;
  for (int i : slow) {
    slowPaths << demoPicturePath(job.at(i), SizeOfLetter(ExpectedLetter(job.at(i), 1)));
    site_.setFault(slowPaths.last(), DemoFault::slow(4096, 100));
  }

  QElapsedTimer clock;
  clock.start();
  const QStringList where{u"--data"_qs, data, u"--pictures"_qs, pictures};

  struct KillPoint {
    const char *what;
    std::function<bool(QProcess &)> reached;
  };
  QString seenErr;
  // The slow picture whose request the site has seen, and since when.
  int slowStarted = -1;
  QElapsedTimer slowClock;
  auto slowTransferRunning = [&] {
    if (slowStarted < 0) {
      for (int k = 0; k < slowPaths.size(); ++k) {
        if (site_.hits(slowPaths.at(k)) == 0)
          continue;
        // Asked for and not saved yet: coming in now.
        const QString key = job.at(slow.at(k)).id + u'_';
        const QStringList files = FilesUnder(pictures);
        if (std::none_of(files.cbegin(), files.cend(), [&](const QString &f) { return f.startsWith(key); })) {
          slowStarted = k;
          slowClock.start();
        }
      }
      return false;
    }
    return slowClock.elapsed() >= 100;
  };
  const QList<KillPoint> points{
      {"the job queued",
       [&](QProcess &p) {
         seenErr += QString::fromUtf8(p.readAllStandardError());
         return seenErr.count(u"page(s) of"_qs) == addresses.size();
       }},
      {"20 pictures saved", [&](QProcess &) { return VisibleFileCount(pictures) >= 20; }},
      {"a transfer in progress",
       [&](QProcess &) { return VisibleFileCount(pictures) >= 30 && slowTransferRunning(); }},
      {"70 pictures saved", [&](QProcess &) { return VisibleFileCount(pictures) >= 70; }},
  };

  int runs = 0;
  int kills = 0;
  for (const KillPoint &point : points) {
    const QStringList args =
        runs == 0 ? QStringList{u"save"_qs, u"--size"_qs, u"large"_qs, u"--all-pages"_qs} + where + addresses
                  : QStringList{u"sessions"_qs, u"--resume"_qs} + where;
    auto process = StartCli(args);
    ++runs;
    // Polls the run's progress (not a timed wait): kill as soon as the point is reached.
    QElapsedTimer waited;
    waited.start();
    bool reached = false;
    while (process->state() != QProcess::NotRunning && waited.elapsed() < kBoundMs) {
      if (point.reached(*process)) {
        reached = true;
        break;
      }
      process->waitForFinished(5);
    }
    QVERIFY2(reached, point.what);
    process->kill();
    process->waitForFinished();
    ++kills;
    qInfo("killed at \"%s\" with %d pictures on disk", point.what, VisibleFileCount(pictures));
    if (slowStarted >= 0 && QByteArray(point.what) == "a transfer in progress") {
      // Killed while the picture was coming in: nothing of it may carry a name.
      const QString key = job.at(slow.at(slowStarted)).id + u'_';
      for (const QString &f : FilesUnder(pictures))
        QVERIFY2(!QFileInfo(f).fileName().startsWith(key), qPrintable(f));
    }
    QCOMPARE(checkNoPartialPicture(pictures, byKey), QString());
  }

  // Then resumes until a run ends by itself with nothing left.
  site_.clearFaults();
  CliResult last;
  for (int i = 0; i < 5 && last.exitCode != 0; ++i) {
    last = RunCli(QStringList{u"sessions"_qs, u"--resume"_qs} + where, kBoundMs);
    ++runs;
  }
  QVERIFY2(last.exitCode == 0, qPrintable(last.out + last.err));
  const CliResult listed = RunCli({u"sessions"_qs, u"--data"_qs, data});
  QVERIFY2(listed.out.contains(u"No incomplete session."_qs), qPrintable(listed.out));

  QCOMPARE(checkNoPartialPicture(pictures, byKey), QString());
  QCOMPARE(CheckSavedPictures(site_, job, 1, QString(), pictures, data, DbLines::AtLeastOne), QString());
  QCOMPARE(FilesUnder(data + u"/flickr_sessions/q1"_qs), QStringList());
  QCOMPARE(FilesUnder(data + u"/flickr_sessions/q2"_qs), QStringList());
  qInfo("%lld pictures, %d kills, %d runs, %lld ms in all", qint64(job.size()), kills, runs, clock.elapsed());
}

QTEST_GUILESS_MAIN(TestCliCrashResume)
#include "test_cli_crash_resume.moc"
