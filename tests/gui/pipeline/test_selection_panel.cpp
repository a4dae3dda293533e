// Listings in the main window against the demo site, driven as a user drives them: the selection
// panel and its thumbnails, "select all" and "Save selected", the saved and queued marks, the paging
// row and its page menu, "Save pages" (with Shift: the current page), a cancel while a listing is
// expanded, the page report, and the notices of a listing with broken markup.

#include "demo_catalogue.h"
#include "demo_pictures.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "pipeline/frame_thumbnail.h"
#include "pipeline/pipeline.h"
#include "pipeline/selection_panel.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/paging_row.h"
#include "recognition/web_browser_k.h"
#include "shell/form_main.h"
#include "support/message_boxes.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"
#include "widgets/link_label.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

// Page loads, listings and menus get up to 30 seconds; a whole save of a page of pictures gets up
// to two minutes, since it waits on every download and the pipeline going idle.
constexpr int kPageTimeoutMs = 30000;
constexpr int kSaveTimeoutMs = 120000;
const QString kAccount = QStringLiteral("northwind"); // 66 public pictures: 4 pages of 18

// Returns the catalogue indexes of the pictures on a 1-based page of the account's photostream, 18
// to a page: page 1 takes items 0 to 17, and page 4 starts at 54 and gets only the last 12,
// because mid stops at the list's end.
QList<int> photostreamPage(int page)
{
  const DemoAccount *account = demoCatalogue().account(kAccount);
  return account->pictures.mid((page - 1) * 18, 18);
}

// Clicks a menu's item as a user does: the menu must be open; a submenu opens by clicking its item.
void clickMenuItem(QMenu *menu, QAction *action, Qt::KeyboardModifiers modifiers = {})
{
  // Menus open asynchronously, so this waits for the menu to show; clicking the geometry of a
  // hidden menu would land on whatever lies under it.
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, modifiers, menu->actionGeometry(action).center());
}

// Picks an item of a combo box as a user does: a click opens its list, the arrow keys move in the
// list, Enter takes the item.
void chooseComboItem(QComboBox *box, int index)
{
  // Steps one row at a time from the current index: from index 2 to index 0 the loop sends Up at i
  // = 2 and i = 1, then stops, so two key presses.
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView *view = box->view();
  QTRY_VERIFY(view->isVisible());
  for (int i = box->currentIndex(); i != index; i += i < index ? 1 : -1)
    QTest::keyClick(view, i < index ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  // Waits because the list closes and commits the choice after Enter, not at once.
  QTRY_COMPARE(box->currentIndex(), index);
}

} // namespace

// Each slot gets a new test environment and a new demo site from init, and cleanup tears them
// down, so no window, queue or saved file carries over between tests.
class TestSelectionPanel : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void photostreamFillsThePanelWithThumbnails();
  void selectAllAndSaveSelectedSavesEveryPicture();
  void queuedPageIsMarkedAndNotQueuedAgain();
  void sameListingParsedAgainKeepsFramesTicksAndThumbnails();
  void pagingControlsMoveTheBrowser();
  void savePagesQueuesTheRangeInOrder_data();
  void savePagesQueuesTheRangeInOrder();
  void cancelDuringExpansionLeavesNothingForTheNextStart();
  void pageReportPostsItsFields();
  void listingWithoutAltTextShowsOneNotice();

private:
  std::unique_ptr<TFormMain> openWindow(const QString &path);
  TSelectionPanel *waitForListing(TFormMain &form, int frames);
  QStringList q2Rows(TFormMain &form) const;

  // The test environment provides the temporary folders; its "pictures" path is the save target
  // and its session folder holds the queue files checked after a cancel.
  std::unique_ptr<ShellTestEnv> env_;
  std::unique_ptr<DemoSite> site_;
  QString pictures_;
  // Texts of every user message that the window posts, collected by the handler installed in init.
  QStringList messages_;
  // Texts of every message box that the window asks, in order; each box is answered with answer_
  // instead of showing a dialog.
  QStringList questions_;
  // Yes by default, so range saves go ahead; a test sets No to decline a question.
  QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void TestSelectionPanel::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  site_ = std::make_unique<DemoSite>();
  // Without a running demo site no page loads, so the test stops here.
  QVERIFY(site_->start());
  pictures_ = env_->path(QStringLiteral("pictures"));
  messages_.clear();
  questions_.clear();
  // Reset so that a No left by one test is not the answer in the next.
  answer_ = QMessageBox::Yes;
  // Installed before any window exists, so that notices posted while the first page loads are
  // already collected.
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
  SetMessageBoxPresenter([this](const MessageBoxRequest &request) {
    questions_ << request.text;
    return answer_;
  });
}

void TestSelectionPanel::cleanup()
{
  // Reverses init: the hooks into this test's lists go first, then the site, then the environment
  // with its folders.
  SetMessageBoxPresenter({});
  SetMessageHandler({});
  site_.reset();
  env_.reset();
}

std::unique_ptr<TFormMain> TestSelectionPanel::openWindow(const QString &path)
{
  // The window points at the demo site and its services, and opens the given path as its first
  // page.
  TFormMain::Config config = formConfig(*env_, site_->sitePrefix());
  config.options.services = site_->servicesPrefix();
  config.timing.fetchTries = 2;
  config.samplePagePath = path;
  config.thumbnailIntervals = std::pair{50, 100};
  auto form = std::make_unique<TFormMain>(config);
  form->show();
  // A window that never gets exposed returns null, so the caller's QVERIFY(form) fails the test
  // instead of driving an unseen window.
  if (!QTest::qWaitForWindowExposed(form.get()))
    return nullptr;
  // Set after the window is up; every save in these tests lands under pictures_.
  form->pipeline()->setFolders(pictures_, QString());
  return form;
}

// Waits until the selection panel shows exactly the given number of frames: 18 for a full page and
// 12 for page 4. An earlier listing with another count does not satisfy it, and a timeout returns
// null.
TSelectionPanel *TestSelectionPanel::waitForListing(TFormMain &form, int frames)
{
  TSelectionPanel *panel = form.selectionPanel;
  const auto shown = [&] {
    return form.panelSelectPictures->isVisible() && int(panel->frames().size()) == frames;
  };
  return QTest::qWaitFor(shown, kPageTimeoutMs) ? panel : nullptr;
}

// Lists the queue rows of q2 with their four-character prefix cut off, so a caption "Q2: x" yields
// "x"; rows of other queues are ignored.
QStringList TestSelectionPanel::q2Rows(TFormMain &form) const
{
  QStringList rows;
  for (const auto &row : form.queueList().rows())
    if (row.caption.startsWith(u"Q2: "))
      rows << row.caption.mid(4);
  return rows;
}

void TestSelectionPanel::photostreamFillsThePanelWithThumbnails()
{
  auto form = openWindow(u"/photos/"_qs + kAccount + u'/');
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  QCOMPARE(form->panelSelectPictures->caption(), u"Download Multiple Pictures"_qs);
  const QList<int> expected = photostreamPage(1);
  // Frames follow the photostream order, and their object names count from 1 while the index
  // counts from 0.
  for (int i = 0; i < 18; ++i) {
    const DemoPicture &picture = demoCatalogue().pictures[expected[i]];
    TFrameThumbnail *frame = panel->frames()[size_t(i)];
    QCOMPARE(frame->objectName(), u"frame_thumb_"_qs + QString::number(i + 1));
    QVERIFY2(frame->PhotoUrl.contains(picture.id), qPrintable(frame->PhotoUrl));
    QCOMPARE(frame->title(), picture.title);
    // Screen readers see a check box named by the title.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(frame);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::CheckBox);
    QCOMPARE(a->text(QAccessible::Name), picture.title);
    QVERIFY(a->state().checkable);
  }
  // Every thumbnail arrives from the thumbnail worker, fitted inside its border.
  QTRY_VERIFY_WITH_TIMEOUT(std::all_of(panel->frames().begin(), panel->frames().end(),
                                       [](TFrameThumbnail *f) { return !f->isLoading(); }),
                           kPageTimeoutMs);
  // A thumbnail is only compared after loading ends, because a frame still loading has no final
  // image.
  for (TFrameThumbnail *frame : panel->frames())
    QVERIFY(frame->thumbnail().width() <= frame->imageRect().width());
  // The paging row of page 1 of 4.
  TPagingRow *row = panel->pagingRow;
  // Page 1 has no previous page; the Next button names the page it leads to.
  QVERIFY(!row->bPage_Prev->isEnabled());
  QCOMPARE(row->bPage_Next->text(), u"2 >"_qs);
  QCOMPARE(row->lblCurrentPage->text(), u"1"_qs);
  QVERIFY(row->bGotoPage->isEnabled());
  QVERIFY(row->bSubmitPage2->isHidden());
  // Nothing has been saved or queued yet, and the load itself must post no notice.
  QCOMPARE(panel->lblListingStatus->text(), u"0 of 18 saved, 0 queued"_qs);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

void TestSelectionPanel::selectAllAndSaveSelectedSavesEveryPicture()
{
  auto form = openWindow(u"/photos/"_qs + kAccount + u'/');
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  chooseComboItem(panel->cbImageSizeToSave2, 0); // "Current": the picture as the page shows it
  // The typed tag must reach every saved file name as " [tags] boats", and the box must be empty
  // once the pictures are queued.
  QTest::keyClicks(panel->edImageTags2, u"boats"_qs);
  QTest::mouseClick(panel->bPhotosetPage_SelectAll, Qt::LeftButton);
  for (TFrameThumbnail *frame : panel->frames())
    QVERIFY(frame->isSelected());
  QTest::mouseClick(panel->bPhotosetPage_DownloadSelected, Qt::LeftButton);
  // One q2 line for each of the 18 ticked frames.
  QCOMPARE(q2Rows(*form).size(), 18);
  QVERIFY(form->labelQueueMessage->text().startsWith(u"18 images added to download queue."_qs));
  QVERIFY(panel->edImageTags2->text().isEmpty());

  // Both conditions are needed: all 18 files can exist while the pipeline still has work to
  // finish.
  QTRY_VERIFY_WITH_TIMEOUT(picturesUnder(pictures_).size() == 18 && form->pipeline()->Idle(), kSaveTimeoutMs);
  const QStringList files = picturesUnder(pictures_);
  for (int index : photostreamPage(1)) {
    const DemoPicture &picture = demoCatalogue().pictures[index];
    // A saved file is matched to its picture by a name that starts with the picture's id, an
    // underscore and its secret.
    const auto file = std::find_if(files.begin(), files.end(), [&](const QString &f) {
      return QFileInfo(f).fileName().startsWith(picture.id + u'_' + picture.secret);
    });
    QVERIFY2(file != files.end(), qPrintable(picture.id));
    QVERIFY2(file->contains(u" [tags] boats"_qs), qPrintable(*file));
    QFile saved(*file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), demoPictureBytes(picture, QString()));
  }
  // Every frame turns "saved" as its picture arrives.
  QTRY_VERIFY(std::all_of(panel->frames().begin(), panel->frames().end(),
                          [](TFrameThumbnail *f) { return f->statusText() == u"saved"; }));
  QCOMPARE(panel->frames().front()->borderColor(), TFrameThumbnail::savedColor());
  QCOMPARE(panel->lblListingStatus->text(), u"18 of 18 saved, 0 queued"_qs);
  // A saved frame cannot be ticked, and saving again queues nothing.
  QTest::mouseClick(panel->frames().front(), Qt::LeftButton, {},
                    panel->frames().front()->imageRect().center());
  QVERIFY(!panel->frames().front()->isSelected());
  // The row count before the second save; an equal count after it proves that no line was added.
  const int rows = form->queueList().count();
  QTest::mouseClick(panel->bPhotosetPage_DownloadSelected, Qt::LeftButton);
  QCOMPARE(form->queueList().count(), rows);
}

void TestSelectionPanel::queuedPageIsMarkedAndNotQueuedAgain()
{
  auto form = openWindow(u"/photos/"_qs + kAccount + u'/');
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  // Paused, so the line stays in q2 while the test looks.
  QTest::mouseClick(form->bPauseQueue, Qt::LeftButton);
  TFrameThumbnail *third = panel->frames()[2];
  // Clicking the image area ticks a single frame, which then shows the ticked border until it is
  // queued.
  QTest::mouseClick(third, Qt::LeftButton, {}, third->imageRect().center());
  QVERIFY(third->isSelected());
  QCOMPARE(third->borderColor(), TFrameThumbnail::tickedColor());
  QTest::mouseClick(panel->bPhotosetPage_DownloadSelected, Qt::LeftButton);
  QCOMPARE(q2Rows(*form).size(), 1);
  // Queueing replaces the ticked look with the queued status, border and accessible description.
  QCOMPARE(third->statusText(), u"queued"_qs);
  QCOMPARE(third->borderColor(), TFrameThumbnail::queuedColor());
  QCOMPARE(QAccessible::queryAccessibleInterface(third)->text(QAccessible::Description), u"queued"_qs);
  QCOMPARE(panel->lblListingStatus->text(), u"0 of 18 saved, 1 queued"_qs);
  // Ticking everything and saving again queues the other 17 only.
  QTest::mouseClick(panel->bPhotosetPage_SelectAll, Qt::LeftButton);
  QTest::mouseClick(panel->bPhotosetPage_DownloadSelected, Qt::LeftButton);
  // Ticking all 18 again adds only the 17 that were not queued, so q2 holds 18 lines and
  // removeDuplicates removes none.
  QCOMPARE(q2Rows(*form).size(), 18);
  QCOMPARE(q2Rows(*form).removeDuplicates(), 0);
  // "select none" unticks all; the marks stay.
  QTest::mouseClick(panel->bPhotosetPage_SelectNone, Qt::LeftButton);
  QVERIFY(!third->isSelected());
  QCOMPARE(third->statusText(), u"queued"_qs);
}

void TestSelectionPanel::sameListingParsedAgainKeepsFramesTicksAndThumbnails()
{
  auto form = openWindow(u"/photos/"_qs + kAccount + u'/');
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  // Waits for every thumbnail to load, so the image kept below is the final one and can be
  // compared after the reload.
  QTRY_VERIFY_WITH_TIMEOUT(std::none_of(panel->frames().begin(), panel->frames().end(),
                                        [](TFrameThumbnail *f) { return f->isLoading(); }),
                           kPageTimeoutMs);
  // A copy of the frame pointers: equality after the reload means the very same widgets were kept,
  // not rebuilt.
  const std::vector<TFrameThumbnail *> before = panel->frames();
  TFrameThumbnail *fifth = before[4];
  fifth->setFocus();
  QTest::keyClick(fifth, Qt::Key_Space); // the keyboard ticks like a click
  QVERIFY(fifth->isSelected());
  const QImage thumbnail = fifth->thumbnail();

  // Reload parses the same listing again; the frames, the tick on the fifth frame and its
  // thumbnail must all survive it.
  QTest::mouseClick(panel->pagingRow->bReload, Qt::LeftButton);
  QCOMPARE(panel->frames(), before);
  QVERIFY(fifth->isSelected());
  QCOMPARE(fifth->thumbnail(), thumbnail);
  QVERIFY(form->panelSelectPictures->isVisible());
}

void TestSelectionPanel::pagingControlsMoveTheBrowser()
{
  auto form = openWindow(u"/photos/"_qs + kAccount + u'/');
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  TPagingRow *row = panel->pagingRow;
  // The photostream address; later pages add "pageN/" to it.
  const QString stream = site_->sitePrefix() + u"/photos/"_qs + kAccount + u'/';

  QTest::mouseClick(row->bPage_Next, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(row->lblCurrentPage->text(), u"2"_qs, kPageTimeoutMs);
  // Page 2 is opened at the stream address followed by "page2/".
  QCOMPARE(form->wbMainBrowser->Get_LastUrl(), stream + u"page2/"_qs);
  QVERIFY(waitForListing(*form, 18));
  // On page 2 the Prev button names page 1.
  QCOMPARE(row->bPage_Prev->text(), u"< 1"_qs);

  QTest::mouseClick(row->bPage_Prev, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(row->lblCurrentPage->text(), u"1"_qs, kPageTimeoutMs);

  // "Goto page" > "4": the last page holds the remaining 12 pictures.
  QTest::mouseClick(row->bGotoPage, Qt::LeftButton);
  // The page list is a submenu of the paging menu and opens by clicking its item.
  clickMenuItem(row->popupPages, row->piGotoPage->menuAction());
  QMenu *pages = row->piGotoPage;
  QCOMPARE(pages->actions().size(), 4);
  // The current page is shown between angle marks.
  QCOMPARE(pages->actions().first()->text(), u"> 1 <"_qs);
  // The fourth item leads to page 4.
  clickMenuItem(pages, pages->actions().at(3));
  QTRY_COMPARE_WITH_TIMEOUT(row->lblCurrentPage->text(), u"4"_qs, kPageTimeoutMs);
  // 66 pictures less 3 full pages of 18 leaves 12.
  QVERIFY(waitForListing(*form, 12));
  QCOMPARE(form->wbMainBrowser->Get_LastUrl(), stream + u"page4/"_qs);
  // There is no page after the last.
  QVERIFY(!row->bPage_Next->isEnabled());

  // "Goto First page" from the menu.
  QTest::mouseClick(row->bGotoPage, Qt::LeftButton);
  clickMenuItem(row->popupPages, row->piFirstPage);
  QTRY_COMPARE_WITH_TIMEOUT(row->lblCurrentPage->text(), u"1"_qs, kPageTimeoutMs);
}

void TestSelectionPanel::savePagesQueuesTheRangeInOrder_data()
{
  QTest::addColumn<QString>("item");
  QTest::addColumn<bool>("shift");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QList<int>>("pages");
  // The window starts on page 2 of 4, so "after" covers pages 2 to 4, "before" pages 1 to 2, and
  // "all" pages 1 to 4; with Shift the item saves only page 2 and asks no question.
  QTest::newRow("pages c to m") << u"piSavePagesAfter"_qs << false
                                << u"Are you sure you want to download pages 2 to 4?"_qs
                                << QList<int>{2, 3, 4};
  QTest::newRow("pages 1 to c") << u"piSavePagesBefore"_qs << false
                                << u"Are you sure you want to download pages 1 to 2?"_qs << QList<int>{1, 2};
  QTest::newRow("all pages") << u"piSavePagesAll"_qs << false
                             << u"Are you sure you want to download all 4 pages?"_qs
                             << QList<int>{1, 2, 3, 4};
  QTest::newRow("shift: this page") << u"piSavePagesAll"_qs << true << QString() << QList<int>{2};
}

void TestSelectionPanel::savePagesQueuesTheRangeInOrder()
{
  QFETCH(QString, item);
  QFETCH(bool, shift);
  QFETCH(QString, question);
  QFETCH(QList<int>, pages);
  // Page 2 is opened so that the ranges before and after the current page differ.
  auto form = openWindow(u"/photos/"_qs + kAccount + u"/page2/"_qs);
  QVERIFY(form);
  TSelectionPanel *panel = waitForListing(*form, 18);
  QVERIFY(panel);
  QTest::mouseClick(form->bPauseQueue, Qt::LeftButton); // the lines stay as queued
  TPagingRow *row = panel->pagingRow;
  QTest::mouseClick(row->bGotoPage, Qt::LeftButton);
  // The menu item is found by the object name given in the data row.
  QAction *action = row->popupPages->findChild<QAction *>(item);
  QVERIFY(action);
  clickMenuItem(row->popupPages, action, shift ? Qt::ShiftModifier : Qt::NoModifier);

  QStringList expected;
  for (int page : pages)
    expected << site_->sitePrefix() + u"/photos/"_qs + kAccount + u"/page"_qs + QString::number(page) + u'/';
  // Waits, since the lines are queued after the question is answered Yes.
  QTRY_COMPARE(q2Rows(*form).size(), pages.size());
  QCOMPARE(questions_, question.isEmpty() ? QStringList{} : QStringList{question});
  // Each page is a listing line ("id:2") with its session file, in page order.
  QStringList queued;
  // Each line starts with the page address before its first "|"; "|id:2|" marks it as a listing
  // line, and the order must match the page order.
  for (const QString &line : form->pipeline()->queues().q2.ToList()) {
    QVERIFY2(line.contains(u"|id:2|"_qs), qPrintable(line));
    queued << line.section(u'|', 0, 0);
  }
  QCOMPARE(queued, expected);
  // One session file in the q2 folder for each queued page.
  QCOMPARE(QDir(env_->sessionFolder() + u"q2"_qs).entryList(QDir::Files).size(), pages.size());
}

void TestSelectionPanel::cancelDuringExpansionLeavesNothingForTheNextStart()
{
  // The first two listing pages arrive slowly, so they are still being read when the user cancels.
  const QString stream = u"/photos/"_qs + kAccount + u'/';
  for (const QString &page : {u"page1/"_qs, u"page2/"_qs})
    site_->setFault(stream + page, DemoFault::slow(2048, 100));
  {
    // The window lives only in this block, so it is destroyed before the session folders are
    // checked.
    auto form = openWindow(stream);
    QVERIFY(form);
    TSelectionPanel *panel = waitForListing(*form, 18);
    QVERIFY(panel);
    TPagingRow *row = panel->pagingRow;
    // Shift asks for the page in the address box, which has no page number here.
    QTest::mouseClick(row->bGotoPage, Qt::LeftButton);
    clickMenuItem(row->popupPages, row->piSavePagesAll, Qt::ShiftModifier);
    // The stream address carries no page number, so Shift posts one notice and queues nothing.
    QCOMPARE(messages_, QStringList{u"current url is not a page"_qs});
    QVERIFY(q2Rows(*form).isEmpty());

    QTest::mouseClick(row->bGotoPage, Qt::LeftButton);
    clickMenuItem(row->popupPages, row->piSavePagesAll);
    // Without Shift, "Save pages" > all queues all 4 pages, after the question is answered Yes.
    QTRY_COMPARE(q2Rows(*form).size(), 4);
    // Cancel only after page 1 has been requested, so it lands while a listing is still being
    // read.
    QTRY_VERIFY_WITH_TIMEOUT(site_->hits(stream + u"page1/"_qs) > 0, kPageTimeoutMs);
    QTRY_VERIFY(form->bCancelDownload->isVisible());
    QTest::mouseClick(form->bCancelDownload, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->pipeline()->Idle(), kSaveTimeoutMs);
    // The page in transfer when the user said yes arrives after the cancel: it must queue nothing.
    QTest::qWait(2500);
    // Still idle after the wait: the late page started no work.
    QVERIFY(form->pipeline()->Idle());
    // No row may stay waiting to run at the next start.
    for (const auto &r : form->queueList().rows())
      QVERIFY2(r.status != u"waiting"_qs, qPrintable(r.caption));
    QVERIFY(picturesUnder(pictures_).isEmpty());
  }
  // The closed window leaves no queue files in q1 or q2.
  QVERIFY(QDir(env_->sessionFolder() + u"q1"_qs).entryList(QDir::Files).isEmpty());
  QVERIFY(QDir(env_->sessionFolder() + u"q2"_qs).entryList(QDir::Files).isEmpty());
  // The next start offers nothing to resume.
  auto again = openWindow(u"/"_qs);
  QVERIFY(again);
  // The check waits until start-up has finished and its timer has stopped, because the resume
  // offer would appear during start-up.
  QTRY_VERIFY(again->programInitialized() && !again->TimerInit->isActive());
  // With empty queues the resume panel stays hidden.
  QVERIFY(again->panelQueueMessage2->isHidden());
}

void TestSelectionPanel::pageReportPostsItsFields()
{
  // The home page holds neither a picture nor a listing: its sheet offers the report.
  auto form = openWindow(u"/"_qs);
  QVERIFY(form);
  QPushButton *report = form->pageKindPanels->bSubmitPage1;
  // The report button is checked only once the page has been parsed and the page-kind sheet
  // chosen.
  QTRY_VERIFY_WITH_TIMEOUT(form->browserHandlers()->documentParsed, kPageTimeoutMs);
  QVERIFY(report->isVisible());

  // Declining first: the question must be asked, and nothing may reach the site.
  answer_ = QMessageBox::No;
  QTest::mouseClick(report, Qt::LeftButton);
  QCOMPARE(questions_.size(), 1);
  QVERIFY(questions_.first().startsWith(u"The program did not identify any pictures on this page."_qs));
  QVERIFY(site_->received().isEmpty());

  answer_ = QMessageBox::Yes;
  QTest::mouseClick(report, Qt::LeftButton);
  QVERIFY(site_->waitForReceived(1, 10000));
  const DemoReceivedRequest got = site_->received().first();
  QCOMPARE(got.path, u"/FlickrSubmitPage.aspx"_qs);
  QStringList names;
  for (const auto &field : got.fields)
    names << field.first;
  // The field names and their order are part of the request the site receives.
  QCOMPARE(names, (QStringList{u"app_version"_qs, u"page_url"_qs, u"page_source"_qs, u"page_ajax"_qs,
                               u"ie_version"_qs}));
  // page_url is the address box's text, page_source is the whole page markup, and ie_version must
  // parse as a positive number.
  QCOMPARE(got.fields.at(1).second, form->edURL->text());
  QVERIFY2(got.fields.at(2).second.contains(u"</body>"_qs, Qt::CaseInsensitive),
           qPrintable(got.fields.at(2).second.left(300)));
  QVERIFY2(got.fields.at(4).second.toInt() > 0, qPrintable(got.fields.at(4).second));
  QTRY_VERIFY(messages_.contains(u"Thank you!"_qs));

  // Without a reachable service the user is told, and may try again.
  site_->stop();
  messages_.clear();
  QTest::mouseClick(report, Qt::LeftButton);
  QTRY_VERIFY(messages_.contains(u"Page url could not be submitted"_qs));
}

void TestSelectionPanel::listingWithoutAltTextShowsOneNotice()
{
  // The "noalt=1" query asks the demo site for the listing without alt text on its pictures.
  auto form = openWindow(u"/photos/"_qs + kAccount + u"/tags/boats/?view=para;page=1&noalt=1"_qs);
  QVERIFY(form);
  QTRY_VERIFY_WITH_TIMEOUT(form->browserHandlers()->documentParsed, kPageTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(!messages_.isEmpty(), kPageTimeoutMs);
  // A short extra wait lets a second notice arrive, so the count of 1 proves that the notice is
  // shown only once.
  QTest::qWait(300);
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_.first().startsWith(u"p202"_qs), qPrintable(messages_.first()));
}

int main(int argc, char **argv)
{
  // Runs every private slot of the class as a test, with init before each one and cleanup after
  // it.
  return RunWindowTests<TestSelectionPanel>(argc, argv);
}
#include "test_selection_panel.moc"
