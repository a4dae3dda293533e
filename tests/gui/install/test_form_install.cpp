// The installation wizard, driven with clicks and keys: installing the bundle with its record,
// shortcuts and icons, the folders it refuses, the question for a missing folder, the error page and
// "Try again", "Launch program", and an accessible name on every control.

#include "install/desktop_entries.h"
#include "install/form_install.h"
#include "install/installer.h"
#include "install_test_env.h"
#include "platform/shortcuts.h"
#include "support/text_files.h"
#include "wizard_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace pictavo;

namespace {

// desktop-file-validate's verdict: empty when the entry is valid, else what it said.
QString validateEntry(const QString &path)
{
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("desktop-file-validate"), {path});
  if (!p.waitForFinished(30000))
    return QStringLiteral("desktop-file-validate did not run (install desktop-file-utils)");
  const QString out = QString::fromUtf8(p.readAll());
  // Hints count too: the entries are written to pass without any remark.
  return p.exitCode() == 0 && out.trimmed().isEmpty() ? QString() : out + u" in "_qs + path;
}

bool sameBytes(const QString &a, const QString &b)
{
  QFile fa(a), fb(b);
  return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

} // namespace

class TestFormInstall : public QObject {
  Q_OBJECT

private slots:
  void installCopiesBundleRecordShortcutsAndIcons();
  void refusesRootsMountPointsAndDesktopFolders_data();
  void refusesRootsMountPointsAndDesktopFolders();
  void asksBeforeCreatingAMissingFolder_data();
  void asksBeforeCreatingAMissingFolder();
  void errorPageAndTryAgain();
  void launchProgramStartsTheInstalledCopy();
  void everyControlHasAnAccessibleName();
  void elevatedInstallGivesEntriesToTheInvokingUser();

private:
  std::unique_ptr<TFormInstall> open(const InstallTestEnv &env,
                                     TFormInstall::Mode mode = TFormInstall::Mode::Install)
  {
    auto w = std::make_unique<TFormInstall>(env.parameters(), mode);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
      qWarning("wizard not exposed");
    return w;
  }
};

void TestFormInstall::installCopiesBundleRecordShortcutsAndIcons()
{
  InstallTestEnv env;
  WizardDriver driver;
  auto w = open(env);
  const QString folder = env.opt() + u"Orvane Software/"_qs;
  QCOMPARE(WizardDriver::pathBox(*w)->text(), folder);
  QCOMPARE(w->windowTitle(), u"Installation Wizard"_qs);
  QCOMPARE(w->findChild<QLabel *>(u"lHeader"_qs)->text(), u"Installing Orvane Pictavo"_qs);
  QVERIFY(!w->findChild<QCheckBox *>(u"cbQuickLaunch"_qs)->isVisible());

  // Under the /opt stand-in the settings go to the user's folders: roaming while the box is checked.
  QVERIFY(WizardDriver::click(*w, "lAdvanced"));
  auto *roaming = w->findChild<QCheckBox *>(u"cbRoaming"_qs);
  QVERIFY(roaming->isVisible());
  QVERIFY(!roaming->isChecked()); // no marker beside an installed copy yet
  QTest::mouseClick(roaming, Qt::LeftButton, {}, QPoint(5, roaming->height() / 2));
  QVERIFY(roaming->isChecked());
  QCOMPARE(w->settingsLocationChoice(), kSettingsRoaming);

  // Enter in the path box installs; the folder does not exist yet, so the wizard asks first.
  driver.answers = {QMessageBox::Yes};
  QTest::keyClick(WizardDriver::pathBox(*w), Qt::Key_Return);
  QCOMPARE(driver.asked,
           QStringList{u"Destination location does not exist.\r\nCreate directory "_qs + folder + u'?'});
  QCOMPARE(w->currentPageName(), u"completed"_qs);
  QVERIFY(
      w->findChild<QLabel *>(u"lCompleted"_qs)
          ->text()
          .contains(
              u"Installation completed.\n\nAn icon has been created on your desktop, which you can use to run the Application."_qs));
  QVERIFY(WizardDriver::button(*w, "bLaunch")->isVisible());
  QVERIFY(WizardDriver::button(*w, "bLaunch")->hasFocus());
  QVERIFY(!WizardDriver::button(*w, "bInstall")->isVisible());

  for (const QString &name : InstallTestEnv::bundleFiles())
    QVERIFY2(sameBytes(env.bundle() + name, folder + name), qPrintable(name));
  QVERIFY(QFileInfo(folder + u"pictavo"_qs).isExecutable());
  // The program's own text file format: UTF-8 with a byte-order mark, CR LF.
  QCOMPARE(ReadBytesFile(env.dataHome() + u"/Orvane Software/pictavo.install.ini"_qs),
           "\xEF\xBB\xBF[installation_path]\r\n" + folder.toUtf8() + "\r\n");
  QVERIFY(QFile::exists(folder + u"pictavo.roaming"_qs));

  const QString desktopEntry = env.desktop() + u"/Orvane Pictavo.desktop"_qs;
  const QString menuEntry = env.dataHome() + u"/applications/"_qs + kMenuEntryFile;
  const QString uninstallEntry = env.dataHome() + u"/applications/"_qs + kUninstallEntryFile;
  for (const QString &entry : {desktopEntry, menuEntry, uninstallEntry}) {
    QVERIFY2(QFile::exists(entry), qPrintable(entry));
    const QString verdict = validateEntry(entry);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
  }
  QVERIFY(QFileInfo(desktopEntry).isExecutable());
  const DesktopEntry program = ReadDesktopEntry(menuEntry);
  QCOMPARE(program.exec, QStringList{folder + u"pictavo"_qs});
  const DesktopEntry uninstall = ReadDesktopEntry(uninstallEntry);
  QCOMPARE(uninstall.exec, (QStringList{folder + u"pictavo"_qs, u"uninstall"_qs}));
  const QString uninstallText = ReadTextFile(uninstallEntry);
  QVERIFY(uninstallText.contains(u"Name=Uninstall Orvane Pictavo\n"_qs));
  QVERIFY(uninstallText.contains(u"Icon=user-trash\n"_qs));
  QVERIFY(ReadTextFile(menuEntry).contains(u"Icon=orvane-pictavo\n"_qs));
  for (const IconPlacement &icon : ProgramIconPlacements())
    QVERIFY2(
        sameBytes(env.bundle() + icon.bundleFile, env.dataHome() + u"/icons/hicolor/"_qs + icon.themeFile),
        qPrintable(icon.themeFile));
  w.reset();

  // Again, into the same folder, with the roaming box cleared: the marker goes. The box starts
  // checked now, from the marker.
  auto again = open(env);
  QVERIFY(WizardDriver::click(*again, "lAdvanced"));
  auto *roaming2 = again->findChild<QCheckBox *>(u"cbRoaming"_qs);
  QVERIFY(roaming2->isChecked());
  QTest::mouseClick(roaming2, Qt::LeftButton, {}, QPoint(5, roaming2->height() / 2));
  QCOMPARE(again->settingsLocationChoice(), kSettingsLocal);
  QVERIFY(WizardDriver::click(*again, "bInstall"));
  QCOMPARE(again->currentPageName(), u"completed"_qs);
  QVERIFY(!QFile::exists(folder + u"pictavo.roaming"_qs));
}

void TestFormInstall::refusesRootsMountPointsAndDesktopFolders_data()
{
  QTest::addColumn<QString>("path");
  QTest::newRow("root") << u"/"_qs;
  QTest::newRow("mount point /proc") << u"/proc/"_qs;
  QTest::newRow("Desktop") << u"%1/somewhere/Desktop"_qs;
  QTest::newRow("desktop with slash") << u"%1/desktop/"_qs;
}

void TestFormInstall::refusesRootsMountPointsAndDesktopFolders()
{
  QFETCH(QString, path);
  InstallTestEnv env;
  if (path.contains(u"%1"_qs))
    path = path.arg(env.path());
  WizardDriver driver;
  auto w = open(env);
  WizardDriver::typePath(*w, path);
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(driver.asked, QStringList{kCannotInstallHere});
  QCOMPARE(w->currentPageName(), u"welcome"_qs);
  QVERIFY(!QFile::exists(env.dataHome() + u"/Orvane Software/pictavo.install.ini"_qs));
  QVERIFY(!QFile::exists(env.desktop() + u"/Orvane Pictavo.desktop"_qs));
}

void TestFormInstall::asksBeforeCreatingAMissingFolder_data()
{
  QTest::addColumn<QMessageBox::StandardButton>("answer");
  QTest::newRow("Yes") << QMessageBox::Yes;
  QTest::newRow("No") << QMessageBox::No;
  QTest::newRow("Cancel") << QMessageBox::Cancel;
  QTest::newRow("closed") << QMessageBox::NoButton;
}

void TestFormInstall::asksBeforeCreatingAMissingFolder()
{
  QFETCH(QMessageBox::StandardButton, answer);
  InstallTestEnv env;
  WizardDriver driver;
  auto w = open(env);
  const QString folder = env.path(u"apps/Pictavo Here/"_qs);
  WizardDriver::typePath(*w, folder);
  // Outside the /opt stand-in: settings beside the program, no roaming box.
  QCOMPARE(w->settingsLocationChoice(), kSettingsExeFolder);
  QVERIFY(!w->findChild<QCheckBox *>(u"cbRoaming"_qs)->isVisibleTo(w.get()));
  driver.answers = {answer};
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(driver.asked,
           QStringList{u"Destination location does not exist.\r\nCreate directory "_qs + folder + u'?'});
  const bool yes = answer == QMessageBox::Yes;
  QCOMPARE(w->currentPageName(), yes ? u"completed"_qs : u"welcome"_qs);
  QCOMPARE(QFile::exists(folder + u"pictavo"_qs), yes);
  QCOMPARE(QFileInfo::exists(folder), yes);
  QVERIFY(!QFile::exists(folder + u"pictavo.roaming"_qs));
}

void TestFormInstall::errorPageAndTryAgain()
{
  InstallTestEnv env;
  WizardDriver driver;
  auto w = open(env);
  // A folder below a file cannot be made.
  QFile blocker(env.path(u"plain-file"_qs));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  driver.answers = {QMessageBox::Yes};
  WizardDriver::typePath(*w, env.path(u"plain-file/pictavo"_qs));
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(w->currentPageName(), u"error"_qs);
  QCOMPARE(w->findChild<QLabel *>(u"lErrorMessage"_qs)->text(), kCouldNotCreateDestination);
  QVERIFY(!WizardDriver::button(*w, "bInstall")->isVisible());
  QVERIFY(WizardDriver::button(*w, "bTryAgain")->hasFocus());

  // "Try again" (with the key that presses the focused button) returns to the welcome page.
  QTest::keyClick(WizardDriver::button(*w, "bTryAgain"), Qt::Key_Space);
  QCOMPARE(w->currentPageName(), u"welcome"_qs);
  QVERIFY(WizardDriver::button(*w, "bInstall")->isVisible());

  // A bundle file gone missing is an error page with its name, and the record is written all the same.
  QVERIFY(QFile::remove(env.bundle() + u"pictavo-cli"_qs));
  WizardDriver::typePath(*w, env.opt() + u"Orvane Software/"_qs);
  driver.answers = {QMessageBox::Yes};
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(w->currentPageName(), u"error"_qs);
  QVERIFY(w->findChild<QLabel *>(u"lErrorMessage"_qs)->text().contains(u"pictavo-cli"_qs));
  QVERIFY(QFile::exists(env.dataHome() + u"/Orvane Software/pictavo.install.ini"_qs));

  // Put back, tried again: installed.
  QFile cli(env.bundle() + u"pictavo-cli"_qs);
  QVERIFY(cli.open(QIODevice::WriteOnly));
  cli.close();
  QVERIFY(WizardDriver::click(*w, "bTryAgain"));
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(w->currentPageName(), u"completed"_qs);
}

void TestFormInstall::launchProgramStartsTheInstalledCopy()
{
  InstallTestEnv env;
  WizardDriver driver;
  auto w = open(env);
  driver.answers = {QMessageBox::Yes};
  QVERIFY(WizardDriver::click(*w, "bInstall"));
  QCOMPARE(w->currentPageName(), u"completed"_qs);
  QSignalSpy accepted(w.get(), &QDialog::accepted);
  QVERIFY(WizardDriver::click(*w, "bLaunch"));
  QCOMPARE(accepted.count(), 1);
  QVERIFY(!w->isVisible());
  // The installed script notes the folder it runs in: the install folder, not the bundle's.
  const QString marker = env.path(u"launched.txt"_qs);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFileInfo(marker).size() > 0, 20000);
  QCOMPARE(ReadTextFile(marker).trimmed(), env.opt() + u"Orvane Software"_qs);
}

void TestFormInstall::everyControlHasAnAccessibleName()
{
  InstallTestEnv env;
  for (auto mode : {TFormInstall::Mode::Install, TFormInstall::Mode::Uninstall}) {
    auto w = open(env, mode);
    const auto controls = w->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *c : controls) {
      const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) ||
                           qobject_cast<QComboBox *>(c) || qobject_cast<QListView *>(c);
      if (!control)
        continue;
      ++checked;
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
      QVERIFY(a);
      QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(c->objectName()));
    }
    QVERIFY(checked >= 15);
    QCOMPARE(WizardDriver::pathBox(*w)->accessibleName(), u"Installation path"_qs);
  }
}

// Started again through pkexec, the wizard runs as root for the user who asked: the program goes to
// the install folder as root's, the entries, icons and record into that user's folders as the user's.
void TestFormInstall::elevatedInstallGivesEntriesToTheInvokingUser()
{
  if (geteuid() != 0)
    QSKIP("handing files to another user needs root, as the elevated wizard runs");
  InstallTestEnv env;
  WizardDriver driver;
  InstallerParameters p = env.parameters();
  p.user.uid = 65534;
  p.user.gid = 65534;
  TFormInstall w(p, TFormInstall::Mode::Install);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  driver.answers = {QMessageBox::Yes};
  QVERIFY(WizardDriver::click(w, "bInstall"));
  QCOMPARE(w.currentPageName(), u"completed"_qs);
  for (const QString &mine :
       {env.desktop() + u"/Orvane Pictavo.desktop"_qs, env.dataHome() + u"/applications"_qs,
        env.dataHome() + u"/applications/"_qs + kMenuEntryFile, env.dataHome() + u"/icons"_qs,
        env.dataHome() + u"/icons/hicolor/48x48/apps/orvane-pictavo.png"_qs,
        env.dataHome() + u"/Orvane Software/pictavo.install.ini"_qs, env.dataHome() + u"/Orvane Software"_qs})
    QVERIFY2(QFileInfo(mine).ownerId() == 65534u, qPrintable(mine));
  QCOMPARE(QFileInfo(env.opt() + u"Orvane Software/pictavo"_qs).ownerId(), 0u);
  // Folders that were there before keep their owner.
  QCOMPARE(QFileInfo(env.dataHome()).ownerId(), 0u);
}

QTEST_MAIN(TestFormInstall)
#include "test_form_install.moc"
