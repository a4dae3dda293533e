// Runs the built pictavo-cli's search and rate commands as a user would.

#include "demo_site.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

namespace {

using Run = CliRun;

void touch(const QString &path)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestSearchRateCommands : public QObject {
  Q_OBJECT
private slots:
  void search();
  void searchRefuses_data();
  void searchRefuses();
  void rate();
  void rateSendsVote();
  void rateRefuses_data();
  void rateRefuses();
};

void TestSearchRateCommands::search()
{
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pictavo-cli-XXXXXX"));
  const QString pictures = dir.filePath(QStringLiteral("pics"));
  const QString blue = pictures + QStringLiteral("/123_abc_Blue sea_L.jpg");
  touch(blue);
  touch(pictures + QStringLiteral("/456_def_seaside_L.jpg"));
  touch(pictures + QStringLiteral("/789_aaa_Blue sea.gif"));
  touch(pictures + QStringLiteral("/thumbs/123_abc_Blue sea_L.jpg.png"));

  // Only the first file is expected: the seaside name has no space before sea, and neither the
  // .gif nor the copy under thumbs is listed, even though both contain the text.
  Run run = cli({"search", "--pictures", pictures, " sea"});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, blue);
  // Upper case still matches, so case is ignored; the two _L.jpg files come back as two lines
  // joined by one newline.
  run = cli({"search", "--pictures", pictures, "SEA"});
  QCOMPARE(run.out.split(u'\n').size(), 2);

  // With a data folder its files list is used (made by a rescan when missing).
  QTemporaryDir data;
  run = cli({"search", "--pictures", pictures, "--data", data.path(), "blue"});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, blue);
  // The list file exists afterwards, so the search left it behind in the data folder for later
  // runs.
  QVERIFY(QFile::exists(data.filePath(QStringLiteral("pd_files.db"))));

  // More than the strip holds: 500 paths and the strip-full message once.
  const QString many = dir.filePath(QStringLiteral("many"));
  for (int i = 0; i < 510; ++i)
    touch(many + QStringLiteral("/%1_x_tree.png").arg(i));
  // There are 510 matching files for a 500-frame strip: output stops at 500 paths, and the error
  // appears once, not once per extra file.
  run = cli({"search", "--pictures", many, "tree"});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out.split(u'\n').size(), 500);
  QCOMPARE(run.err.count(QStringLiteral("cannot Add more than 500 frames")), 1);
}

void TestSearchRateCommands::searchRefuses_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no pictures folder") << QStringList{"search", "sea"};
  QTest::newRow("missing folder") << QStringList{"search", "--pictures", "/nonexistent/pictavo", "sea"};
  QTest::newRow("no text") << QStringList{"search", "--pictures", QDir::tempPath()};
  QTest::newRow("unknown option") << QStringList{"search", "--color", "red", "sea"};
}

// Each refused call exits with 2 and prints nothing to standard output, so bad arguments differ
// from a lost vote, which exits with 1 in rateSendsVote.
void TestSearchRateCommands::searchRefuses()
{
  QFETCH(QStringList, args);
  const Run run = cli(args);
  QCOMPARE(run.exitCode, 2);
  QVERIFY(run.out.isEmpty());
}

void TestSearchRateCommands::rate()
{
  QTemporaryDir data;
  Run run = cli({"rate", "--data", data.path(), "123_abc", "4"});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, QStringLiteral("123_abc=4"));
  // Keys compare without regard to case: 123_ABC with the same stars is reported unchanged rather
  // than stored as a second entry.
  run = cli({"rate", "--data", data.path(), "123_ABC", "4"});
  QCOMPARE(run.exitCode, 0);
  QVERIFY(run.out.contains(QStringLiteral("unchanged")));
  QVERIFY(cli({"rate", "--data", data.path(), "123_abc", "2"}).exitCode == 0);
  QFile f(data.filePath(QStringLiteral("pd_ratings.db")));
  QVERIFY(f.open(QIODevice::ReadOnly));
  // One line remains for the key, in the case first given, with the latest stars, behind a UTF-8
  // byte order mark and ending in CRLF.
  QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                   "123_abc=2\r\n"));
}

void TestSearchRateCommands::rateSendsVote()
{
  pictavo::DemoSite site;
  QVERIFY(site.start());
  QTemporaryDir data;
  // The pipe in the title arrives as a dot in image_name, and the site must receive exactly one
  // request.
  Run run = cli({"rate", "--data", data.path(), "--services", site.servicesPrefix(), "--key", "9", "--page",
                 "http://site/p/1/", "--account", "mira_k", "--title", "A | B", "1_a", "5"});
  QCOMPARE(run.exitCode, 0);
  QVERIFY(run.out.contains(QStringLiteral("vote sent")));
  const QList<pictavo::DemoReceivedRequest> got = site.received();
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].path, QStringLiteral("/FlickrImageVote.aspx"));
  QCOMPARE(got[0].field("image_idX"), QStringLiteral("1_a"));
  QCOMPARE(got[0].field("rating"), QStringLiteral("5"));
  QCOMPARE(got[0].field("image_name"), QStringLiteral("A . B"));

  // A service that fails: the rating stays, the command says the vote was lost.
  site.setFault(QStringLiteral("/FlickrImageVote.aspx"), pictavo::DemoFault::failTimes(1, 500));
  // The fault on the vote path makes the send fail: exit code 1 and a message on standard error,
  // while the rating of 3 is still stored.
  run = cli({"rate", "--data", data.path(), "--services", site.servicesPrefix(), "1_a", "3"});
  QCOMPARE(run.exitCode, 1);
  QVERIFY(run.err.contains(QStringLiteral("not sent")));
  QCOMPARE(cli({"rate", "--data", data.path(), "1_a", "3"}).exitCode, 0); // stored: unchanged
}

void TestSearchRateCommands::rateRefuses_data()
{
  QTest::addColumn<QStringList>("args");
  // Stars outside 1 to 5, a non-number, a key holding the = that separates key from stars in the
  // ratings file, and missing stars are all refused.
  QTest::newRow("zero stars") << QStringList{"1_a", "0"};
  QTest::newRow("six stars") << QStringList{"1_a", "6"};
  QTest::newRow("not a number") << QStringList{"1_a", "four"};
  QTest::newRow("key with equals") << QStringList{"1=a", "3"};
  QTest::newRow("missing stars") << QStringList{"1_a"};
}

// Every row must exit with 2 before anything is stored, so no ratings file appears in the fresh
// data folder.
void TestSearchRateCommands::rateRefuses()
{
  QFETCH(QStringList, args);
  QTemporaryDir data;
  const Run run = cli(QStringList{"rate", "--data", data.path()} + args);
  QCOMPARE(run.exitCode, 2);
  QVERIFY(!QFile::exists(data.filePath(QStringLiteral("pd_ratings.db"))));
}

QTEST_GUILESS_MAIN(TestSearchRateCommands)
#include "test_search_rate_commands.moc"
