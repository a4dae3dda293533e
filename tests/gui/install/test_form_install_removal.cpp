// The wizard's removal page and its portable copy: uninstalling removes the entries, the icons and
// the bundle and keeps the data folder; "Manual Installation" twice makes one copy, with its archive,
// shown in the file manager, and gone when the wizard closes.

#include "install/desktop_entries.h"
#include "install/form_install.h"
#include "install/installer.h"
#include "install_test_env.h"
#include "platform/shell_commands.h"
#include "support/text_files.h"
#include "wizard_driver.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace pictavo;

class TestFormInstallRemoval : public QObject {
  Q_OBJECT

private slots:
  void uninstallRemovesEntriesAndBundleKeepsData_data();
  void uninstallRemovesEntriesAndBundleKeepsData();
  void manualInstallationTwiceMakesOneCopy();

private:
  std::unique_ptr<TFormInstall> open(const InstallerParameters &p, TFormInstall::Mode mode)
  {
    auto w = std::make_unique<TFormInstall>(p, mode);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
      qWarning("wizard not exposed");
    return w;
  }
};

void TestFormInstallRemoval::uninstallRemovesEntriesAndBundleKeepsData_data()
{
  QTest::addColumn<QMessageBox::StandardButton>("answer");
  QTest::newRow("Yes removes") << QMessageBox::Yes;
  QTest::newRow("No keeps") << QMessageBox::No;
  QTest::newRow("Cancel keeps") << QMessageBox::Cancel;
}

void TestFormInstallRemoval::uninstallRemovesEntriesAndBundleKeepsData()
{
  QFETCH(QMessageBox::StandardButton, answer);
  InstallTestEnv env;
  WizardDriver driver;
  const QString folder = env.opt() + u"Orvane Software/"_qs;
  {
    auto w = open(env.parameters(), TFormInstall::Mode::Install);
    driver.answers = {QMessageBox::Yes};
    QVERIFY(WizardDriver::click(*w, "bInstall"));
    QCOMPARE(w->currentPageName(), u"completed"_qs);
  }
  // The user's data, and a file of the user's own beside the program.
  const QString data = env.dataHome() + u"/Orvane Software/"_qs;
  WriteTextFile(data + u"pictavo.ini"_qs, u"[x]"_qs);
  WriteTextFile(folder + u"my notes.md"_qs, u"mine"_qs);
  const QString desktopEntry = env.desktop() + u"/Orvane Pictavo.desktop"_qs;
  const QString menuEntry = env.dataHome() + u"/applications/"_qs + kMenuEntryFile;
  const QString uninstallEntry = env.dataHome() + u"/applications/"_qs + kUninstallEntryFile;
  const QString icon = env.dataHome() + u"/icons/hicolor/256x256/apps/orvane-pictavo.png"_qs;

  // As the installed copy started with "uninstall" sees it: its own folder.
  InstallerParameters p = env.parameters();
  p.installFolder = folder;
  p.bundleFolder = folder;
  auto w = open(p, TFormInstall::Mode::Uninstall);
  QCOMPARE(w->windowTitle(), u"Uninstall/Remove"_qs);
  QCOMPARE(w->currentPageName(), u"uninstall"_qs);
  QCOMPARE(w->findChild<QLineEdit *>(u"edInstallationPath2"_qs)->text(), folder);
  QVERIFY(w->findChild<QLineEdit *>(u"edInstallationPath2"_qs)->isReadOnly());
  QVERIFY(!WizardDriver::button(*w, "bInstall")->isVisible());
  driver.asked.clear();
  driver.answers = {answer};
  QVERIFY(WizardDriver::click(*w, "bUninstall"));
  QCOMPARE(driver.asked, QStringList{u"Are you sure you want to uninstall Orvane Pictavo?"_qs});

  const bool removed = answer == QMessageBox::Yes;
  QCOMPARE(w->isVisible(), !removed);
  for (const QString &path :
       {desktopEntry, menuEntry, uninstallEntry, icon, folder + u"pictavo"_qs, folder + u"pictavo-cli"_qs,
        folder + u"icons/pictavo.svg"_qs, folder + u"pictavo.manifest"_qs})
    QVERIFY2(QFile::exists(path) == !removed, qPrintable(path));
  // Settings and data stay, and so does what is not the program's.
  QCOMPARE(ReadTextFile(data + u"pictavo.ini"_qs), u"[x]"_qs);
  QVERIFY(QFile::exists(folder + u"my notes.md"_qs));
  QCOMPARE(QFileInfo::exists(folder + u"icons"_qs), !removed);
}

void TestFormInstallRemoval::manualInstallationTwiceMakesOneCopy()
{
  InstallTestEnv env;
  WizardDriver driver;
  QStringList shown;
  ShellLauncher launcher;
  launcher.showItems = [&shown](const QStringList &paths) {
    shown << paths;
    return true;
  };
  launcher.startDetached = [](const QString &, const QStringList &, const QString &) -> qint64 { return 0; };
  const ShellLauncher previous = SetShellLauncher(launcher);

  auto w = open(env.parameters(), TFormInstall::Mode::Install);
  const QString copy = PortableCopyFolder();
  QVERIFY(copy.startsWith(env.path(u"tmp/"_qs)));
  QVERIFY(WizardDriver::click(*w, "lManualInstall"));
  QCOMPARE(w->currentPageName(), u"manual"_qs);
  QCOMPARE(w->windowTitle(), u"Portable installation"_qs);
  for (const QString &name : InstallTestEnv::bundleFiles())
    QVERIFY2(QFile::exists(copy + u"pictavo/"_qs + name), qPrintable(name));
  QCOMPARE(shown, QStringList{PortableArchivePath()});
  // A copy made anew would replace the whole folder, and this file with it.
  WriteTextFile(copy + u"still here.txt"_qs, u"x"_qs);
  // The archive holds the same folder.
  QProcess tar;
  tar.start(u"tar"_qs, {u"-tzf"_qs, PortableArchivePath()});
  QVERIFY(tar.waitForFinished(30000));
  const QStringList listed = QString::fromUtf8(tar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  for (const QString &name : InstallTestEnv::bundleFiles())
    QVERIFY2(listed.contains(u"pictavo/"_qs + name), qPrintable(name));

  // Back, and again: the same copy, not a new one, and not shown twice.
  QVERIFY(WizardDriver::click(*w, "bBack"));
  QCOMPARE(w->currentPageName(), u"welcome"_qs);
  QVERIFY(WizardDriver::click(*w, "lManualInstall"));
  QCOMPARE(w->currentPageName(), u"manual"_qs);
  QCOMPARE(w->portableCopiesMade(), 1);
  QCOMPARE(shown.size(), 1);
  QVERIFY(QFile::exists(copy + u"still here.txt"_qs));

  // Closing the wizard takes the copy away.
  QVERIFY(WizardDriver::click(*w, "bExit"));
  QVERIFY(!QFileInfo::exists(copy));
  SetShellLauncher(previous);
}

QTEST_MAIN(TestFormInstallRemoval)
#include "test_form_install_removal.moc"
