// The settings files of the main window and the settings panel: first start, the round trip through
// both files, the carry-over of an older single file, the size and subfolder boxes kept in step,
// closing the panel with good and bad folders, and the settings lock between two processes.

#include "platform/named_mutex.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "settings/app_settings.h"
#include "settings/radio_group.h"
#include "settings/settings_panel.h"
#include "settings/subfolder_boxes.h"
#include "support/orvane_project.h"
#include "support/text_search.h"
#include "support/user_messages.h"
#include "widgets/list_view_ex.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "settings_test_files.h"
#include <cstdio>
#include <unistd.h>

using namespace pictavo;

namespace {

using testing::kBom;
using testing::readAll;
using testing::writeAll;

// The main window's controls that the settings files name, as the other panels carry them.
struct MainForm {
  // Declared before the controls so it is already built when their default initialisers pass it as
  // parent; the other members depend on this declaration order.
  QWidget window;
  QLineEdit *edURL = new QLineEdit(&window);
  QCheckBox *cbDebug = new QCheckBox(&window);
  QCheckBox *cbVersion = new QCheckBox(&window);
  // Filled in the constructor, one box for each of the left, top, width and height values the
  // second file stores.
  QSpinBox *multiqueue[4];
  TListViewEx *lvFavorites = new TListViewEx(&window);
  QLineEdit *edOutputPathInner = new QLineEdit(&window);
  QLineEdit *edOutputPathInner2 = new QLineEdit(&window);
  QComboBox *cbImageSizeToSave = new QComboBox(&window);
  QComboBox *cbImageSizeToSave2 = new QComboBox(&window);
  // Built last in the constructor, after every control has its object name, because the settings
  // files address controls by those names.
  AppSettings *settings;
  SettingsPanel *panel;

  MainForm()
  {
    window.resize(1000, 700);
    edURL->setObjectName("edURL");
    cbDebug->setObjectName("cbDebug");
    // The object name is itself the key of the first file's version flag, so it must match the
    // section text exactly.
    cbVersion->setObjectName("cbVersion1_0_0_10_initialized");
    const char *names[] = {"multiqueue_left", "multiqueue_top", "multiqueue_width", "multiqueue_height"};
    for (int i = 0; i < 4; ++i) {
      multiqueue[i] = new QSpinBox(&window);
      // QSpinBox defaults to 0..99; the wide range lets window coordinates, negative ones
      // included, survive a round trip unclamped.
      multiqueue[i]->setRange(-100000, 100000);
      multiqueue[i]->setObjectName(names[i]);
    }
    lvFavorites->setObjectName("lvFavorites");
    // Check boxes and three columns give each row a checked flag and two subitems, which the Items
    // encoding writes as <checked>, <caption> and <FF>-separated fields.
    lvFavorites->setCheckBoxes(true);
    lvFavorites->SetColumns({{"Location", 230}, {"Comments", 70}, {"Date added", 50}});
    edOutputPathInner->setObjectName("edOutputPathInner");
    edOutputPathInner2->setObjectName("edOutputPathInner2");
    // Both size boxes get the same three items, so index 0, 1 and 2 mean Current, Large and
    // Original in each of them.
    for (QComboBox *box : {cbImageSizeToSave, cbImageSizeToSave2})
      box->addItems({"Current", "Large", "Original"});
    cbImageSizeToSave->setObjectName("cbImageSizeToSave");
    cbImageSizeToSave2->setObjectName("cbImageSizeToSave2");
    settings = new AppSettings(&window);
    panel = new SettingsPanel(&window, settings);
  }

  // The window's start as FormShow does it.
  void start()
  {
    // Show first, then load the second file, then apply the size; with no files at all this start
    // leaves index 2, "Original", in both boxes.
    window.show();
    settings->LoadSecondFile();
    settings->ApplyDefaultImageSize();
  }
};

} // namespace

class TestAppSettings : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void firstStartDefaults();
  void roundTripThroughBothFiles();
  void olderSingleFileCarriedOver();
  void sizeChoiceMirrored();
  void subfolderBoxesTypingAndMirror();
  void closePanelFolders_data();
  void closePanelFolders();
  void closePanelWarnsOfExternalChange();
  void siteAndServicesAddresses();
  void activationReloadsFirstFileChangedByAnother();
  void settingsLockBetweenProcesses();

private:
  QProcess *startHolder();
  // The first file's name comes from the lowered executable name, while the second file's name is
  // fixed; both sit in the data folder, which UseProgramFolder makes the temporary folder.
  QString firstFile() const { return DataFolder() + LowerAscii(ExeName()) + ".ini"; }
  QString secondFile() const { return DataFolder() + "pictavo2.ini"; }

  // One folder for the whole run, made before any form exists; the helper processes see it through
  // XDG_RUNTIME_DIR.
  QTemporaryDir runtime_;
  // Replaced in every init, which deletes the previous folder, so no test sees settings files left
  // by another.
  std::unique_ptr<QTemporaryDir> dir_;
  // Every text the program reports, in order; tests compare the exact list.
  QStringList messages_;
};

void TestAppSettings::initTestCase()
{
  // Our own lock folder: a running program's settings lock stays out of the test, and the helper
  // processes inherit it.
  qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void TestAppSettings::init()
{
  dir_ = std::make_unique<QTemporaryDir>();
  testing::UseProgramFolder(*dir_);
  messages_.clear();
  // The handler captures this, so cleanup must clear it before the object can go away.
  SetMessageHandler([this](MessageKind, const QString &text) { messages_.append(text); });
}

void TestAppSettings::cleanup()
{
  SetMessageHandler({});
  // Drops the folder override so the next test's UseProgramFolder starts from nothing.
  SetFolderEnvironmentOverride(std::nullopt);
}

void TestAppSettings::firstStartDefaults()
{
  MainForm form;
  form.start();
  QCOMPARE(form.settings->ImageSizeIndex(), 2);
  QCOMPARE(form.cbImageSizeToSave->currentText(), "Original");
  QCOMPARE(form.cbImageSizeToSave2->currentText(), "Original");
  QCOMPARE(form.settings->Subfolder(), "");
  QVERIFY(!form.cbVersion->isChecked());
  QVERIFY(!form.settings->Debug());
  QCOMPARE(form.settings->ApplicationSettings()->ProjectFn, firstFile());
  QCOMPARE(form.settings->OrvaneProject2()->ProjectFn, secondFile());
  QVERIFY(messages_.isEmpty());
}

// The form lives only inside the block, so the files are read after the form and its settings
// objects are gone and only what close and SaveOnClose wrote is left.
void TestAppSettings::roundTripThroughBothFiles()
{
  {
    MainForm form;
    form.start();
    form.panel->edOutputPath->setText("/pics");
    form.edOutputPathInner->setText("cats");
    form.settings->SetImageSizeIndex(1);
    form.edURL->setText("http://www.photos.localhost/photos/a/1/");
    form.cbDebug->setChecked(true);
    for (int i = 0; i < 4; ++i)
      form.multiqueue[i]->setValue(10 * (i + 1));
    form.panel->edServicesAddress->setText("http://services.localhost:81");
    form.lvFavorites->AddItem("http://www.photos.localhost/photos/a/", {"mine", "2010-05-06 14:03:09"});
    form.cbVersion->setChecked(true);
    // close() must be accepted; SaveOnClose then writes the second file.
    QVERIFY(form.window.close());
    form.settings->SaveOnClose();
  }
  // Text values carry a '>' prefix, booleans are 1, spin values get five decimals (10 becomes
  // 10.00000), and an empty site address is a bare empty line with no '>'. The size set through
  // SetImageSizeIndex is stored under the radio group's name.
  QCOMPARE(readAll(secondFile()), kBom + "[edOutputPath.Text]\r\n>/pics\r\n"
                                         "[edOutputPathInner.Text]\r\n>cats\r\n"
                                         "[rg_ImageSizeToSave.ItemIndex]\r\n1\r\n"
                                         "[edURL.Text]\r\n>http://www.photos.localhost/photos/a/1/\r\n"
                                         "[cbDebug.Checked]\r\n1\r\n"
                                         "[multiqueue_left.Value]\r\n10.00000\r\n"
                                         "[multiqueue_top.Value]\r\n20.00000\r\n"
                                         "[multiqueue_width.Value]\r\n30.00000\r\n"
                                         "[multiqueue_height.Value]\r\n40.00000\r\n"
                                         "[edSiteAddress.Text]\r\n\r\n"
                                         "[edServicesAddress.Text]\r\n>http://services.localhost:81\r\n");
  // The first file keeps only the favourites and the version flag; a row added without a checked
  // flag is written as <checked>0.
  QCOMPARE(readAll(firstFile()),
           kBom +
               "[lvFavorites.Items]\r\n><checked>0<caption>http://www.photos.localhost/photos/a/<FF>mine<FF>"
               "2010-05-06 14:03:09\r\n"
               "[cbVersion1_0_0_10_initialized.Checked]\r\n1\r\n");
  // The positions file uses the executable name as it stands, not lowered, and ends in Norm for a
  // normal window.
  QVERIFY(readAll(DataFolder() + ExeName() + ".positions.ini").endsWith(",Norm\r\n"));
}

void TestAppSettings::olderSingleFileCarriedOver()
{
  // Older single-file layout: the subfolder and size sit in the first file beside the version
  // flag.
  writeAll(firstFile(), kBom + "[cbVersion1_0_0_10_initialized.Checked]\r\n1\r\n"
                               "[edOutputPathInner.Text]\r\n>dogs\r\n"
                               "[rg_ImageSizeToSave.ItemIndex]\r\n0\r\n");
  MainForm form;
  form.start();
  QVERIFY(form.cbVersion->isChecked());
  QCOMPARE(form.settings->Subfolder(), "dogs");
  QCOMPARE(form.edOutputPathInner2->text(), "dogs");
  QCOMPARE(form.settings->ImageSizeIndex(), 0);
  QCOMPARE(form.cbImageSizeToSave2->currentText(), "Current");
  // The second file exists right after start with no save, so the carry-over itself writes it.
  QVERIFY(QFile::exists(secondFile()));
}

void TestAppSettings::sizeChoiceMirrored()
{
  MainForm form;
  form.start();
  QSignalSpy sizes(form.settings, &AppSettings::imageSizeChanged);
  form.panel->show();
  // Button 1 of the group is "Large"; the click has to reach both combo boxes and the signal.
  QTest::mouseClick(form.panel->rg_ImageSizeToSave->findChildren<QRadioButton *>()[1], Qt::LeftButton);
  QCOMPARE(form.cbImageSizeToSave->currentText(), "Large");
  QCOMPARE(form.cbImageSizeToSave2->currentText(), "Large");
  QVERIFY(!sizes.isEmpty());
  QCOMPARE(sizes.last().at(0).toInt(), 1);

  // Typing into a size box is ignored; choosing an item there (the arrow keys too) chooses the size
  // everywhere.
  form.cbImageSizeToSave->setFocus();
  // The typed letters would pick "Current" in a plain combo box; here the box must stay on
  // "Large".
  QTest::keyClicks(form.cbImageSizeToSave, "Co");
  QCOMPARE(form.cbImageSizeToSave->currentText(), "Large");
  // Down moves from Large (1) to Original (2), and the choice spreads to the settings and the
  // other box.
  QTest::keyClick(form.cbImageSizeToSave, Qt::Key_Down);
  QCOMPARE(form.cbImageSizeToSave->currentText(), "Original");
  QCOMPARE(form.settings->ImageSizeIndex(), 2);
  QCOMPARE(form.cbImageSizeToSave2->currentText(), "Original");
  // setCurrentIndex alone never raises activated, which Qt emits only for user choices, so the
  // signal is emitted by hand to stand for the user picking item 0.
  form.cbImageSizeToSave2->setCurrentIndex(0);
  emit form.cbImageSizeToSave2->activated(0);
  QCOMPARE(form.settings->ImageSizeIndex(), 0);
  QCOMPARE(form.cbImageSizeToSave->currentText(), "Current");
}

void TestAppSettings::subfolderBoxesTypingAndMirror()
{
  QVERIFY(SubfolderKeyAllowed(u'a'));
  QVERIFY(SubfolderKeyAllowed(u'_'));
  // 0xE9 lies above 127.
  QVERIFY(SubfolderKeyAllowed(QChar(0xE9))); // 128 and above pass
  QVERIFY(!SubfolderKeyAllowed(u'\\'));
  QVERIFY(!SubfolderKeyAllowed(u'/'));
  QVERIFY(!SubfolderKeyAllowed(u':'));

  MainForm form;
  form.start();
  QSignalSpy changes(form.settings, &AppSettings::subfolderChanged);
  // The three rejected keys are dropped while typing, leaving "abc" in the box, its twin and the
  // settings.
  QTest::keyClicks(form.edOutputPathInner, "a\\b/:c");
  QCOMPARE(form.edOutputPathInner->text(), "abc");
  QCOMPARE(form.edOutputPathInner2->text(), "abc");
  QCOMPARE(form.settings->Subfolder(), "abc");
  QVERIFY(!changes.isEmpty());
  // setText raises no textEdited, so the twin must follow programmatic changes as well.
  form.edOutputPathInner2->setText("other");
  QCOMPARE(form.edOutputPathInner->text(), "other");
  QCOMPARE(form.settings->Subfolder(), "other");

  QStringList opened;
  ShellLauncher recorder;
  // Records instead of launching; the returned process id only has to look like a successful
  // start.
  recorder.startDetached = [&](const QString &program, const QStringList &args, const QString &) {
    opened << program + " " + args.join(" ");
    return qint64(4242);
  };
  recorder.showItems = [&](const QStringList &paths) {
    opened << paths.join(" ");
    return true;
  };
  // The previous launcher is restored before any QVERIFY, since a failing check returns at once
  // and would leave the recorder installed.
  const ShellLauncher previous = SetShellLauncher(recorder);
  // "pics" does not exist yet; OpenSubfolder must create pics/other under it before showing it.
  form.panel->edOutputPath->setText(dir_->filePath("pics"));
  const bool shown = form.settings->OpenSubfolder();
  SetShellLauncher(previous);
  QVERIFY(shown);
  QVERIFY(QFileInfo(dir_->filePath("pics/other")).isDir());
  QCOMPARE(opened.size(), 1);
  // Checks the recorded line whichever launcher call was used, and prints the line if the path is
  // not in it.
  QVERIFY2(opened[0].contains(dir_->filePath("pics/other")), qPrintable(opened[0]));
}

void TestAppSettings::closePanelFolders_data()
{
  QTest::addColumn<QString>("text"); // relative to the test folder; "FILE" is a plain file
  QTest::addColumn<bool>("closes");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("resolved"); // relative to the test folder
  // Row outcomes: a new folder is made; trailing dots are cut, so "pics/dots..." becomes
  // "pics/dots"; a folder under a plain file is refused with a message.
  QTest::newRow("new folder") << "pics/new" << true << ""
                              << "pics/new";
  QTest::newRow("trailing dots") << "pics/dots..." << true << ""
                                 << "pics/dots";
  QTest::newRow("under a file") << "FILE/sub" << false << "Could not create directory: "
                                << "";
}

void TestAppSettings::closePanelFolders()
{
  QFETCH(QString, text);
  QFETCH(bool, closes);
  QFETCH(QString, message);
  QFETCH(QString, resolved);
  // Written for every row so the "FILE/sub" row really points below a plain file.
  writeAll(dir_->filePath("FILE"), "x");
  MainForm form;
  form.start();
  QVERIFY(form.panel->Open());
  const QString full = dir_->filePath(text);
  form.panel->edOutputPath->setText(full);
  // Whether Close succeeds, whether the panel stays visible and whether it keeps the lock must all
  // agree.
  QCOMPARE(form.panel->Close(), closes);
  QCOMPARE(form.panel->isVisible(), !closes);
  QCOMPARE(form.panel->HoldsLock(), !closes);
  if (closes) {
    QVERIFY(messages_.isEmpty());
    QCOMPARE(form.panel->edOutputPath->text(), dir_->filePath(resolved));
    QCOMPARE(form.settings->PicturesFolderSetting(), dir_->filePath(resolved));
    QVERIFY(QFileInfo(dir_->filePath(resolved)).isDir());
    // The name with the dots is never created, unless it equals the resolved name.
    QVERIFY(!QFileInfo::exists(full) || full == dir_->filePath(resolved)); // no folder named with the dots
    QVERIFY(QFile::exists(firstFile()));                                   // the first file saved
    form.settings->SaveOnClose();
    QVERIFY(readAll(secondFile())
                .contains("[edOutputPath.Text]\r\n>" + dir_->filePath(resolved).toUtf8() + "\r\n"));
  } else {
    // Exactly one message: the fixed text followed by the full path that failed.
    QCOMPARE(messages_, QStringList{message + full});
    // A second attempt is refused again, and the panel stays open.
    QVERIFY(!form.panel->Close());
  }
}

void TestAppSettings::closePanelWarnsOfExternalChange()
{
  MainForm form;
  form.start();
  TOrvaneProject *first = form.settings->ApplicationSettings();
  QVERIFY(first->SaveProject());
  // Another instance writes the file a minute later.
  writeAll(firstFile(), kBom + "[cbVersion1_0_0_10_initialized.Checked]\r\n0\r\n");
  QFile f(firstFile());
  QVERIFY(f.open(QIODevice::ReadWrite));
  // setFileTime works only on an open file; 60 s past the last load is well beyond what counts as
  // the same time.
  QVERIFY(f.setFileTime(first->LastLoadedFileDt.addSecs(60), QFileDevice::FileModificationTime));
  f.close();
  form.cbVersion->setChecked(true);
  QStringList applied;
  // The hook records the folder setting it gets and returns a changed path, so the test can see
  // that Close applies its result to the box.
  form.panel->SetHooks({[&](const QString &setting) {
    applied << setting;
    return setting + "/resolved";
  }});
  QVERIFY(form.panel->Open());
  form.panel->edOutputPath->setText(dir_->filePath("pics"));
  QVERIFY(form.panel->Close());
  QCOMPARE(applied, QStringList{dir_->filePath("pics")});
  QCOMPARE(form.panel->edOutputPath->text(), dir_->filePath("pics") + "/resolved");
  QCOMPARE(
      messages_,
      QStringList{"Another instance has already modified the settings. The old settings will be discarded."});
  // After the warning our value 1 is what ends up in the file, and the new file time counts as our
  // own.
  QVERIFY(readAll(firstFile()).contains("[cbVersion1_0_0_10_initialized.Checked]\r\n1\r\n"));
  QVERIFY(!first->ProjectModifiedExternally());
}

void TestAppSettings::siteAndServicesAddresses()
{
  MainForm form;
  form.start();
  QCOMPARE(form.settings->SitePrefix(), kDefaultSitePrefix);
  QCOMPARE(form.settings->ServicesPrefix(), "");
  form.panel->edSiteAddress->setText("http://www.photos.localhost:8080/");
  form.panel->edServicesAddress->setText("http://services.localhost:8081");
  // The trailing slash is cut from the site prefix, so ".../8080/" becomes ".../8080".
  QCOMPARE(form.settings->SitePrefix(), "http://www.photos.localhost:8080");
  QCOMPARE(form.settings->ServicesPrefix(), "http://services.localhost:8081");
  form.settings->SetSiteOverride("http://127.0.0.1:5000");
  form.settings->SetServicesOverride("http://127.0.0.1:5001");
  QCOMPARE(form.settings->SitePrefix(), "http://127.0.0.1:5000");
  QCOMPARE(form.settings->ServicesPrefix(), "http://127.0.0.1:5001");
  form.settings->SaveOnClose();
  // An override is for the run only: the file keeps the stored addresses.
  QVERIFY(readAll(secondFile()).contains("[edSiteAddress.Text]\r\n>http://www.photos.localhost:8080/\r\n"));
}

void TestAppSettings::activationReloadsFirstFileChangedByAnother()
{
  MainForm form;
  form.start();
  // Nothing has been saved yet, so there is no file time to compare against.
  QVERIFY(!form.settings->ReloadIfChangedExternally()); // no file yet, nothing to reload
  QVERIFY(form.settings->ApplicationSettings()->SaveProject());
  QVERIFY(!form.settings->ReloadIfChangedExternally()); // our own write
  // The other instance's favourites line, whose <checked>0 loads as an unchecked row.
  writeAll(firstFile(), kBom + "[lvFavorites.Items]\r\n><checked>0<caption>http://a/<FF>from the other\r\n");
  QFile f(firstFile());
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(form.settings->ApplicationSettings()->LastLoadedFileDt.addSecs(30),
                        QFileDevice::FileModificationTime));
  f.close();
  // A 30 s newer file time counts as an outside change, so the first file is loaded again into the
  // list view.
  QVERIFY(form.settings->ReloadIfChangedExternally());
  QCOMPARE(form.lvFavorites->Rows(), (QList<ListViewRow>{{"http://a/", false, {"from the other"}}}));
  // The reload recorded the new file time, so the same file no longer counts as changed.
  QVERIFY(!form.settings->ReloadIfChangedExternally());
}

QProcess *TestAppSettings::startHolder()
{
  // Runs this same test binary in its helper mode; its parent is the test object, which deletes
  // it.
  auto *p = new QProcess(this);
  p->start(QCoreApplication::applicationFilePath(), {"--hold-mutex", kSettingsMutexName});
  return p;
}

void TestAppSettings::settingsLockBetweenProcesses()
{
  MainForm form;
  form.start();
  QProcess *other = startHolder();
  // Waits up to 20 s until the helper has printed its line or has exited; the line must then be
  // "held".
  QTRY_VERIFY_WITH_TIMEOUT(other->canReadLine() || other->state() == QProcess::NotRunning, 20000);
  QCOMPARE(other->readLine().trimmed(), QByteArray("held"));

  // While the other process holds the lock the panel refuses to open and reports it.
  QVERIFY(!form.panel->Open());
  QCOMPARE(messages_, QStringList{"Another instance of the pictavo options is already open."});
  QVERIFY(!form.panel->isVisible());

  // Closing the helper's stdin ends its read loop, so it exits and the lock is free again.
  other->closeWriteChannel();
  QVERIFY(other->waitForFinished(20000));
  QVERIFY(form.panel->Open());
  QVERIFY(form.panel->HoldsLock());
  // A panel that is already visible is not opened a second time, so Open returns false.
  QVERIFY(!form.panel->Open()); // visible already: nothing happens

  QProcess *second = startHolder();
  QTRY_VERIFY_WITH_TIMEOUT(second->canReadLine() || second->state() == QProcess::NotRunning, 20000);
  // The panel's own lock now makes a new helper fail to take the mutex.
  QCOMPARE(second->readLine().trimmed(), QByteArray("refused"));
  second->closeWriteChannel();
  QVERIFY(second->waitForFinished(20000));

  form.panel->edOutputPath->setText(dir_->filePath("pics"));
  // Closing with a usable folder releases the lock, so the mutex no longer exists.
  QVERIFY(form.panel->Close());
  QVERIFY(!MutexExists(kSettingsMutexName));
}

// The test binary doubles as the other instance: "--hold-mutex NAME" takes the mutex, says "held"
// (or "refused") and keeps it until its stdin closes.
int main(int argc, char **argv)
{
  // Checked before QApplication is made, so the helper needs no display.
  if (argc == 3 && QByteArray(argv[1]) == "--hold-mutex") {
    MutexHandle handle = SetMutex(QString::fromLocal8Bit(argv[2]));
    // stdout is a pipe here and fully buffered; without the flush the parent's canReadLine would
    // keep waiting.
    std::printf(handle.isValid() ? "held\n" : "refused\n");
    std::fflush(stdout);
    char c;
    // read returns 0 at end of input and below 0 on error; both end the loop, and the handle stays
    // in scope until then.
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
  }
  // A hand-written main instead of QTEST_MAIN, because the binary also has to serve as the helper.
  QApplication app(argc, argv);
  TestAppSettings test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_settings.moc"
