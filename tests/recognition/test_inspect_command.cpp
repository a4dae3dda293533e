// Runs the built pictavo-cli on fixture pages, as a user does to see what a page is read as.

#include "fixture_pages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using pictavo::testing::fixturePath;

namespace {

// Outcome of one pictavo-cli run: exitCode is -1 when the process did not exit normally, json is
// the object printed on standard output and empty when none was printed, and errors holds standard
// error.
struct Run {
  int exitCode = -1;
  QJsonObject json;
  QString errors;
};

// Runs the inspect subcommand with args, writing input to standard input when given. The write
// channel is always closed, so a run reading from "-" sees the end of its input. A start or finish
// timeout stops the whole test binary with qFatal instead of failing one check.
Run inspect(const QStringList &args, const QByteArray &input = {})
{
  QProcess process;
  process.start(QStringLiteral(PICTAVO_CLI_PATH), QStringList{"inspect"} + args);
  if (!process.waitForStarted(30000))
    qFatal("pictavo-cli did not start: %s", qPrintable(process.errorString()));
  if (!input.isEmpty())
    process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000))
    qFatal("pictavo-cli did not finish");
  Run run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // Output that is not a JSON object gives an empty QJsonObject, which refusesBadInput relies on.
  run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  run.errors = QString::fromUtf8(process.readAllStandardError());
  return run;
}

} // namespace

class TestInspectCommand : public QObject {
  Q_OBJECT
private slots:
  void listingPage();
  void picturePageFromStandardInput();
  void nothingHandedOverIsNull();
  void noticesAreListed();
  void refusesBadInput_data();
  void refusesBadInput();
};

void TestInspectCommand::listingPage()
{
  // --url gives the address the page came from; the layout, thumbnail lines and paginator are read
  // from the page file.
  const Run run = inspect(
      {"--url", "http://www.photos.localhost/photos/harbourlight/page3/", fixturePath("photostream.html")});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.json["layout"].toInt(), 5);
  QCOMPARE(run.json["displayKind"].toInt(), 3);
  const QJsonArray lines = run.json["thumbLines"].toArray();
  QCOMPARE(lines.size(), 3);
  QCOMPARE(lines[1].toString(),
           QStringLiteral(
               "/photos/harbourlight/5103/|http://farm4.static.photos.localhost/404/5102_bb22cc33_m.jpg|"
               "Unlinked wreck"));
  const QJsonObject paginator = run.json["paginator"].toObject();
  QCOMPARE(paginator["currentPage"].toInt(), 3);
  QCOMPARE(paginator["maxPages"].toInt(), 12);
  // The page number in the address is replaced by [PAGE_NO] in the template.
  QCOMPARE(paginator["pageUrlTemplate"].toString(), QStringLiteral("/photos/harbourlight/page[PAGE_NO]/"));
  QCOMPARE(paginator["gotoPageItems"].toArray().size(), 12);
  QCOMPARE(paginator["gotoPageItems"].toArray()[2].toString(), QStringLiteral("> 3 <"));
  const QJsonObject picture = run.json["picture"].toObject();
  // A listing page has no image id, yet the picture record still carries the page address and one
  // entry per thumbnail.
  QCOMPARE(picture["ImageId"].toString(), QString());
  QCOMPARE(picture["PageUrl"].toString(),
           QStringLiteral("http://www.photos.localhost/photos/harbourlight/page3/"));
  QCOMPARE(picture["ImagesStr"].toArray().size(), 3);
}

void TestInspectCommand::picturePageFromStandardInput()
{
  QFile page(fixturePath("picture_v2.html"));
  QVERIFY(page.open(QIODevice::ReadOnly));
  // The file name "-" makes the CLI read the page from standard input.
  const Run run =
      inspect({"--url", "http://www.photos.localhost/photos/harbourlight/5150/", "-"}, page.readAll());
  QCOMPARE(run.exitCode, 0);
  const QJsonObject picture = run.json["picture"].toObject();
  QCOMPARE(picture["ImageIdX"].toString(), QStringLiteral("5150_9a8b7c6d"));
  // The non-ASCII title must come through intact, so standard input is read as UTF-8.
  QCOMPARE(picture["ImageName"].toString(), QString::fromUtf8("M\u00f6wen \u00fcber dem Kai"));
  QCOMPARE(picture["PageVersion"].toInt(), 2);
  QCOMPARE(run.json["layout"].toInt(), -1);
  QVERIFY(run.json["paginator"].isNull()); // no listing: the paginator is not read
  QVERIFY(run.json["thumbLines"].isNull());
}

void TestInspectCommand::nothingHandedOverIsNull()
{
  const Run run = inspect({fixturePath("pool_extra_attribute.html")});
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.json["layout"].toInt(), 3);
  QVERIFY(run.json["thumbLines"].isNull());
  // The paginator is still read here and reported as not found.
  QVERIFY(run.json["paginator"].toObject()["found"] == false);
}

void TestInspectCommand::noticesAreListed()
{
  const Run run = inspect({fixturePath("photo_paragraphs.html")});
  QCOMPARE(run.exitCode, 0);
  const QJsonArray notices = run.json["notices"].toArray();
  QCOMPARE(notices.size(), 1);
  // Parser notices are listed as their text, starting with the code and then the quoted HTML.
  QVERIFY(notices[0].toString().startsWith(u"p202: parsing failed, tag=alt=, html=<p class=\"Photo\">"));
}

void TestInspectCommand::refusesBadInput_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("message");
  QTest::newRow("missing file") << QStringList{fixturePath("no_such_page.html")} << "cannot read";
  QTest::newRow("no file") << QStringList{"--url", "http://x/"} << "no page given";
  QTest::newRow("option without value")
      << QStringList{fixturePath("pool.html"), "--site"} << "Missing value after '--site'";
  QTest::newRow("unknown option") << QStringList{"--verbose", fixturePath("pool.html")} << "Unknown option 'verbose'";
  QTest::newRow("two files") << QStringList{fixturePath("pool.html"), fixturePath("pool.html")} << "one page";
}

void TestInspectCommand::refusesBadInput()
{
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  const Run run = inspect(args);
  // Bad input gives exit code 2, a message on standard error and nothing on standard output.
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
  QVERIFY(run.json.isEmpty());
}

QTEST_GUILESS_MAIN(TestInspectCommand)
#include "test_inspect_command.moc"
