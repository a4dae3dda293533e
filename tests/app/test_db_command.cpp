// pictavo-cli db rescan without --pictures: the folder comes from the window's settings files, and
// a folder that is not there is reported, never created, with pd_files.db left as it was.

#include "cli_process.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo::testing;

namespace {

// Creates the parent folders first, so nested paths such as the space-holding "elsewhere/my
// pictures/sub" can be written in one call. A failed open makes QVERIFY return from this helper
// and marks the test failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing pd_files.db fails the byte
// comparison with oldList.
QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file as the window writes it: every value line begins with ">".
QByteArray settingsFile(const QString &picturesFolder)
{
  // The folder is followed by three dots in the value, and the checks below still expect the plain
  // folder, both in the output and in the rebuilt file list.
  return "\xEF\xBB\xBF[edOutputPathInner.Text]\r\n\r\n[edOutputPath.Text]\r\n>" + picturesFolder.toUtf8() +
         "\r\n[rg_ImageSizeToSave.ItemIndex]\r\n2\r\n";
}

} // namespace

// Runs "db rescan" with no --pictures and checks which folder the command reads from the settings
// files.
class TestDbCommand : public QObject {
  Q_OBJECT
private slots:
  void rescanTakesTheConfiguredFolder_data();
  void rescanTakesTheConfiguredFolder();
};

// Only one settings file is written per row, so the second row has only pictavo.ini to find the
// folder in.
void TestDbCommand::rescanTakesTheConfiguredFolder_data()
{
  QTest::addColumn<QString>("settingsName");
  QTest::addColumn<bool>("folderExists");
  QTest::newRow("second settings file") << u"pictavo2.ini"_qs << true;
  QTest::newRow("first settings file only") << u"pictavo.ini"_qs << true;
  QTest::newRow("configured folder missing") << u"pictavo2.ini"_qs << false;
}

// Both environment variables point into the temporary folder before the run, so no default
// location outside it can be touched.
void TestDbCommand::rescanTakesTheConfiguredFolder()
{
  QFETCH(QString, settingsName);
  QFETCH(bool, folderExists);
  QTemporaryDir dir;
  const QString home = dir.filePath(u"home"_qs);
  const QString data = dir.filePath(u"data"_qs);
  const QString other = dir.filePath(u"elsewhere/my pictures"_qs);
  QVERIFY(QDir().mkpath(home));
  // The default folder would be under this home: it must never appear.
  qputenv("HOME", home.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home + u"/.config"_qs).toLocal8Bit());
  writeFile(data + u'/' + settingsName, settingsFile(other + u"..."_qs));
  // A one-line list naming /old/: the existing-folder rows must replace it, and the missing-folder
  // row must leave it byte for byte.
  const QByteArray oldList = "\xEF\xBB\xBF/old/1_a.jpg\r\n";
  writeFile(data + u"/pd_files.db"_qs, oldList);
  if (folderExists) {
    writeFile(other + u"/1_a one.jpg"_qs, "x");
    writeFile(other + u"/sub/2_b two.jpg"_qs, "x");
  }

  // No --pictures here: the folder can come only from the settings file.
  const CliResult rescan = RunCli({u"db"_qs, u"rescan"_qs, u"--data"_qs, data});
  QVERIFY(!QFileInfo::exists(home + u"/Pictures"_qs));
  if (folderExists) {
    QCOMPARE(rescan.exitCode, 0);
    QVERIFY2(rescan.out.contains(u"Library files updated from "_qs + other), qPrintable(rescan.out));
    QVERIFY2(rescan.out.contains(u"Files located: 2"_qs), qPrintable(rescan.out));
    const QString list = QString::fromUtf8(readFile(data + u"/pd_files.db"_qs));
    QVERIFY2(list.contains(other + u"/1_a one.jpg"_qs) && list.contains(other + u"/sub/2_b two.jpg"_qs),
             qPrintable(list));
    QVERIFY(!list.contains(u"/old/"_qs));
  } else {
    // A missing folder ends with 1 and names the folder on stderr, without creating it.
    QCOMPARE(rescan.exitCode, 1);
    QVERIFY2(rescan.err.contains(other), qPrintable(rescan.err));
    QVERIFY(!QFileInfo::exists(other));
    QCOMPARE(readFile(data + u"/pd_files.db"_qs), oldList);
  }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDbCommand)
#include "test_db_command.moc"
