// pictavo-cli save on a disk that takes no more, and on a data folder it cannot write in.
//
// Root writes where permissions say no, so the refusals come from elsewhere: a file size limit in
// the child (RLIMIT_FSIZE with SIGXFSZ ignored: writes past it fail with EFBIG), a small tmpfs
// mounted in a mount namespace of the child's own (unshare: a real ENOSPC, or a read-only folder),
// or a file where a folder should be. Cases that need a namespace are skipped where the system
// gives none.

#include "cli_process.h"
#include "demo_site.h"
#include "pipeline/pipeline.h"
#include "saved_pictures_check.h"
#include "session_test_env.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace pictavo;
using namespace pictavo::testing;

namespace {

enum class Refusal {
  FileSizeLimit,     // every file past limit bytes fails with EFBIG
  FullPictureFolder, // the pictures' subfolder is a full tmpfs: ENOSPC
  ReadOnlyData,      // the data folder is a read-only tmpfs
  FullData,          // the data folder is a full tmpfs
  DataUnderFile,     // a file stands where the data folder's parent should be
};

const DemoPicture &pictureWithOriginal()
{
  for (int i : demoCatalogue().account(u"northwind"_qs)->pictures) {
    const DemoPicture &p = demoCatalogue().pictures.at(i);
    if (p.hasOriginal && !p.isPrivate)
      return p;
  }
  qFatal("no such picture");
}

QByteArray bytesOf(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Mounts a tmpfs (options $2) on $1, fills it when $3 is 1, runs the rest, copies what the tmpfs
// then holds to $4 (when given: the mount goes with the namespace) and ends as the rest ended.
const QString kMountScript = QStringLiteral(
    "mp=$1; opts=$2; fill=$3; copy=$4; shift 4\n"
    "mount -t tmpfs -o \"$opts\" tmpfs \"$mp\" || exit 97\n"
    "if [ \"$fill\" = 1 ]; then cat /dev/zero > \"$mp/filler\" 2>/dev/null; fi\n"
    "\"$@\"; rc=$?\n"
    "if [ -n \"$copy\" ]; then cp -a \"$mp/.\" \"$copy/\"; fi\n"
    "exit $rc\n");

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestFullDiskCli : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void refusedWrites_data();
  void refusedWrites();

private:
  QStringList common() const { return {u"--data"_qs, data(), u"--pictures"_qs, pictures()}; }
  QString data() const { return dir_->filePath(u"data"_qs); }
  QString pictures() const { return dir_->filePath(u"pictures"_qs); }
  // The unshare options that give a mount namespace with tmpfs mounts here; empty when none do.
  QStringList namespaceOptions_;
  QString noNamespaceWhy_;

  PrivateMutexFolder mutexFolder_;
  DemoSite site_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestFullDiskCli::initTestCase()
{
  QVERIFY(site_.start());
  QTemporaryDir probe;
  for (const QStringList &options : {QStringList{u"-rm"_qs}, QStringList{u"-m"_qs}}) {
    QProcess unshare;
    unshare.start(u"unshare"_qs, options + QStringList{u"sh"_qs, u"-c"_qs, u"mount -t tmpfs -o size=4k tmpfs \"$1\""_qs,
                                                       u"sh"_qs, probe.path()});
    if (unshare.waitForFinished(30000) && unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0) {
      namespaceOptions_ = options;
      break;
    }
    noNamespaceWhy_ = unshare.error() == QProcess::FailedToStart
                          ? u"unshare is not installed"_qs
                          : QString::fromLocal8Bit(unshare.readAllStandardError()).trimmed();
  }
}

void TestFullDiskCli::init()
{
  site_.clearFaults();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestFullDiskCli::refusedWrites_data()
{
  QTest::addColumn<Refusal>("refusal");
  QTest::addColumn<qint64>("limit");        // FileSizeLimit: bytes past the pictures database's size
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("said");    // on the output, %1 the data folder, %2 the file address
  QTest::addColumn<int>("keptLines");       // picture lines left in the session

  QTest::newRow("picture past the file size limit")
      << Refusal::FileSizeLimit << qint64(32 * 1024) << 1
      << QStringList{u"could not save \""_qs, u"\", error: File too large"_qs,
                     u"%2: given up after 3 tries (File too large); kept for the next start"_qs}
      << 1;
  QTest::newRow("every write past the file size limit")
      << Refusal::FileSizeLimit << qint64(20) << 1
      << QStringList{u"could not keep %2 for the next start, error: Cannot write file: "_qs,
                     u"could not add a line to \"%1/pd_images.db\", error: File too large"_qs,
                     u"the picture is not recorded in pd_images.db: "_qs,
                     u"%2: given up after 3 tries (File too large); not kept for the next start"_qs}
      << 0;
  QTest::newRow("picture on a full volume")
      << Refusal::FullPictureFolder << qint64(0) << 1
      << QStringList{u"\", error: No space left on device"_qs, kNotEnoughDiskSpacePrefix,
                     u"%2: given up after 3 tries (No space left on device); kept for the next start"_qs}
      << 1;
  QTest::newRow("read-only data folder")
      << Refusal::ReadOnlyData << qint64(0) << 2
      << QStringList{u"cannot write in the data folder %1: Read-only file system"_qs} << 0;
  QTest::newRow("full data folder")
      << Refusal::FullData << qint64(0) << 2
      << QStringList{u"cannot write in the data folder %1: No space left on device"_qs} << 0;
  QTest::newRow("data folder under a file")
      << Refusal::DataUnderFile << qint64(0) << 2 << QStringList{u"cannot use the data folder %1: "_qs} << 0;
}

void TestFullDiskCli::refusedWrites()
{
  QFETCH(Refusal, refusal);
  QFETCH(qint64, limit);
  QFETCH(int, exitCode);
  QFETCH(QStringList, said);
  QFETCH(int, keptLines);

  const bool inNamespace = refusal == Refusal::FullPictureFolder || refusal == Refusal::ReadOnlyData ||
                           refusal == Refusal::FullData;
  if (inNamespace && namespaceOptions_.isEmpty())
    QSKIP(qPrintable(u"no mount namespace here (%1): as root, permissions do not stop a write, so a full or "
                     u"read-only folder needs a tmpfs of its own"_qs.arg(noNamespaceWhy_)));

  const DemoPicture &picture = pictureWithOriginal();
  const QString page = site_.picturePageUrl(picture);
  const QString fileUrl = site_.pictureUrl(picture, u"o"_qs);
  QStringList args = QStringList{u"save"_qs, u"--size"_qs, u"original"_qs} + common();
  QString dataFolder = data();
  QString copiedOut; // what the tmpfs held when the run ended
  CliLaunch launch;
  QByteArray databaseBefore;

  switch (refusal) {
  case Refusal::FileSizeLimit: {
    // A pictures database with one line already: the limit falls inside the next line.
    QVERIFY(QDir().mkpath(data()));
    QFile db(data() + u"/pd_images.db"_qs);
    QVERIFY(db.open(QIODevice::WriteOnly));
    db.write("\xEF\xBB\xBF" "1000000001_0123456789|http://www.photos.localhost/photos/northwind/1000000001/|"
             "2024-01-01 00:00:00.000\r\n");
    db.close();
    databaseBefore = bytesOf(db.fileName());
    const rlim_t bytes = rlim_t(limit < 1024 ? databaseBefore.size() + limit : limit);
    launch.inChild = [bytes] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = bytes;
      ::setrlimit(RLIMIT_FSIZE, &r);
    };
    break;
  }
  case Refusal::FullPictureFolder: {
    // Only the line's own folder is full; the pictures folder the free-space check measures is not.
    const QString full = pictures() + u"/full"_qs;
    copiedOut = dir_->filePath(u"full-after"_qs);
    QVERIFY(QDir().mkpath(full) && QDir().mkpath(copiedOut));
    args << u"--folder"_qs << u"full"_qs;
    launch.wrapper = QStringList{u"unshare"_qs} + namespaceOptions_ +
                     QStringList{u"sh"_qs, u"-c"_qs, kMountScript, u"sh"_qs, full, u"size=16k"_qs, u"0"_qs, copiedOut};
    break;
  }
  case Refusal::ReadOnlyData:
  case Refusal::FullData: {
    QVERIFY(QDir().mkpath(data()));
    const bool full = refusal == Refusal::FullData;
    launch.wrapper = QStringList{u"unshare"_qs} + namespaceOptions_ +
                     QStringList{u"sh"_qs, u"-c"_qs, kMountScript, u"sh"_qs, data(),
                                 full ? u"size=4k"_qs : u"ro"_qs, full ? u"1"_qs : u"0"_qs, QString()};
    break;
  }
  case Refusal::DataUnderFile: {
    const QString blocker = dir_->filePath(u"blocker"_qs);
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    dataFolder = blocker + u"/data"_qs;
    args = QStringList{u"save"_qs, u"--data"_qs, dataFolder, u"--pictures"_qs, pictures()};
    said = QStringList{said.first() + blocker + u" is not a folder"_qs};
    break;
  }
  }

  const int pageHits = site_.hits(QUrl(page).path());
  const CliResult run = RunCli(args + QStringList{page}, launch);
  const QString output = run.out + run.err;
  QCOMPARE(run.exitCode, exitCode);
  for (QString text : said) {
    text.replace(u"%1"_qs, dataFolder).replace(u"%2"_qs, fileUrl);
    QVERIFY2(output.contains(text), qPrintable(text + u"\n\n"_qs + output));
  }

  // Nothing half written anywhere: no hidden temporary or transfer file, no visible picture.
  QCOMPARE(VisibleFileCount(pictures()), 0);
  QVERIFY(!PartFileExists(pictures()));
  if (!copiedOut.isEmpty())
    QCOMPARE(FilesUnder(copiedOut), QStringList());
  for (const QString &f : FilesUnder(data()))
    QVERIFY2(!QFileInfo(f).fileName().startsWith(u'.'), qPrintable(f));
  if (!databaseBefore.isEmpty() && keptLines == 0)
    QCOMPARE(bytesOf(data() + u"/pd_images.db"_qs), databaseBefore);
  QCOMPARE(FilesUnder(data() + u"/flickr_sessions/q1"_qs).size(), keptLines);
  if (exitCode == 2) {
    // Refused before anything was asked of the site.
    QCOMPARE(site_.hits(QUrl(page).path()), pageHits);
    return;
  }
  if (keptLines == 0)
    return;

  // Room again: the line kept in the session is saved by a resume.
  const CliResult resumed = RunCli(QStringList{u"sessions"_qs, u"--resume"_qs} + common());
  QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.out + resumed.err));
  QVERIFY2(resumed.out.contains(u"1 saved, 0 already present, 0 failed"_qs), qPrintable(resumed.out));
  QCOMPARE(VisibleFileCount(pictures()), 1);
  QDirIterator it(pictures(), QDir::Files, QDirIterator::Subdirectories);
  QVERIFY(it.hasNext());
  // The picture really was larger than what the disk would take.
  QVERIFY(QFileInfo(it.next()).size() > (refusal == Refusal::FileSizeLimit ? limit : 16 * 1024));
}

QTEST_GUILESS_MAIN(TestFullDiskCli)
#include "test_full_disk_cli.moc"
