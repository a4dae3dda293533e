/*
 * Qt Test suite that checks the behaviour expected of TThreadStringList, a string list whose calls
 * share one lock. It covers editing, index errors, searching, sorting, line and delimited text,
 * explicit locking, the ThreadStringListLock guard, use as a concurrent queue, and file and stream
 * I/O. Data-driven slots pair a `_data` method, which declares columns and rows, with a test
 * method that QFETCHes each row. Lock checks run work through runElsewhere, so a lock left held
 * ends the run with a fatal timeout instead of a hang.
 */
#include "support/file_error.h"
#include "support/thread_string_list.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

// Runs f on another thread; fails the whole run if it does not finish in time (a lock left held
// would otherwise hang the test forever).
void runElsewhere(const std::function<void()> &f)
{
  // std::launch::async forces a real second thread; without it the task could run deferred on this
  // thread and never contend for the lock.
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(20s) != std::future_status::ready)
    qFatal("another thread stayed blocked: a lock was left held");
  // get() rethrows anything f threw, so a failure inside f surfaces on the test thread.
  done.get();
}

QByteArray fileBytes(const QString &path)
{
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  // Returns the raw bytes, so the on-disk encoding and line endings can be compared exactly.
  return f.readAll();
}

} // namespace

class TestThreadStringList : public QObject {
  Q_OBJECT
private slots:
  void addKeepsDuplicates();
  void editing();
  void indexErrorsLeaveListAndLockUsable_data();
  void indexErrorsLeaveListAndLockUsable();
  void searching();
  void sortAndFind();
  void text_data();
  void text();
  void delimitedText_data();
  void delimitedText();
  void lockListBlocksOtherThreads();
  void guardReleasesOnException();
  void concurrentProducersAndConsumers();
  void filesAndStreams();
};

void TestThreadStringList::addKeepsDuplicates()
{
  TThreadStringList list;
  QCOMPARE(list.Add(u"x"_qs), 0);
  QCOMPARE(list.Add(u"x"_qs), 1);
  QCOMPARE(list.Count(), 2);
  QCOMPARE(list.ToList(), QStringList({"x", "x"}));
}

void TestThreadStringList::editing()
{
  TThreadStringList list;
  list.AddStrings({"a", "b", "c"});
  list.Insert(3, u"d"_qs); // index == Count appends
  list.Insert(0, u"z"_qs);
  QCOMPARE(list.ToList(), QStringList({"z", "a", "b", "c", "d"}));
  // Exchange(0, 4) swaps z and d, giving d,a,b,c,z; Delete(1) then removes a.
  list.Exchange(0, 4);
  list.Delete(1);
  QCOMPARE(list.ToList(), QStringList({"d", "b", "c", "z"}));
  QCOMPARE(list.Strings(3), u"z"_qs);
  // TakeFirst removes and returns the front item; on an empty list it yields nullopt, as checked
  // below.
  QCOMPARE(list.TakeFirst(), std::optional<QString>(u"d"_qs));
  list.Clear();
  QCOMPARE(list.Count(), 0);
  QCOMPARE(list.TakeFirst(), std::nullopt);
}

void TestThreadStringList::indexErrorsLeaveListAndLockUsable_data()
{
  // op picks which invalid call a row makes; the numbers match the switch cases below.
  QTest::addColumn<int>("op");
  QTest::newRow("Delete(Count)") << 0;
  QTest::newRow("Delete(-1)") << 1;
  QTest::newRow("Strings(Count)") << 2;
  QTest::newRow("Insert(Count+1)") << 3;
  QTest::newRow("Exchange(0, Count)") << 4;
}

void TestThreadStringList::indexErrorsLeaveListAndLockUsable()
{
  QFETCH(int, op);
  TThreadStringList list;
  list.AddStrings({"a", "b"});
  // With n = 2, Delete(2), Strings(2) and Exchange(0, 2) are one past the end. Insert accepts
  // index == Count, so it needs n + 1 to be invalid.
  const int n = list.Count();
  auto bad = [&] {
    switch (op) {
    case 0: list.Delete(n); break;
    case 1: list.Delete(-1); break;
    case 2: list.Strings(n); break;
    case 3: list.Insert(n + 1, u"x"_qs); break;
    default: list.Exchange(0, n); break;
    }
  };
  QVERIFY_THROWS_EXCEPTION(std::out_of_range, bad());
  // The list must be unchanged after the exception.
  QCOMPARE(list.ToList(), QStringList({"a", "b"}));
  // Another thread can take the lock: the failed call released it.
  runElsewhere([&] { list.Add(u"c"_qs); });
  QCOMPARE(list.ToList(), QStringList({"a", "b", "c"}));
}

void TestThreadStringList::searching()
{
  TThreadStringList list;
  list.AddStrings({"Alpha", "key=1", "KEY2=2", "beta"});
  // IndexOf ignores case and returns the first match, or -1.
  QCOMPARE(list.IndexOf(u"ALPHA"_qs), 0);
  QCOMPARE(list.IndexOf(u"Beta"_qs), 3);
  QCOMPARE(list.IndexOf(u"gamma"_qs), -1);
  // IndexOfName compares only the text before "=", ignoring case: "Key" finds "key=1" and "key2"
  // finds "KEY2=2".
  QCOMPARE(list.IndexOfName(u"Key"_qs), 1);
  QCOMPARE(list.IndexOfName(u"key2"_qs), 2);
  QCOMPARE(list.IndexOfName(u"alpha"_qs), -1); // no "=": not a name
}

void TestThreadStringList::sortAndFind()
{
  TThreadStringList list;
  list.AddStrings({"pear", "Apple", "fig", "apple"});
  // The sort ignores case: pear, Apple, fig, apple becomes Apple and apple (their relative order
  // is not checked, hence toLower), then fig, then pear.
  list.Sort();
  QCOMPARE(list.Strings(0).toLower(), u"apple"_qs);
  QCOMPARE(list.Strings(2), u"fig"_qs);
  int index = -1;
  QVERIFY(list.Find(u"FIG"_qs, index));
  QCOMPARE(index, 2);
  // "grape" falls between fig and pear, so Find reports false and sets index to 3.
  QVERIFY(!list.Find(u"grape"_qs, index));
  QCOMPARE(index, 3); // where it would go
  list.Add(u"banana"_qs); // sorting is not kept
  QCOMPARE(list.Strings(4), u"banana"_qs);
}

void TestThreadStringList::text_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("strings");
  QTest::addColumn<QString>("readBack");
  // Columns are the input, the expected lines, and Text() output. Text ends every line with CRLF,
  // and a final break adds no empty entry.
  QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"} << "a\r\nb\r\n";
  QTest::newRow("final break") << "a\r\nb\r\n" << QStringList{"a", "b"} << "a\r\nb\r\n";
  QTest::newRow("lf and cr") << "a\nb\rc" << QStringList{"a", "b", "c"} << "a\r\nb\r\nc\r\n";
  QTest::newRow("empty lines kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"} << "a\r\n\r\nb\r\n";
  QTest::newRow("empty") << "" << QStringList{} << "";
}

void TestThreadStringList::text()
{
  QFETCH(QString, text);
  QFETCH(QStringList, strings);
  QFETCH(QString, readBack);
  TThreadStringList list;
  // The prior "old" entry shows that SetText replaces the list rather than appending to it.
  list.Add(u"old"_qs);
  list.SetText(text);
  QCOMPARE(list.ToList(), strings);
  QCOMPARE(list.Text(), readBack);
}

void TestThreadStringList::delimitedText_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("strings");
  QTest::addColumn<QString>("commaText");
  QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"} << "a,b,c";
  // Outside quotes a blank also separates. CommaText quotes items that hold a blank, comma or
  // quote, and writes empty items as "".
  QTest::newRow("blank separates") << "a b,c" << QStringList{"a", "b", "c"} << "a,b,c";
  QTest::newRow("quoted") << "\"a b\",\"c,d\"" << QStringList{"a b", "c,d"} << "\"a b\",\"c,d\"";
  QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
  QTest::newRow("trailing comma") << "a," << QStringList{"a", ""} << "a,\"\"";
  QTest::newRow("empty between") << "a,,b" << QStringList{"a", "", "b"} << "a,\"\",b";
}

void TestThreadStringList::delimitedText()
{
  QFETCH(QString, text);
  QFETCH(QStringList, strings);
  QFETCH(QString, commaText);
  TThreadStringList list;
  list.SetCommaText(text);
  QCOMPARE(list.ToList(), strings);
  QCOMPARE(list.CommaText(), commaText);
  // Feeding CommaText back must reproduce the same strings.
  list.SetCommaText(commaText);
  QCOMPARE(list.ToList(), strings); // round trip

  // Blanks still split after the delimiter changes, so "y z" becomes y and z.
  list.SetDelimiter(u';');
  list.SetDelimitedText(u"x;y z"_qs);
  QCOMPARE(list.ToList(), QStringList({"x", "y", "z"}));
  QCOMPARE(list.DelimitedText(), u"x;y;z"_qs);
}

void TestThreadStringList::lockListBlocksOtherThreads()
{
  TThreadStringList list;
  std::atomic<bool> aboutToAdd{false};
  std::atomic<bool> added{false};

  // LockList hands out the inner list and keeps the lock until UnlockList. The holder may still
  // call the list's own methods.
  QStringList &inner = list.LockList();
  QCOMPARE(list.Add(u"A1"_qs), 0); // the holder itself may use the list (recursive lock)
  std::thread b([&] {
    aboutToAdd = true;
    list.Add(u"B"_qs);
    added = true;
  });
  // Waits until b is about to call Add, so the check below really overlaps with b's blocked call.
  QTRY_VERIFY_WITH_TIMEOUT(aboutToAdd.load(), 10000);
  // While we hold the lock, B's Add cannot complete, however long we keep working.
  const auto until = std::chrono::steady_clock::now() + 100ms;
  while (std::chrono::steady_clock::now() < until) {
    QVERIFY(!added.load());
    QCOMPARE(inner.size(), 1);
  }
  // Appending through the reference before unlocking puts A2 ahead of B, giving A1, A2, B.
  inner.append(u"A2"_qs);
  list.UnlockList();
  b.join();
  QVERIFY(added.load());
  QCOMPARE(list.ToList(), QStringList({"A1", "A2", "B"}));
}

void TestThreadStringList::guardReleasesOnException()
{
  TThreadStringList list;
  try {
    // The guard takes the lock and gives access through operator->. Unwinding from the throw runs
    // its destructor, which must release the lock.
    ThreadStringListLock lock(list);
    lock->append(u"x"_qs);
    throw std::runtime_error("fail inside");
  } catch (const std::runtime_error &) {
  }
  runElsewhere([&] { list.Add(u"y"_qs); });
  QCOMPARE(list.ToList(), QStringList({"x", "y"}));
}

void TestThreadStringList::concurrentProducersAndConsumers()
{
  // 4 producers × 5000 strings gives 20000 items in total.
  constexpr int kProducers = 4;
  constexpr int kConsumers = 3;
  constexpr int kPerProducer = 5000;
  TThreadStringList queue;
  std::atomic<int> producersLeft{kProducers};
  std::vector<std::vector<QString>> taken(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i)
        queue.Add(QStringLiteral("p%1-%2").arg(p).arg(i));
      --producersLeft;
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&, c] {
      while (true) {
        // finished is read before TakeFirst. If producers were already done and the take then
        // finds nothing, no item can still arrive, so breaking is correct.
        const bool finished = producersLeft.load() == 0;
        if (std::optional<QString> s = queue.TakeFirst())
          taken[c].push_back(*s);
        else if (finished)
          break;
        else
          std::this_thread::yield();
      }
    });
  }
  for (std::thread &t : threads)
    t.join();

  std::set<QString> all;
  size_t total = 0;
  for (const auto &v : taken) {
    total += v.size();
    all.insert(v.begin(), v.end());
  }
  // Total count and distinct count both equal 20000 only if no string was lost or duplicated.
  QCOMPARE(total, size_t(kProducers * kPerProducer)); // nothing lost, nothing taken twice
  QCOMPARE(all.size(), size_t(kProducers * kPerProducer));
  QCOMPARE(queue.Count(), 0);
  // Each producer's strings leave in the order they were added.
  for (const auto &v : taken) {
    std::vector<int> last(kProducers, -1);
    for (const QString &s : v) {
      // Strings look like "p3-42": mid(1) drops "p", and split yields producer 3 and index 42.
      const QStringList parts = s.mid(1).split(u'-');
      const int p = parts[0].toInt();
      const int i = parts[1].toInt();
      // Within one consumer, each producer's indices must rise strictly, showing that TakeFirst
      // keeps FIFO order.
      QVERIFY(i > last[p]);
      last[p] = i;
    }
  }
}

void TestThreadStringList::filesAndStreams()
{
  QTemporaryDir dir;
  // "sub" does not exist yet, so SaveToFile is expected to create it.
  const QString path = dir.filePath(u"sub/list.txt"_qs);
  TThreadStringList list;
  list.AddStrings({"eins", "zwei ü"});
  list.SaveToFile(path);
  // A UTF-8 byte-order mark, then each line ending with CRLF; ü is stored as its two UTF-8 bytes.
  QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF"
                                       "eins\r\nzwei \xC3\xBC\r\n"));
  TThreadStringList loaded;
  // The prior "old" entry shows that LoadFromFile replaces the contents.
  loaded.Add(u"old"_qs);
  loaded.LoadFromFile(path);
  QCOMPARE(loaded.ToList(), list.ToList());

  // A missing file throws and leaves the list as it was.
  QVERIFY_THROWS_EXCEPTION(FileError, loaded.LoadFromFile(dir.filePath(u"missing.txt"_qs)));
  // Still the two strings from the earlier successful load.
  QCOMPARE(loaded.Count(), 2);

  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  list.SaveToStream(buffer);
  // Rewind so LoadFromStream reads what SaveToStream wrote.
  buffer.seek(0);
  TThreadStringList fromStream;
  fromStream.LoadFromStream(buffer);
  QCOMPARE(fromStream.ToList(), list.ToList());
}

// Generates main with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestThreadStringList)
#include "test_thread_string_list.moc"
