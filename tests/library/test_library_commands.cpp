// Runs the built pictavo-cli's thumb and tags commands as a user would.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

namespace {

using Run = CliRun;

} // namespace

// Creates its input pictures once in a temporary folder. Each case runs the command-line tool as a
// separate process and checks its exit code, its output and the files it leaves.
class TestLibraryCommands : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void thumb_data();
  void thumb();
  void thumbRefuses_data();
  void thumbRefuses();
  void tags();

private:
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
};

void TestLibraryCommands::initTestCase()
{
  // The inputs are a 1600x1200 solid JPEG, a 2000x500 PNG for box fitting, and a 300-byte file
  // named .jpg that holds only 'x' characters.
  QImage img(1600, 1200, QImage::Format_RGB32);
  img.fill(qRgb(30, 120, 200));
  QVERIFY(img.save(path(QStringLiteral("in.jpg")), "jpeg"));
  QVERIFY(img.scaled(2000, 500).save(path(QStringLiteral("wide.png"))));
  QFile broken(path(QStringLiteral("broken.jpg")));
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.write(QByteArray(300, 'x'));
}

void TestLibraryCommands::thumb_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("printed");
  // The tool prints the size of the thumbnail it made. Height 150 on 1600x1200 keeps 4:3, so the
  // width is 200. A 177x74 box on 2000x500 is bounded by width, giving 177x44. Height 5000 would
  // enlarge, so the source size is kept.
  QTest::newRow("height") << QStringList{"--fit", "height", "--height", "150", "in.jpg", "out.png"} << "200x150";
  QTest::newRow("width, jpeg out") << QStringList{"--fit=width", "--width=200", "in.jpg", "out.jpg"} << "200x150";
  QTest::newRow("box") << QStringList{"--fit", "box", "--width", "177", "--height", "74", "wide.png", "box.png"}
                       << "177x44";
  QTest::newRow("never enlarged") << QStringList{"--fit", "height", "--height", "5000", "in.jpg", "same.png"}
                                  << "1600x1200";
}

void TestLibraryCommands::thumb()
{
  QFETCH(QStringList, args);
  QFETCH(QString, printed);
  // The last two arguments are taken off as the output and input names and put back as full paths
  // in the temporary folder.
  const QString out = path(args.takeLast());
  const QString in = path(args.takeLast());
  const Run run = cli(QStringList{"thumb"} + args + QStringList{in, out});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, printed);
  const QStringList wh = printed.split(u'x');
  // The written image must have the printed size.
  QCOMPARE(QImage(out).size(), QSize(wh[0].toInt(), wh[1].toInt()));
}

void TestLibraryCommands::thumbRefuses_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("error");
  QTest::newRow("no fit") << QStringList{"--height", "150", "in.jpg", "x.png"} << "--fit is required";
  QTest::newRow("box needs both") << QStringList{"--fit", "box", "--height", "74", "in.jpg", "x.png"} << "--width";
  QTest::newRow("bad number") << QStringList{"--fit", "height", "--height", "-3", "in.jpg", "x.png"} << "positive";
  QTest::newRow("bad output type") << QStringList{"--fit", "height", "--height", "9", "in.jpg", "x.gif"} << ".png";
  QTest::newRow("missing input") << QStringList{"--fit", "height", "--height", "9", "none.jpg", "x.png"} << "no such file";
  QTest::newRow("broken input") << QStringList{"--fit", "height", "--height", "9", "broken.jpg", "x.png"} << "cannot decode";
}

void TestLibraryCommands::thumbRefuses()
{
  QFETCH(QStringList, args);
  QFETCH(QString, error);
  // Any argument with a dot is taken as a file name and made a full path. Options and numbers such
  // as "150" or "-3" stay as they are.
  for (QString &a : args) {
    if (a.contains(u'.'))
      a = path(a);
  }
  const Run run = cli(QStringList{"thumb"} + args);
  // Every refusal exits with 2 and its error text must contain the case's fragment. No "x.png" may
  // be left behind.
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.err.contains(error), qPrintable(run.err));
  QVERIFY(!QFile::exists(path(QStringLiteral("x.png"))));
}

void TestLibraryCommands::tags()
{
  // The tags are the text after "[tags]" and before the "_L" ending, so "tags get" prints "blue
  // sky".
  const QString file = path(QStringLiteral("123_abc Sea [tags] blue sky_L.jpg"));
  QVERIFY(QFile::copy(path(QStringLiteral("in.jpg")), file));
  Run run = cli({"tags", "get", file});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.out, QStringLiteral("blue sky"));

  run = cli({"tags", "set", file, "red", "sea"});
  QCOMPARE(run.exitCode, 0);
  // After set, the name keeps the part before the tags, moves "_L" in front of "[tags]", adds the
  // new tags joined by a blank, and the tool prints the new path.
  const QString renamed = path(QStringLiteral("123_abc Sea _L[tags]red sea.jpg"));
  QCOMPARE(run.out, renamed);
  QVERIFY(QFile::exists(renamed));
  QVERIFY(!QFile::exists(file));

  // A vanished file and an existing target are reported; nothing is lost.
  run = cli({"tags", "set", file, "red"});
  QCOMPARE(run.exitCode, 1);
  QVERIFY(run.err.contains(u"does not exist"));
  // This file takes the name that setting "x" would produce. The rename must be refused, and both
  // files keep their own pictures, as their sizes show.
  QVERIFY(QFile::copy(path(QStringLiteral("wide.png")), path(QStringLiteral("123_abc Sea _L[tags]x.jpg"))));
  run = cli({"tags", "set", renamed, "x"});
  QCOMPARE(run.exitCode, 1);
  QVERIFY(run.err.contains(u"already exists"));
  QCOMPARE(QImage(renamed).size(), QSize(1600, 1200));
  QCOMPARE(QImage(path(QStringLiteral("123_abc Sea _L[tags]x.jpg"))).size(), QSize(2000, 500));

  // An unknown tags sub-command exits with 2, as a usage error does.
  QCOMPARE(cli({"tags", "frob", file}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestLibraryCommands)
#include "test_library_commands.moc"
