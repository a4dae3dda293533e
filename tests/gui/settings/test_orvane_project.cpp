// Control-state persistence through real widgets: the exact file texts (list view items, positions),
// property encodings, and the loading, saving and change-detection rules.

#include "platform/program_folders.h"
#include "support/orvane_project.h"
#include "support/orvane_project_text.h"
#include "support/retry_policy.h"
#include "support/text_search.h"
#include "support/user_messages.h"
#include "widgets/list_view_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "settings_test_files.h"

using namespace pictavo;

namespace {

using testing::kBom;
using testing::readAll;
using testing::writeAll;

// A form with one control of each kind the settings files keep.
struct Form {
  // Declared first, so the controls' default initialisers can use it as their parent.
  QWidget window;
  QLineEdit *edText = new QLineEdit(&window);
  QPlainTextEdit *memo = new QPlainTextEdit(&window);
  QComboBox *combo = new QComboBox(&window);
  QListWidget *listBox = new QListWidget(&window);
  QCheckBox *check = new QCheckBox(&window);
  // Its three unnamed radio buttons are what "radios.ItemIndex" counts.
  QGroupBox *radios = new QGroupBox(&window);
  QSpinBox *spin = new QSpinBox(&window);
  QDateTimeEdit *date = new QDateTimeEdit(&window);
  TListViewEx *favorites = new TListViewEx(&window);
  QTreeWidget *tree = new QTreeWidget(&window);

  Form()
  {
    edText->setObjectName("edText");
    memo->setObjectName("memo");
    combo->setObjectName("combo");
    combo->addItems({"Current", "Large", "Original"});
    listBox->setObjectName("listBox");
    check->setObjectName("check");
    radios->setObjectName("radios");
    for (int i = 0; i < 3; ++i)
      new QRadioButton(radios);
    spin->setObjectName("spin");
    // Widened from the default 0..99 so the value 700 is kept as set.
    spin->setRange(-100000, 100000);
    date->setObjectName("date");
    favorites->setObjectName("lvFavorites");
    favorites->setCheckBoxes(true);
    favorites->SetColumns({{"Location", 230}, {"Comments", 70}, {"Date added", 50}});
    tree->setObjectName("tree");
    // Two columns, so a tree row's second text is stored and restored.
    tree->setColumnCount(2);
  }
};

} // namespace

class TestOrvaneProject : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void favoritesFileIsExact();
  void propertiesRoundTrip();
  void entryWithThreePartsIgnoredBothWays();
  void missingSectionByMode_data();
  void missingSectionByMode();
  void missingComponentReported();
  void olderListViewLineLoads();
  void unreadableFileKeepsControlsAndFailedSaveReported();
  void normalModeClaimsProjectAndSetsCaption();
  void externalChangeUsesSameFileTime_data();
  void externalChangeUsesSameFileTime();
  void changeDetectionIgnoresSectionOrder();
  void singleProjectModeLoadsOnShowAndSavesOnClose();
  void closeRefusedOnlyByCancel();
  void positionsFileRoundTrip();
  void maximisedWindowWritesCentredRestoreRectangle();

private:
  QString path(const QString &name) const { return dir_->filePath(name); }
  // New for every test, as mutex folder, data folder and file location at once.
  std::unique_ptr<QTemporaryDir> dir_;
  QStringList messages_;
};

void TestOrvaneProject::init()
{
  dir_ = std::make_unique<QTemporaryDir>();
  // Project mutexes of this test only.
  qputenv("XDG_RUNTIME_DIR", dir_->path().toLocal8Bit());
  testing::UseProgramFolder(*dir_);
  messages_.clear();
  SetMessageHandler([this](MessageKind, const QString &text) { messages_.append(text); });
}

void TestOrvaneProject::cleanup()
{
  SetMessageHandler({});
  SetFolderEnvironmentOverride(std::nullopt);
}

void TestOrvaneProject::favoritesFileIsExact()
{
  Form form;
  auto *version = new QCheckBox(&form.window);
  version->setObjectName("cbVersion1_0_0_10_initialized");
  TOrvaneProject project(&form.window);
  // The lock stays out of these tests; only normalModeClaimsProjectAndSetsCaption leaves it on and
  // meets "already open".
  project.ForceNomutex = true;
  // Sections are written in this list's order, which the exact file text below checks.
  project.PropertiesList = {"lvFavorites.Items", "cbVersion1_0_0_10_initialized.Checked"};
  // The file does not exist yet, and SetProject still succeeds.
  QVERIFY(project.SetProject(path("fav.ini")));
  version->setChecked(true);
  form.favorites->AddItem("http://www.photos.localhost/photos/a/1/", {"my comment", "2010-05-06 14:03:09"},
                          false);
  QVERIFY(project.SaveProject());
  QCOMPARE(readAll(path("fav.ini")),
           kBom + "[lvFavorites.Items]\r\n"
                  "><checked>0<caption>http://www.photos.localhost/photos/a/1/<FF>my comment<FF>"
                  "2010-05-06 14:03:09\r\n"
                  "[cbVersion1_0_0_10_initialized.Checked]\r\n"
                  "1\r\n");
  QVERIFY(messages_.isEmpty());
}

void TestOrvaneProject::propertiesRoundTrip()
{
  const QStringList entries = {"edText.Text",   "memo.Lines",        "combo.Items",         "combo.ItemIndex",
                               "listBox.Items", "check.Checked",     "radios.ItemIndex",    "spin.Value",
                               "date.Date",     "lvFavorites.Items", "lvFavorites.Columns", "edText.Width",
                               "edText.Left",   "tree.Items"};
  // The 250 ms must survive: the file holds ".250".
  const QDateTime when(QDate(2010, 5, 6), QTime(14, 3, 9, 250));
  {
    Form form;
    TOrvaneProject project(&form.window);
    project.ForceNomutex = true;
    project.PropertiesList = entries;
    QVERIFY(project.SetProject(path("all.ini")));
    // Two lines with outer spaces are written as ">two" and ">lines"; on load they come back
    // joined by CRLF, as "two\r\nlines".
    form.edText->setText(" two\nlines ");
    // The empty middle line is written as a lone ">".
    form.memo->setPlainText("m1\n\nm3");
    form.combo->clear();
    form.combo->addItems({"Current", "Large", "Original"});
    form.combo->setCurrentIndex(1);
    form.listBox->addItems({"l1", "l2"});
    form.check->setChecked(true);
    form.radios->findChildren<QRadioButton *>()[2]->setChecked(true);
    form.spin->setValue(700);
    form.date->setDateTime(when);
    form.favorites->AddItem("fav1", {"c1", "d1"}, true);
    // A row with no subitems is written with no <FF> at all.
    form.favorites->AddItem("fav2", {}, false);
    // The file starts with "123," and the other column widths follow.
    form.favorites->setColumnWidth(0, 123);
    form.edText->setGeometry(7, 9, 150, 20);
    auto *row = new QTreeWidgetItem(form.tree, QStringList{"t1", "s1"});
    row->setCheckState(0, Qt::Checked);
    QVERIFY(project.SaveProject());
    const QByteArray text = readAll(path("all.ini"));
    for (const char *part :
         {"[edText.Text]\r\n>two\r\n>lines\r\n", "[memo.Lines]\r\n>m1\r\n>\r\n>m3\r\n",
          "[combo.Items]\r\n>Current\r\n>Large\r\n>Original\r\n", "[combo.ItemIndex]\r\n1\r\n",
          "[check.Checked]\r\n1\r\n", "[radios.ItemIndex]\r\n2\r\n", "[spin.Value]\r\n700.00000\r\n",
          "[date.Date]\r\n2010-05-06 14:03:09.250\r\n",
          "[lvFavorites.Items]\r\n><checked>1<caption>fav1<FF>c1<FF>d1\r\n"
          "><checked>0<caption>fav2\r\n[lvFavorites.Columns]\r\n123,",
          "[edText.Width]\r\n150\r\n[edText.Left]\r\n7\r\n",
          "[tree.Items]\r\n><checked>1<caption>t1<FF>s1\r\n"})
      QVERIFY2(text.contains(part), part);
  }
  // A fresh form whose geometry differs from the saved one, so loaded Width and Left values can be
  // seen.
  Form form;
  form.edText->setGeometry(0, 0, 10, 10);
  // Loading must change the check box without emitting toggled.
  QSignalSpy checkSignals(form.check, &QCheckBox::toggled);
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = entries;
  QVERIFY(project.SetProject(path("all.ini")));
  QCOMPARE(form.edText->text(), "two\r\nlines");
  QCOMPARE(form.memo->toPlainText(), "m1\n\nm3");
  QCOMPARE(form.combo->count(), 3);
  QCOMPARE(form.combo->currentIndex(), 1);
  QCOMPARE(form.listBox->count(), 2);
  QCOMPARE(form.listBox->item(1)->text(), "l2");
  QVERIFY(form.check->isChecked());
  QCOMPARE(checkSignals.count(), 0); // set quietly: no handler runs
  QVERIFY(form.radios->findChildren<QRadioButton *>()[2]->isChecked());
  QVERIFY(!form.radios->findChildren<QRadioButton *>()[0]->isChecked());
  QCOMPARE(form.spin->value(), 700);
  QCOMPARE(form.date->dateTime(), when);
  QCOMPARE(form.favorites->Rows(), (QList<ListViewRow>{{"fav1", true, {"c1", "d1"}}, {"fav2", false, {}}}));
  QCOMPARE(form.favorites->columnWidth(0), 123);
  QCOMPARE(form.edText->width(), 150);
  QCOMPARE(form.edText->x(), 7);
  QCOMPARE(form.tree->topLevelItemCount(), 1);
  QCOMPARE(form.tree->topLevelItem(0)->text(1), "s1");
  QCOMPARE(form.tree->topLevelItem(0)->checkState(0), Qt::Checked);
  // Straight after loading, the controls match the file, so nothing counts as changed.
  QVERIFY(!project.IsProjectChanged());
  QVERIFY(messages_.isEmpty());
}

void TestOrvaneProject::entryWithThreePartsIgnoredBothWays()
{
  Form form;
  form.edText->setText("kept");
  // An entry of three dotted parts is neither loaded nor saved, so the text keeps "kept" and a
  // save leaves only the BOM.
  writeAll(path("three.ini"), kBom + "[edText.Text.More]\r\n>from file\r\n");
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"edText.Text.More"};
  QVERIFY(project.SetProject(path("three.ini")));
  QCOMPARE(form.edText->text(), "kept");
  QVERIFY(project.SaveProject());
  QCOMPARE(readAll(path("three.ini")), kBom);
  QVERIFY(messages_.isEmpty());
}

void TestOrvaneProject::missingSectionByMode_data()
{
  QTest::addColumn<bool>("singleProject");
  QTest::addColumn<bool>("checkedAfter");
  QTest::newRow("normal mode unchecks") << false << false;
  QTest::newRow("single-project mode keeps") << true << true;
}

// The file has no check.Checked section: normal mode unchecks the box, single-project mode leaves
// it as it is.
void TestOrvaneProject::missingSectionByMode()
{
  QFETCH(bool, singleProject);
  Form form;
  form.check->setChecked(true);
  form.edText->setText("old");
  writeAll(path("partial.ini"), kBom + "[edText.Text]\r\n>new\r\n");
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.SingleProjectMode = singleProject;
  project.PropertiesList = {"edText.Text", "check.Checked"};
  QVERIFY(project.SetProject(path("partial.ini")));
  QCOMPARE(form.edText->text(), "new");
  QTEST(form.check->isChecked(), "checkedAfter");
}

void TestOrvaneProject::missingComponentReported()
{
  Form form;
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"edNowhere.Text", "edText.Text", "edText.Colour", "check.Value"};
  form.edText->setText("still loads");
  writeAll(path("m.ini"), kBom + "[edText.Text]\r\n>loaded\r\n");
  // Loading reports only the missing component; the unknown property and the unsupported class are
  // first reported when saving.
  QVERIFY(project.SetProject(path("m.ini")));
  QCOMPARE(form.edText->text(), "loaded");
  QCOMPARE(messages_, QStringList{"Component edNowhere not found"});
  messages_.clear();
  QVERIFY(project.SaveProject());
  // Save reports all three problems in list order and writes only the one usable section.
  QCOMPARE(messages_, (QStringList{"Component edNowhere not found", "Unknown property: Colour",
                                   "Unknown class for object check"}));
  QCOMPARE(readAll(path("m.ini")), kBom + "[edText.Text]\r\n>loaded\r\n");
}

void TestOrvaneProject::olderListViewLineLoads()
{
  Form form;
  // An older line with no <checked> or <caption> loads as a checked row, with "#1" cut from its
  // caption.
  writeAll(path("old.ini"), kBom + "[lvFavorites.Items]\r\n>http://a/page#1\r\n");
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"lvFavorites.Items"};
  QVERIFY(project.SetProject(path("old.ini")));
  QCOMPARE(form.favorites->Rows(), (QList<ListViewRow>{{"http://a/page", true, {}}}));
}

void TestOrvaneProject::unreadableFileKeepsControlsAndFailedSaveReported()
{
  const RetryPolicy saved = CurrentRetryPolicy();
  // Two attempts, 1 ms apart, keep the failing save short; the previous policy is put back at the
  // end.
  SetRetryPolicy({2, std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
  Form form;
  form.edText->setText("kept");
  form.check->setChecked(true);
  // The path exists as a folder: SetProject succeeds, keeps the controls as they are and reports
  // nothing.
  QVERIFY(QDir().mkpath(path("held.ini"))); // exists, but cannot be read as a file
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"edText.Text", "check.Checked"};
  QVERIFY(project.SetProject(path("held.ini")));
  QCOMPARE(form.edText->text(), "kept"); // not blanked as a missing file would be
  QVERIFY(form.check->isChecked());
  QVERIFY(messages_.isEmpty());

  writeAll(path("plain"), "x");
  // A path below a plain file: SetProject still succeeds, but the save fails after its retries and
  // says so once.
  QVERIFY(project.SetProject(path("plain/under.ini"))); // a folder that cannot be made
  form.edText->setText("kept");
  QVERIFY(!project.SaveProject());
  QCOMPARE(messages_, QStringList{"Saving to " + path("plain/under.ini") + " FAILED"});
  SetRetryPolicy(saved);
}

void TestOrvaneProject::normalModeClaimsProjectAndSetsCaption()
{
  Form form;
  TOrvaneProject first(&form.window);
  first.PropertiesList = {"edText.Text"};
  // ".ini" is appended to the name, the project name is its base, and the default caption reads
  // "Project: album".
  QVERIFY(first.SetProject(path("album")));
  QCOMPARE(first.ProjectFn, path("album.ini"));
  QCOMPARE(first.ProjectName, "album");
  QCOMPARE(form.window.windowTitle(), "Project: album");
  QVERIFY(first.SetProject(path("album.ini"))); // its own project again

  QWidget otherWindow;
  TOrvaneProject second(&otherWindow);
  second.CaptionHeader = "Pictavo";
  // Another project already holds album.ini, so it is refused with a message and no file name is
  // kept.
  QVERIFY(!second.SetProject(path("album.ini")));
  QCOMPARE(messages_, QStringList{"Project album is already open"});
  QVERIFY(second.ProjectFn.isEmpty());
  QVERIFY(second.SetProject(path("other.ini")));
  QCOMPARE(otherWindow.windowTitle(), "Pictavo, other");
  // Moving the first project to another file releases album for the second.
  QVERIFY(first.SetProject(path("third.ini"))); // lets album go
  QVERIFY(second.SetProject(path("album.ini")));
}

void TestOrvaneProject::externalChangeUsesSameFileTime_data()
{
  QTest::addColumn<int>("shiftSeconds");
  QTest::addColumn<bool>("external");
  // A shift of 0 s, 1 s or exactly one hour counts as the same file time; 5 s and an hour plus 2 s
  // count as outside changes.
  QTest::newRow("same") << 0 << false;
  QTest::newRow("1.5 s") << 1 << false;
  QTest::newRow("daylight-saving hour") << 3600 << false;
  QTest::newRow("5 s") << 5 << true;
  QTest::newRow("3602 s") << 3602 << true;
}

void TestOrvaneProject::externalChangeUsesSameFileTime()
{
  QFETCH(int, shiftSeconds);
  Form form;
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"edText.Text"};
  QVERIFY(project.SetProject(path("t.ini")));
  QVERIFY(!project.ProjectModifiedExternally()); // no file yet
  QVERIFY(project.SaveProject());
  QVERIFY(!project.ProjectModifiedExternally());
  QFile f(path("t.ini"));
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(project.LastLoadedFileDt.addSecs(shiftSeconds), QFileDevice::FileModificationTime));
  f.close();
  QTEST(project.ProjectModifiedExternally(), "external");
  // Reloading records the file's present time, so the file no longer counts as changed.
  QVERIFY(project.ReloadProject());
  QVERIFY(!project.ProjectModifiedExternally());
}

void TestOrvaneProject::changeDetectionIgnoresSectionOrder()
{
  Form form;
  form.edText->setText("a");
  form.check->setChecked(true);
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.PropertiesList = {"edText.Text", "check.Checked"};
  // Sections in the reverse order of the list still match the controls, so nothing counts as
  // changed.
  writeAll(path("o.ini"), kBom + "[check.Checked]\r\n1\r\n[edText.Text]\r\n>a\r\n");
  QVERIFY(project.SetProject(path("o.ini")));
  QVERIFY(!project.IsProjectChanged());
  form.edText->setText("b");
  QVERIFY(project.IsProjectChanged());
  // Without a project name nothing counts as changed, even with a changed edit box.
  project.ProjectName.clear();
  QVERIFY(!project.IsProjectChanged());
}

void TestOrvaneProject::singleProjectModeLoadsOnShowAndSavesOnClose()
{
  // In single-project mode the file name comes from the lowered executable name in the data
  // folder.
  const QString fn = DataFolder() + LowerAscii(ExeName()) + ".ini";
  writeAll(fn, kBom + "[check.Checked]\r\n1\r\n");
  Form form;
  // Stands for the form's own show handler: filters installed earlier run later.
  bool checkedWhenFormShowRuns = false;
  struct ShowProbe : QObject {
    bool *seen;
    QCheckBox *box;
    ShowProbe(bool *s, QCheckBox *b) : seen(s), box(b) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
      if (e->type() == QEvent::Show)
        *seen = box->isChecked();
      return false;
    }
  } probe(&checkedWhenFormShowRuns, form.check);
  // Installed before the project exists, so the project's handling of the show event comes first
  // and the check box is already loaded when the probe looks.
  form.window.installEventFilter(&probe);
  TOrvaneProject project(&form.window);
  project.SingleProjectMode = true;
  // No positions file is written, so the file compared below holds only the two sections.
  project.SaveFormSize = false;
  project.PropertiesList = {"check.Checked", "edText.Text"};
  form.edText->setText("designed");
  form.window.show();
  QVERIFY(checkedWhenFormShowRuns);
  QCOMPARE(project.ProjectFn, fn);
  QCOMPARE(form.edText->text(), "designed"); // absent from the file: kept in this mode

  form.edText->setText("typed");
  QVERIFY(form.window.close());
  // Closing saves in list order, and the section missing before is now added.
  QCOMPARE(readAll(fn), kBom + "[check.Checked]\r\n1\r\n[edText.Text]\r\n>typed\r\n");
}

void TestOrvaneProject::closeRefusedOnlyByCancel()
{
  Form form;
  TOrvaneProject project(&form.window);
  project.ForceNomutex = true;
  project.SaveFormSize = false;
  project.PropertiesList = {"edText.Text"};
  QStringList asked;
  int answer = QMessageBox::Cancel;
  // Stands in for the dialog: it records each question and returns the button chosen by answer.
  project.AskSaveChanges = [&](const QString &q) {
    asked << q;
    return answer;
  };
  QVERIFY(project.SetProject(path("ask.ini")));
  form.window.show();
  form.edText->setText("changed");
  // Cancel refuses the close and writes no file.
  QVERIFY(!form.window.close());
  QCOMPARE(asked, QStringList{"Project ask has changed. Save changes?"});
  QVERIFY(!QFile::exists(path("ask.ini")));
  answer = QMessageBox::Yes;
  // Yes saves and lets the window close.
  QVERIFY(form.window.close());
  QCOMPARE(readAll(path("ask.ini")), kBom + "[edText.Text]\r\n>changed\r\n");

  // Forced: saved without a question.
  form.window.show();
  form.edText->setText("forced");
  // With this set, closing saves without asking.
  project.ForceSaveChanges = true;
  asked.clear();
  QVERIFY(form.window.close());
  QVERIFY(asked.isEmpty());
  QCOMPARE(readAll(path("ask.ini")), kBom + "[edText.Text]\r\n>forced\r\n");
}

void TestOrvaneProject::positionsFileRoundTrip()
{
  {
    QWidget window;
    TOrvaneProject project(&window);
    // Named from the executable name as it stands, not lowered like the settings file.
    QCOMPARE(project.PositionsFileName(), DataFolder() + ExeName() + ".positions.ini");
    window.move(40, 50);
    window.resize(640, 480);
    window.show();
    project.FormSize_Save();
    // The position is read back from the window, because the shown window may sit somewhere other
    // than (40, 50).
    QCOMPARE(readAll(project.PositionsFileName()),
             kBom + QString("%1,%2,640,480,Norm\r\n").arg(window.x()).arg(window.y()).toUtf8());
  }
  // A height of 0 in the file keeps the window's own height of 200.
  writeAll(DataFolder() + ExeName() + ".positions.ini", kBom + "30,60,500,0,Norm\r\n");
  QWidget window;
  window.resize(300, 200);
  TOrvaneProject project(&window);
  project.FormSize_Load();
  QCOMPARE(window.pos(), QPoint(30, 60));
  QCOMPARE(window.size(), QSize(500, 200)); // a height of 0 keeps the height

  // A place no screen shows any more is not taken; the size is.
  writeAll(DataFolder() + ExeName() + ".positions.ini", kBom + "-30000,-30000,400,300,Norm\r\n");
  project.FormSize_Load();
  QCOMPARE(window.pos(), QPoint(30, 60));
  QCOMPARE(window.size(), QSize(400, 300));
}

void TestOrvaneProject::maximisedWindowWritesCentredRestoreRectangle()
{
  QString written;
  {
    QWidget window;
    TOrvaneProject project(&window);
    window.showMaximized();
    QVERIFY(window.isMaximized());
    project.FormSize_Save();
    const QRect wa = window.screen()->availableGeometry();
    const int x = wa.width() / 16, y = wa.height() / 8;
    // The restore rectangle is centred in the available area: for 1920x1040, x = 120, y = 130,
    // with a size of 1680x780, followed by Max.
    written = QString("%1,%2,%3,%4,Max").arg(x).arg(y).arg(wa.width() - 2 * x).arg(wa.height() - 2 * y);
    QCOMPARE(readAll(project.PositionsFileName()), kBom + written.toUtf8() + "\r\n");
  }
  QWidget window;
  TOrvaneProject project(&window);
  // Loading happens on the first show, which then maximises the window.
  window.show(); // the first show places the window
  QVERIFY(window.windowState() & Qt::WindowMaximized);
}

// This binary needs no helper mode, so the standard main is enough.
QTEST_MAIN(TestOrvaneProject)
#include "test_orvane_project.moc"
