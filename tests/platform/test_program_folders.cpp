/*
 * Tests where the program finds its own executable, where it keeps its data, the per-user base
 * folders it takes from XDG variables, the data-path helpers, and the version and link-date
 * markers built into the executable. initTestCase points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME
 * into a temporary tree and collects shown messages in shown_. DataFolderFor is checked with
 * hand-built FolderEnvironment values, so its rules can be tested without installing anything. The
 * later tests use the real environment, switched by SetProgramArguments and
 * SetFolderEnvironmentOverride, and every test that changes a variable or an override puts it back
 * before returning, because later tests read the same process state.
 */
#include "platform/data_paths.h"
#include "platform/program_folders.h"
#include "platform/special_folders.h"
#include "support/command_line.h"
#include "support/file_markers.h"
#include "support/user_messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace pictavo;

class TestProgramFolders : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void exeFolder();
  void runningFromProgramFiles_data();
  void runningFromProgramFiles();
  void dataFolderRules_data();
  void dataFolderRules();
  void noInstallUnderProgramFilesWarns();
  void realDataFolderFollowsSwitch();
  void specialFoldersFollowXdg();
  void dataPaths();
  void ownExecutableCarriesMarkers();

private:
  // Root of the temporary home tree; removed when the test object is destroyed.
  QTemporaryDir root_;
  QStringList shown_;
  // The handler in place before initTestCase; cleanupTestCase puts it back.
  MessageHandler previous_;
};

void TestProgramFolders::initTestCase()
{
  // Never the real home: every base folder points into the temporary tree.
  qputenv("HOME", root_.filePath(u"home"_qs).toLocal8Bit());
  qputenv("XDG_DATA_HOME", root_.filePath(u"home/data"_qs).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", root_.filePath(u"home/config"_qs).toLocal8Bit());
  previous_ = SetMessageHandler([this](MessageKind, const QString &t) { shown_.append(t); });
}

void TestProgramFolders::cleanupTestCase() { SetMessageHandler(previous_); }

void TestProgramFolders::exeFolder()
{
  const QString folder = ExeFolder();
  QVERIFY(folder.endsWith(u'/'));
  // ExeFolder resolves symbolic links and ends in a slash, so a file name can be appended
  // directly, as ExeFilePath does.
  QCOMPARE(folder, QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath() + u'/');
  QCOMPARE(ExeFolder(), folder); // cached, stable
  QCOMPARE(ExeFilePath(), folder + ExeName());
  // The name is the test binary's own, without any folder.
  QCOMPARE(ExeName(), u"test_program_folders"_qs);
}

void TestProgramFolders::runningFromProgramFiles_data()
{
  QTest::addColumn<QString>("programFolder");
  QTest::addColumn<bool>("under");
  // The program folder is under the program-files folder when its path starts with it, compared
  // without regard to case, and the match must end at a folder boundary: /optional/x is not under
  // /opt.
  QTest::newRow("under") << "/opt/Orvane Software/" << true;
  QTest::newRow("case ignored") << "/OPT/x/" << true;
  QTest::newRow("look-alike") << "/optional/x/" << false;
  QTest::newRow("elsewhere") << "/home/u/tools/x/" << false;
}

void TestProgramFolders::runningFromProgramFiles()
{
  QFETCH(QString, programFolder);
  QFETCH(bool, under);
  QCOMPARE(RunningFromProgramFiles(programFolder, u"/opt"_qs), under);
}

void TestProgramFolders::dataFolderRules_data()
{
  // Relative, so each row builds its paths inside its own temporary base.
  QTest::addColumn<QString>("program");     // relative to the temporary root
  QTest::addColumn<bool>("roamingMarker");
  QTest::addColumn<bool>("noInstall");
  QTest::addColumn<QString>("expected");    // relative to the temporary root
  // Under the program-files folder, data goes to local app data, or to roaming app data when a
  // .roaming marker sits beside the executable, in a folder named after the program folder's last
  // component.
  QTest::newRow("program files: local data") << "opt/Orvane Software/" << false << false << "local/Orvane Software/";
  QTest::newRow("program files: roaming marker") << "opt/Orvane Software/" << true << false << "roaming/Orvane Software/";
  // Outside the program-files folder the program keeps its data beside itself, and the marker is
  // not looked at.
  QTest::newRow("elsewhere: the program folder") << "tools/X/" << false << false << "tools/X/";
  QTest::newRow("elsewhere, roaming marker ignored") << "tools/X/" << true << false << "tools/X/";
  // noinstall keeps data in the program folder even under the program-files folder.
  QTest::newRow("noinstall: the program folder") << "opt/Orvane Software/" << false << true << "opt/Orvane Software/";
}

void TestProgramFolders::dataFolderRules()
{
  QFETCH(QString, program);
  QFETCH(bool, roamingMarker);
  QFETCH(bool, noInstall);
  QFETCH(QString, expected);
  QTemporaryDir base;
  FolderEnvironment env;
  env.programFolder = base.filePath(program);
  env.exeFilePath = env.programFolder + QStringLiteral("pictavo");
  env.programFilesFolder = base.filePath(u"opt"_qs);
  env.localAppData = base.filePath(u"local"_qs);
  env.roamingAppData = base.filePath(u"roaming"_qs);
  env.noInstall = noInstall;
  // Only the program folder is created here; the data folder and its parents must be made by
  // DataFolderFor.
  QDir().mkpath(env.programFolder);
  if (roamingMarker) {
    // The marker is the executable path with .roaming appended; an empty file is enough for the
    // rows that expect roaming.
    QFile marker(env.exeFilePath + QStringLiteral(".roaming"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
  }
  shown_.clear();
  const QString folder = DataFolderFor(env);
  QCOMPARE(folder, base.filePath(expected));
  QVERIFY(QFileInfo(folder).isDir()); // created with its parents
  // A message is expected exactly when noInstall is set.
  QCOMPARE(shown_.isEmpty(), !noInstall);
}

void TestProgramFolders::noInstallUnderProgramFilesWarns()
{
  FolderEnvironment env;
  env.programFolder = u"/opt/Orvane Software/"_qs;
  env.programFilesFolder = u"/opt/"_qs;
  env.noInstall = true;
  shown_.clear();
  QCOMPARE(DataFolderFor(env), env.programFolder);
  // The warning names the program-files folder without its trailing slash and separates its two
  // lines with a carriage return.
  QCOMPARE(shown_, QStringList{u"You have specified \"noinstall\" while in \"/opt\".\rSome settings will be created in /opt"_qs});
  // Said once: start-up looks the data folder up many times.
  shown_.clear();
  QCOMPARE(DataFolderFor(env), env.programFolder);
  QVERIFY(shown_.isEmpty());

  // A last component longer than 100 characters is cut to 100.
  QTemporaryDir base;
  // Worked case: a program folder named with 120 p's gives a local data folder named with the
  // first 100 of them.
  env.programFolder = base.filePath(u"opt/"_qs) + QString(120, u'p') + u'/';
  env.exeFilePath = env.programFolder + QStringLiteral("pictavo");
  env.programFilesFolder = base.filePath(u"opt"_qs);
  env.localAppData = base.filePath(u"local"_qs);
  env.noInstall = false;
  QCOMPARE(DataFolderFor(env), base.filePath(u"local/"_qs) + QString(100, u'p') + u'/');
}

void TestProgramFolders::realDataFolderFollowsSwitch()
{
  // The test binary lives outside /opt: the data folder is its own folder, switch or not.
  SetProgramArguments({});
  // The test binary is outside /opt, so the data folder is its own folder with or without the
  // switch.
  QCOMPARE(DataFolder(), ExeFolder());
  QVERIFY(!CurrentFolderEnvironment().noInstall);
  // SetProgramArguments changes what CurrentFolderEnvironment reports straight away, without
  // restarting.
  SetProgramArguments({u"/noinstall"_qs});
  QVERIFY(CurrentFolderEnvironment().noInstall);
  QCOMPARE(DataFolder(), ExeFolder());
  // Arguments are cleared again so later tests see no switch.
  SetProgramArguments({});
  // The app-data folders come from the XDG variables set in initTestCase.
  QCOMPARE(CurrentFolderEnvironment().localAppData, root_.filePath(u"home/data"_qs));
  QCOMPARE(CurrentFolderEnvironment().roamingAppData, root_.filePath(u"home/config"_qs));
}

void TestProgramFolders::specialFoldersFollowXdg()
{
  QCOMPARE(LocalAppDataFolder(), root_.filePath(u"home/data"_qs));
  QCOMPARE(RoamingAppDataFolder(), root_.filePath(u"home/config"_qs));
  // The start menu is the applications folder under XDG data home, and the program-files folder is
  // always /opt.
  QCOMPARE(StartMenuFolder(), root_.filePath(u"home/data/applications"_qs));
  QCOMPARE(ProgramFilesFolder(), u"/opt"_qs);
  QVERIFY(DesktopFolder().startsWith(root_.filePath(u"home"_qs)));
  QVERIFY(PicturesFolder().startsWith(root_.filePath(u"home"_qs)));
  // Folders with no counterpart on this platform are empty strings.
  QCOMPARE(QuickLaunchFolder(), QString());
  QCOMPARE(WindowsFolder(), QString());
  // With XDG_DATA_HOME unset, or set to a relative path, local app data falls back to .local/share
  // under HOME.
  qunsetenv("XDG_DATA_HOME");
  QCOMPARE(LocalAppDataFolder(), root_.filePath(u"home/.local/share"_qs));
  qputenv("XDG_DATA_HOME", "relative/is/ignored");
  QCOMPARE(LocalAppDataFolder(), root_.filePath(u"home/.local/share"_qs));
  // Restored because dataPaths reads the data folder through the same variable.
  qputenv("XDG_DATA_HOME", root_.filePath(u"home/data"_qs).toLocal8Bit());
}

void TestProgramFolders::dataPaths()
{
  // Bare names are joined to DataFolder; absolute paths come back unchanged.
  QCOMPARE(DataPath(u"pd_images.db"_qs), DataFolder() + u"pd_images.db"_qs);
  QCOMPARE(DataPath(u"/x/y.txt"_qs), u"/x/y.txt"_qs);
  // The log file is named after the executable, with .log, in the data folder.
  QCOMPARE(ProgramLogFileName(), DataFolder() + u"test_program_folders.log"_qs);

  // With the environment overridden, bare names land in the given data folder.
  FolderEnvironment env = CurrentFolderEnvironment();
  // Only the program folder changes; the binary is outside /opt, so the data folder follows it.
  env.programFolder = root_.filePath(u"portable/"_qs);
  SetFolderEnvironmentOverride(env);
  QCOMPARE(DataFolder(), root_.filePath(u"portable/"_qs));
  // The bare log name lands in the overridden data folder; a size above 3 shows that more than the
  // byte-order mark was written.
  QVERIFY(AppendStampedLine(kFlickrLogFile, u"URL failed (M): x, error=y"_qs));
  QVERIFY(QFileInfo(root_.filePath(u"portable/flickr.log"_qs)).size() > 3);
  // Clearing the override brings back the folders of the real environment.
  SetFolderEnvironmentOverride(std::nullopt);
  QCOMPARE(DataFolder(), ExeFolder());

  // The data/sub folders do not exist yet, so AppendStampedLine has to create them.
  const QString history = root_.filePath(u"data/sub/queue2.log"_qs);
  QVERIFY(AppendStampedLine(history, u"http://example.invalid/page"_qs));
  QFile f(history);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // A new file starts with the UTF-8 byte-order mark, and each line ends with CR LF.
  QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
  QVERIFY(bytes.endsWith(": http://example.invalid/page\r\n"));
  // Worked size: 3 mark bytes, 19 bytes of stamp, 2 for ": ", 27 for the address and 2 for CR LF
  // make 53, so exactly one line was written.
  QCOMPARE(bytes.size(), 3 + 19 + 2 + 27 + 2);
}

void TestProgramFolders::ownExecutableCarriesMarkers()
{
  const QString version = FileVersionText(ExeFilePath());
  // The version must read major.minor.patch build:number; on failure the text actually read is
  // shown.
  QVERIFY2(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+ build:\\d+$"_qs).match(version).hasMatch(), qPrintable(version));
  // Rejects the debug text, so the build must have set real version markers.
  QVERIFY(version != u"debug build:0");
  const QDateTime built = ExeLinkDate(ExeFilePath());
  QVERIFY(built.isValid());
  // The link date may be up to a minute ahead of now to allow for clock differences, and no older
  // than five years.
  QVERIFY(built <= QDateTime::currentDateTimeUtc().addSecs(60));
  QVERIFY(built > QDateTime::currentDateTimeUtc().addYears(-5));
}

QTEST_GUILESS_MAIN(TestProgramFolders)
#include "test_program_folders.moc"
