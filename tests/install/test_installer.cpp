// The installation's rules without a window: when a start is an installation, how a menu entry
// quotes the program's path, which folders are refused, and which files are the program's own.

#include "install/desktop_entries.h"
#include "install/install_decision.h"
#include "install/installer.h"
#include "install/installer_parameters.h"
#include "install/program_bundle.h"
#include "platform/shortcuts.h"
#include "support/text_files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pictavo;

class TestInstaller : public QObject {
  Q_OBJECT

private slots:
  void decision_data();
  void decision();
  void execQuoting_data();
  void execQuoting();
  void forbiddenFolders_data();
  void forbiddenFolders();
  void bundleFilesAreTheProgramsOwn();
  void elevatedWizardCommand();
};

// Folders are relative to a temporary root. Installation is expected from the download folder and
// from one folder inside it, but not from two folders down. It is also expected from
// "home/incoming/x" and from a folder ending in "_setup". A start from the desktop installs and
// also warns. The build tree never installs. noinstall wins over forceinstall, and forceinstall
// alone makes the installed copy install.
void TestInstaller::decision_data()
{
  QTest::addColumn<QString>("folder"); // under the temporary root
  QTest::addColumn<QStringList>("switches");
  QTest::addColumn<bool>("install");
  QTest::addColumn<bool>("warnDesktop");
  const QStringList none;
  QTest::newRow("download folder") << u"home/Downloads"_qs << none << true << false;
  QTest::newRow("folder in the download folder") << u"home/Downloads/pictavo-0.1"_qs << none << true << false;
  QTest::newRow("two folders down") << u"home/Downloads/a/b"_qs << none << false << false;
  QTest::newRow("installed copy") << u"opt/Orvane Software"_qs << none << false << false;
  QTest::newRow("incoming") << u"home/incoming/x"_qs << none << true << false;
  QTest::newRow("incoming among scripts") << u"home/scripts/incoming"_qs << none << false << false;
  QTest::newRow("pstools") << u"home/Downloads/pstools"_qs << none << false << false;
  QTest::newRow("_setup") << u"home/tools/pictavo_setup"_qs << none << true << false;
  QTest::newRow("desktop") << u"home/Desktop"_qs << none << true << true;
  QTest::newRow("build tree") << u"build/src/app"_qs << none << false << false;
  QTest::newRow("build tree in downloads")
      << u"home/Downloads"_qs << QStringList{u"build-is-downloads"_qs} << false << false;
  QTest::newRow("noinstall") << u"home/Downloads"_qs << QStringList{u"noinstall"_qs, u"forceinstall"_qs}
                             << false << false;
  QTest::newRow("forceinstall") << u"opt/Orvane Software"_qs << QStringList{u"forceinstall"_qs} << true
                                << false;
}

void TestInstaller::decision()
{
  QFETCH(QString, folder);
  QFETCH(QStringList, switches);
  // These three folders are made first and each case's own folder right after, so every path the
  // decision reads exists.
  QTemporaryDir root;
  for (const char *sub : {"home/Downloads", "home/Desktop", "build/src/app"})
    QDir().mkpath(root.filePath(QString::fromLatin1(sub)));
  QDir().mkpath(root.filePath(folder));
  InstallDecisionInput in;
  // The program folder is passed with a trailing slash, and the executable path is built from it.
  in.programFolder = root.filePath(folder) + u'/';
  in.exeFilePath = in.programFolder + u"pictavo"_qs;
  in.desktopFolder = root.filePath(u"home/Desktop"_qs);
  in.downloadFolder = root.filePath(u"home/Downloads"_qs);
  // The "build-is-downloads" switch makes the build folder the download folder itself, so a start
  // there is expected to count as a build tree and not install.
  in.buildFolder =
      switches.contains(u"build-is-downloads"_qs) ? in.downloadFolder : root.filePath(u"build"_qs);
  in.noInstall = switches.contains(u"noinstall"_qs);
  in.forceInstall = switches.contains(u"forceinstall"_qs);
  const InstallDecision d = DecideInstallation(in);
  QTEST(d.install, "install");
  QTEST(d.warnDesktop, "warnDesktop");
}

// The expected forms: a path with a blank is wrapped in double quotes, and "%" is doubled. Inside
// quotes, "$" and the quote character are escaped with backslashes, and those backslashes are
// themselves escaped, as the expected value shows.
void TestInstaller::execQuoting_data()
{
  QTest::addColumn<QString>("arg");
  QTest::addColumn<QString>("quoted");
  QTest::newRow("plain") << u"/opt/pictavo"_qs << u"/opt/pictavo"_qs;
  QTest::newRow("blank") << u"/opt/Orvane Software/pictavo"_qs << u"\"/opt/Orvane Software/pictavo\""_qs;
  QTest::newRow("percent") << u"/a/100%"_qs << u"/a/100%%"_qs;
  QTest::newRow("dollar and quote") << u"/a/$x \"y\""_qs << u"\"/a/\\\\$x \\\\\"y\\\\\"\""_qs;
}

void TestInstaller::execQuoting()
{
  QFETCH(QString, arg);
  QTEST(QuoteExecArgument(arg), "quoted");
  // Read back as the desktop reads it: the same argument.
  QTemporaryDir dir;
  const QString path = dir.filePath(u"x.desktop"_qs);
  DesktopEntrySpec entry;
  entry.name = u"X"_qs;
  entry.exec = {arg, u"uninstall"_qs};
  // The entry's command is the argument followed by "uninstall".
  WriteDesktopEntry(path, entry, false, InstallUser{});
  // The read-back is compared only for arguments without "$" or "%".
  if (!arg.contains(u'$') && !arg.contains(u'%'))
    QCOMPARE(ReadDesktopEntry(path).exec, (QStringList{arg, u"uninstall"_qs}));
}

void TestInstaller::forbiddenFolders_data()
{
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("forbidden");
  QTest::newRow("root") << u"/"_qs << true;
  QTest::newRow("empty") << u""_qs << true;
  QTest::newRow("mount point") << u"/media/usb/"_qs << true;
  QTest::newRow("in a mount point") << u"/media/usb/apps"_qs << false;
  QTest::newRow("Desktop") << u"/home/u/Desktop/"_qs << true;
  QTest::newRow("DESKTOP") << u"/home/u/DESKTOP"_qs << true;
  QTest::newRow("in the desktop") << u"/home/u/Desktop/apps"_qs << false;
  QTest::newRow("opt") << u"/opt/Orvane Software/"_qs << false;
}

void TestInstaller::forbiddenFolders()
{
  QFETCH(QString, folder);
  // The list holds the mount points: the root, "/media/usb" and "/proc". An empty path is refused,
  // and so is a mount point itself, with or without a trailing slash. A folder named Desktop in
  // any letter case is refused too. Folders inside any of these are allowed.
  QTEST(IsForbiddenInstallFolder(folder, {u"/"_qs, u"/media/usb"_qs, u"/proc"_qs}), "forbidden");
}

void TestInstaller::bundleFilesAreTheProgramsOwn()
{
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  // The manifest names two files inside the folder, one path leaving it through "..", and one
  // absolute path. BundleFiles keeps only the two inside and adds the manifest itself.
  WriteTextFile(folder + u"pictavo.manifest"_qs, u"pictavo\nreadme.txt\n../escape.ini\n/etc/passwd\n"_qs);
  QCOMPARE(BundleFiles(folder), (QStringList{u"pictavo"_qs, u"readme.txt"_qs, u"pictavo.manifest"_qs}));
  // This package list path is never created, so for these two checks only the manifest decides.
  const QString noPackage = dir.filePath(u"none.list"_qs);
  QVERIFY(IsBundleFile(folder, u"readme.txt"_qs, noPackage));
  QVERIFY(!IsBundleFile(folder, u"pictavo.ini"_qs, noPackage));
  // A file the package shipped, named in the package's list.
  WriteTextFile(dir.filePath(u"pictavo.list"_qs), u"/.\n"_qs + folder + u"shipped.db\n"_qs);
  QVERIFY(IsBundleFile(folder, u"shipped.db"_qs, dir.filePath(u"pictavo.list"_qs)));
  // Without a manifest: the executable alone.
  QTemporaryDir bare;
  WriteTextFile(bare.filePath(u"pictavo"_qs), u"x"_qs);
  // With no manifest, the bundle is only the executable "pictavo".
  QCOMPARE(BundleFiles(bare.path()), QStringList{u"pictavo"_qs});
}

void TestInstaller::elevatedWizardCommand()
{
  // DISPLAY is set and WAYLAND_DISPLAY removed, so the test knows which display variables the
  // command can carry.
  qputenv("DISPLAY", ":7");
  qunsetenv("WAYLAND_DISPLAY");
  const QStringList cmd = ElevatedWizardCommand(u"/home/u/Down loads/pictavo"_qs, true);
  QVERIFY(cmd.contains(u"DISPLAY=:7"_qs));
  QVERIFY(!cmd.join(u' ').contains(u"WAYLAND_DISPLAY"_qs));
  // With the flag true, the command ends with the executable path, still one argument despite its
  // blank, then "uninstall". With the flag false it ends with "forceinstall".
  QCOMPARE(cmd.mid(cmd.size() - 2), (QStringList{u"/home/u/Down loads/pictavo"_qs, u"uninstall"_qs}));
  QCOMPARE(ElevatedWizardCommand(u"/x/pictavo"_qs, false).last(), u"forceinstall"_qs);
  // What RunElevated splits again comes out as it went in, blanks and quotes included.
  const QStringList odd{u"/a b/pictavo"_qs, u"say \"hi\""_qs, u"uninstall"_qs};
  // splitCommand applied to JoinCommandLine's result must give back the same list.
  QCOMPARE(QProcess::splitCommand(JoinCommandLine(odd)), odd);
}

QTEST_GUILESS_MAIN(TestInstaller)
#include "test_installer.moc"
