/*
 * Tests the process-wide named mutex: how names are normalised, the lock files behind each name,
 * and set, exists and unset across handles, threads and processes. initTestCase points
 * XDG_RUNTIME_DIR at a temporary folder so lock files land there, and installs a message handler
 * that collects shown texts in shown_. Tests that need a second process go through startHolder,
 * which launches a helper that takes the given name, prints "held" or "refused" and waits for its
 * standard input to close; the tests expect exit code 0 or 1. Test functions run in declared
 * order, so lockFolderWithoutRuntimeDir puts back the environment it changes.
 */
#include "platform/named_mutex.h"
#include "support/user_messages.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace pictavo;

class TestNamedMutex : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void normalise_data();
  void normalise();
  void lockFileNamesAreSafeAndDistinct();
  void setExistsUnset();
  void secondProcessSeesTheMutex();
  void mutexOfACrashedProcessIsFree();
  void twoProcessesCompete();
  void threadsRaceForOneMutex();
  void lockFolderWithoutRuntimeDir();

private:
  QProcess *startHolder(const QString &name);
  // Serves as XDG_RUNTIME_DIR for the whole test case and is removed when the test object is
  // destroyed.
  QTemporaryDir runtime_;
  // Guards shown_, because threadsRaceForOneMutex calls SetMutex from several threads whose
  // refusals all reach the handler.
  std::mutex shownMutex_;
  QStringList shown_;
  // The handler in place before initTestCase; cleanupTestCase puts it back.
  MessageHandler previous_;
};

void TestNamedMutex::initTestCase()
{
  // Set before any mutex call so every lock file is created inside runtime_ instead of the user's
  // real runtime folder.
  qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  previous_ = SetMessageHandler([this](MessageKind, const QString &t) {
    std::lock_guard lock(shownMutex_); // racing threads report at once
    shown_.append(t);
  });
}

void TestNamedMutex::cleanupTestCase() { SetMessageHandler(previous_); }

void TestNamedMutex::normalise_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("normalised");
  QTest::newRow("prefix added") << "flickrsession_3" << "Global\\flickrsession_3";
  // A name without the prefix gets "Global\\" in front, and the whole name is lower-cased, so ABC
  // and Global\\abc name the same mutex.
  QTest::newRow("lower-cased") << "Global\\ABC" << "Global\\abc";
  QTest::newRow("instance") << "PICTAVO" << "Global\\pictavo";
  QTest::newRow("prefix inside") << "x Global\\Y" << "X global\\y";
}

void TestNamedMutex::normalise()
{
  QFETCH(QString, name);
  QFETCH(QString, normalised);
  QCOMPARE(NormaliseMutexName(name), normalised);
}

void TestNamedMutex::lockFileNamesAreSafeAndDistinct()
{
  // The lock file must stay directly in the pictavo subfolder, so "/" and ".." in a name never
  // become path steps.
  const QString a = MutexLockFile(u"Global\\a/../b"_qs);
  QVERIFY(a.startsWith(runtime_.path() + QStringLiteral("/pictavo/")));
  QCOMPARE(QFileInfo(a).path(), runtime_.path() + QStringLiteral("/pictavo")); // no escape by "/" or ".."
  // The mapping of unsafe characters must not collide with the same name spelt with underscores in
  // their place.
  QVERIFY(a != MutexLockFile(u"Global\\a_.._b"_qs));
  // Normalisation happens before the file name is built, so ABC and Global\\abc share one lock
  // file.
  QCOMPARE(MutexLockFile(u"ABC"_qs), MutexLockFile(u"Global\\abc"_qs));
  // A 400-character name must still give a file name under the 255-byte limit common to file
  // systems.
  const QString longName = MutexLockFile(QString(400, u'q'));
  QVERIFY(QFileInfo(longName).fileName().toUtf8().size() < 255);
}

void TestNamedMutex::setExistsUnset()
{
  // The handler collects for the whole run, so earlier messages are dropped before comparing.
  shown_.clear();
  QVERIFY(!MutexExists(u"flickrsession_1"_qs));
  MutexHandle h = SetMutex(u"flickrsession_1"_qs);
  QVERIFY(h.isValid());
  QVERIFY(MutexExists(u"FLICKRSESSION_1"_qs)); // names ignore case
  QVERIFY(MutexExists(u"Global\\flickrsession_1"_qs));
  QVERIFY(!MutexExists(u"flickrsession_2"_qs));

  // A second SetMutex on a name this process already holds gives an invalid handle and one message
  // naming the normalised name.
  MutexHandle again = SetMutex(u"flickrsession_1"_qs);
  QVERIFY(!again.isValid());
  QCOMPARE(shown_, QStringList{u"Mutex already created: Global\\flickrsession_1"_qs});

  // UnSetMutex releases the name and leaves the handle it was given invalid.
  UnSetMutex(h);
  QVERIFY(!h.isValid());
  QVERIFY(!MutexExists(u"flickrsession_1"_qs));
  shown_.clear();
  // Unsetting the now invalid handle again gives exactly one message.
  UnSetMutex(h);
  QCOMPARE(shown_, QStringList{u"UnSetMutex: Mutex handle=0"_qs});

  {
    MutexHandle scoped = SetMutex(u"scoped"_qs);
    QVERIFY(MutexExists(u"scoped"_qs));
    // Moving hands the lock over: the name stays held after the move and is freed when the
    // moved-to handle leaves the scope.
    MutexHandle moved = std::move(scoped);
    QVERIFY(MutexExists(u"scoped"_qs));
  }
  QVERIFY(!MutexExists(u"scoped"_qs)); // released with its handle
}

QProcess *TestNamedMutex::startHolder(const QString &name)
{
  // Parented to the test object, so the process object is deleted with it and tests never delete
  // it themselves.
  auto *p = new QProcess(this);
  p->setProgram(QStringLiteral(MUTEX_HOLDER_PATH));
  p->setArguments({name});
  p->start();
  // Returns nullptr if the helper has not started within 20 seconds; callers QVERIFY the pointer.
  if (!p->waitForStarted(20000))
    return nullptr;
  return p;
}

void TestNamedMutex::secondProcessSeesTheMutex()
{
  QProcess *holder = startHolder(u"flickrsession_3"_qs);
  QVERIFY(holder);
  // Waiting also ends if the helper exits, so a helper that dies early fails the readLine
  // comparison instead of waiting out the timeout.
  QTRY_VERIFY_WITH_TIMEOUT(holder->canReadLine() || holder->state() != QProcess::Running, 20000);
  QCOMPARE(holder->readLine(), QByteArray("held\n"));
  // The helper's mutex is visible here under the prefixed name and refuses a local SetMutex.
  QVERIFY(MutexExists(u"Global\\flickrsession_3"_qs));
  QVERIFY(!SetMutex(u"flickrsession_3"_qs).isValid());

  holder->closeWriteChannel(); // the holder ends normally
  QVERIFY(holder->waitForFinished(20000));
  QCOMPARE(holder->exitCode(), 0);
  // Once the helper has exited the name is free again and this process can take it; mine frees it
  // when the test returns.
  QVERIFY(!MutexExists(u"flickrsession_3"_qs));
  MutexHandle mine = SetMutex(u"flickrsession_3"_qs);
  QVERIFY(mine.isValid());
}

void TestNamedMutex::mutexOfACrashedProcessIsFree()
{
  QProcess *holder = startHolder(u"crashy"_qs);
  QVERIFY(holder);
  QTRY_VERIFY_WITH_TIMEOUT(holder->canReadLine(), 20000);
  QVERIFY(MutexExists(u"crashy"_qs));
  // kill gives the helper no chance to release anything, yet the name must be free afterwards: the
  // lock does not outlive its process.
  holder->kill();
  QVERIFY(holder->waitForFinished(20000));
  QVERIFY(!MutexExists(u"crashy"_qs));
}

void TestNamedMutex::twoProcessesCompete()
{
  // This process holds the name first, so the helper must print "refused" and exit with code 1.
  MutexHandle mine = SetMutex(u"contested"_qs);
  QVERIFY(mine.isValid());
  QProcess *other = startHolder(u"contested"_qs);
  QVERIFY(other);
  QTRY_VERIFY_WITH_TIMEOUT(other->canReadLine(), 20000);
  QCOMPARE(other->readLine(), QByteArray("refused\n"));
  other->closeWriteChannel();
  QVERIFY(other->waitForFinished(20000));
  QCOMPARE(other->exitCode(), 1);
  QVERIFY(MutexExists(u"contested"_qs)); // still ours
}

void TestNamedMutex::threadsRaceForOneMutex()
{
  // Each thread counts itself into ready and yields until all eight have arrived, so the SetMutex
  // calls start as close together as possible.
  constexpr int kThreads = 8;
  // Each thread writes only its own slot, so the vector needs no lock; slots left
  // default-constructed do not count as won.
  std::vector<MutexHandle> handles(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads)
        std::this_thread::yield();
      handles[i] = SetMutex(u"race"_qs);
    });
  }
  for (std::thread &t : threads)
    t.join();
  int winners = 0;
  for (const MutexHandle &h : handles)
    winners += h.isValid() ? 1 : 0;
  // Exactly one of the eight racing threads may end up holding the name.
  QCOMPARE(winners, 1);
}

void TestNamedMutex::lockFolderWithoutRuntimeDir()
{
  QTemporaryDir tmp;
  // Without XDG_RUNTIME_DIR the lock folder is a "pictavo-" folder with a locks subfolder under
  // TMPDIR.
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  const QString folder = MutexLockFolder();
  QVERIFY(folder.startsWith(tmp.path() + u"/pictavo-"_qs));
  QVERIFY(folder.endsWith(u"/locks/"_qs));
  MutexHandle h = SetMutex(u"fallback"_qs);
  QVERIFY(h.isValid());
  QVERIFY(MutexExists(u"fallback"_qs));
  // The lock file exists on disk while its handle is held.
  QVERIFY(QFileInfo::exists(MutexLockFile(u"fallback"_qs)));
  // Released while TMPDIR still names the folder the lock was created in.
  h.release();
  // Puts back what initTestCase set, since all test functions share the process environment.
  qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  qunsetenv("TMPDIR");
}

QTEST_GUILESS_MAIN(TestNamedMutex)
#include "test_named_mutex.moc"
