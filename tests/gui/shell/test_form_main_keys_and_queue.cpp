// The window driven by keyboard and mouse as a new user drives it: Tab through the top bar to
// "Save picture" and Enter there; "delete" on the row in transfer; the queue panel's place over a
// restricted picture's page, and what the window says about that page.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "library/pictures_db.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_lines.h"
#include "pipeline/queue_list_model.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/unrecognised_page_hint.h"
#include "recognition/web_browser_k.h"
#include "settings/app_settings.h"
#include "settings/settings_panel.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>

using namespace pictavo;

namespace {

const DemoPicture &privatePicture()
{
  for (const DemoPicture &p : demoCatalogue().pictures)
    if (p.isPrivate)
      return p;
  qFatal("the demo catalogue has no private picture");
}

QString focusName()
{
  QWidget *w = QApplication::focusWidget();
  return w ? w->objectName() : QString();
}

// Answers the next modal input box as a user does: types the text and presses Enter.
void answerInputBox(const QString &text)
{
  QTimer::singleShot(0, [text] {
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 10000);
    auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    auto *box = dialog->findChild<QLineEdit *>();
    QVERIFY(box);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  });
}

// The link's place in the page, in the window's coordinates (the page's script measures it).
QRect linkRectInWindow(TFormMain &form, const QString &selector)
{
  QRect rect;
  bool done = false;
  const QString script =
      QStringLiteral(
          "(function(){var e=document.querySelector('%1');if(!e)return null;var r=e.getBoundingClientRect();"
          "return [r.left,r.top,r.width,r.height];})()")
          .arg(selector);
  form.wbMainBrowser->page()->runJavaScript(script, [&](const QVariant &v) {
    const QVariantList l = v.toList();
    if (l.size() == 4)
      rect = QRect(int(l[0].toDouble()), int(l[1].toDouble()), int(l[2].toDouble()), int(l[3].toDouble()));
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000) || rect.isNull())
    return QRect();
  return QRect(form.wbMainBrowser->mapTo(&form, rect.topLeft()), rect.size());
}

} // namespace

class TestFormMainKeysAndQueue : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void tabReachesSaveAndEnterSaves();
  void deletingTheRowInTransferLeavesNothing();
  void restrictedPageSaysItNeedsApproval();
  void queuePanelLeavesThePageUncovered();
  void unreachableSiteIsSaidOnTheRowAndInTheStatusBar_data();
  void unreachableSiteIsSaidOnTheRowAndInTheStatusBar();

private:
  std::unique_ptr<TFormMain> openOn(DemoSite &site, const QString &pagePath);

  std::unique_ptr<ShellTestEnv> env_;
  QStringList messages_;
};

void TestFormMainKeysAndQueue::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  messages_.clear();
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
}

void TestFormMainKeysAndQueue::cleanup()
{
  SetMessageHandler({});
  env_.reset();
}

std::unique_ptr<TFormMain> TestFormMainKeysAndQueue::openOn(DemoSite &site, const QString &pagePath)
{
  TFormMain::Config config = formConfig(*env_, site.sitePrefix());
  config.samplePagePath = pagePath;
  auto form = std::make_unique<TFormMain>(config);
  QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
  form->show();
  form->activateWindow();
  if (!QTest::qWaitForWindowActive(form.get()) || !QTest::qWaitFor([&] { return parsed.count() > 0; }, 30000))
    return nullptr;
  // The first start opens the settings panel; the user closes it.
  if (form->panelSettings->isVisible())
    QTest::mouseClick(form->panelSettings->captionButton(), Qt::LeftButton);
  return form;
}

void TestFormMainKeysAndQueue::tabReachesSaveAndEnterSaves()
{
  DemoSite site;
  QVERIFY(site.start());
  const DemoPicture &picture = demoCatalogue().pictures.first();
  auto form = openOn(site, QUrl(site.picturePageUrl(picture)).path());
  QVERIFY(form);
  QTRY_VERIFY(form->pageKindPanels->bSaveImage->isEnabled());
  const QString pictures = env_->path(u"pictures"_qs);
  form->pipeline()->setFolders(pictures, QString());

  // From the address box on, Tab visits the top bar in reading order and arrives at "Save picture".
  form->edURL->setFocus();
  QTRY_COMPARE(focusName(), u"edURL"_qs);
  QStringList visited{focusName()};
  for (int i = 0; i < 40 && focusName() != u"bSaveImage"; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << focusName();
  }
  QVERIFY2(visited.endsWith(u"bSaveImage"_qs), qPrintable(visited.join(u", ")));
  const QStringList order{u"edURL"_qs,       u"bOpenURL"_qs,    u"edSearchTerm"_qs,      u"edImageID"_qs,
                          u"edImageName"_qs, u"edImageTags"_qs, u"cbImageSizeToSave"_qs, u"bSaveImage"_qs};
  qsizetype at = -1;
  for (const QString &name : order) {
    const qsizetype next = visited.indexOf(name, at + 1);
    QVERIFY2(next > at, qPrintable(name + u" out of order in: "_qs + visited.join(u", ")));
    at = next;
  }
  // The size box gives the focus keys back: Shift+Tab into it, Down chooses, Tab leaves it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(focusName(), u"cbImageSizeToSave"_qs);
  form->pageKindPanels->cbImageSizeToSave->setCurrentIndex(0);
  QTest::keyClicks(form->pageKindPanels->cbImageSizeToSave, u"xO"_qs); // typing is ignored
  QCOMPARE(form->pageKindPanels->cbImageSizeToSave->currentIndex(), 0);
  QTest::keyClick(form->pageKindPanels->cbImageSizeToSave, Qt::Key_Down);
  QCOMPARE(form->pageKindPanels->cbImageSizeToSave->currentIndex(), 1);
  QCOMPARE(form->settings()->ImageSizeIndex(), 1);
  QTest::keyClick(form->pageKindPanels->cbImageSizeToSave, Qt::Key_Tab);
  QCOMPARE(focusName(), u"bSaveImage"_qs);

  // Enter on "Save picture" saves the picture at the size chosen.
  QTest::keyClick(form->pageKindPanels->bSaveImage, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(picturesUnder(pictures).size() == 1 && form->pipeline()->Idle(), 60000);
  const QString name = QFileInfo(picturesUnder(pictures).constFirst()).fileName();
  QVERIFY2(name.startsWith(picture.id + u'_' + picture.secret + u' '), qPrintable(name));
  QVERIFY2(name.endsWith(u"_L.jpg"_qs), qPrintable(name));
}

void TestFormMainKeysAndQueue::deletingTheRowInTransferLeavesNothing()
{
  DemoSite site;
  QVERIFY(site.start());
  const QList<DemoPicture> &all = demoCatalogue().pictures;
  const DemoPicture &slow = all.at(0);
  const DemoPicture &next = all.at(1);
  // Small pieces slowly: the transfer would run for many seconds.
  const QString slowUrl = site.pictureUrl(slow, u"o"_qs);
  site.setFault(QUrl(slowUrl).path(), DemoFault::slow(1024, 100));
  auto form = openOn(site, QUrl(site.picturePageUrl(next)).path());
  QVERIFY(form);
  Pipeline &pipeline = *form->pipeline();
  const QString pictures = env_->path(u"pictures"_qs);
  pipeline.setFolders(pictures, QString());

  const auto queue = [&](const DemoPicture &p, const QString &url) {
    const PictureLine line{url, p.id + u'_' + p.secret + u" picture "_qs + p.id, u"O"_qs,
                           site.picturePageUrl(p), pictures};
    const QString text = FormatPictureLine(line);
    QVERIFY(EnqueueLine(pipeline.queues(), &pipeline.session(), QueueId::Q1, SessionFileKind::SavedPicture,
                        text));
    form->AddToListViewQueue(url, text);
  };
  queue(slow, slowUrl);
  // The transfer is under way: bytes are arriving.
  QTRY_VERIFY_WITH_TIMEOUT(form->labelDownloading->text().contains(u" of "_qs), 30000);
  QCOMPARE(form->queueList().row(0).status, u"<working>"_qs);

  // The user deletes it: "delete", the picture's id, Enter.
  answerInputBox(slow.id + u'_' + slow.secret);
  QTest::mouseClick(form->bRemoveFromQueue, Qt::LeftButton);
  QCOMPARE(form->queueList().row(0).status, u"canceled"_qs);
  QCOMPARE(pipeline.queues().q1.Count(), 0);
  QVERIFY(filesUnder(env_->sessionFolder() + u"q1"_qs).isEmpty());

  // The worker leaves the deleted transfer and goes on with the next line at once; the deleted
  // picture never shows up (had its transfer gone on, it would have been saved first).
  queue(next, site.pictureUrl(next, u"o"_qs));
  QTRY_VERIFY_WITH_TIMEOUT(picturesUnder(pictures).size() == 1 && pipeline.Idle(), 60000);
  const QString saved = picturesUnder(pictures).constFirst();
  QVERIFY2(QFileInfo(saved).fileName().startsWith(next.id), qPrintable(saved));
  // The file takes its name before the worker reports it to the library: wait for the report.
  QTRY_VERIFY(!pipeline.picturesDb().FindLocalFile(next.id + u'_' + next.secret).isEmpty());
  QVERIFY(pipeline.picturesDb().FindLocalFile(slow.id + u'_' + slow.secret).isEmpty());
  QCOMPARE(form->queueList().row(form->queueList().count() - 1).status, u"canceled"_qs);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

void TestFormMainKeysAndQueue::unreachableSiteIsSaidOnTheRowAndInTheStatusBar_data()
{
  QTest::addColumn<bool>("picturePage");
  QTest::newRow("a picture file") << false;
  QTest::newRow("a picture page") << true;
}

void TestFormMainKeysAndQueue::unreachableSiteIsSaidOnTheRowAndInTheStatusBar()
{
  QFETCH(bool, picturePage);
  DemoSite site;
  QVERIFY(site.start());
  auto form = openOn(site, QUrl(site.picturePageUrl(demoCatalogue().pictures.first())).path());
  QVERIFY(form);
  Pipeline &pipeline = *form->pipeline();
  const QString pictures = env_->path(u"pictures"_qs);
  pipeline.setFolders(pictures, QString());

  // Nothing answers at the address the line names.
  QString caption;
  if (picturePage) {
    const QString page = kNowhere + u"/photos/orvane/123/"_qs;
    QCOMPARE(pipeline.QueuePicturePage(form->queueList(), page, 0, QString(), pictures), Pipeline::QueueResult::Queued);
    caption = u"Q2: "_qs + page;
  } else {
    caption = kNowhere + u"/123_abc_o.jpg"_qs;
    const QString text = FormatPictureLine(PictureLine{caption, u"123_abc away"_qs, u"O"_qs,
                                                       kNowhere + u"/photos/orvane/123/"_qs, pictures});
    QVERIFY(EnqueueLine(pipeline.queues(), &pipeline.session(), QueueId::Q1, SessionFileKind::SavedPicture, text));
    form->AddToListViewQueue(caption, text);
  }
  const QString said = u"cannot reach the photo site: "_qs;
  const QAbstractItemModel *rows = form->lvQueue->model();
  const auto rowStatus = [&] { return rows->index(0, QueueListModel::StatusColumn).data().toString(); };
  QTRY_VERIFY2_WITH_TIMEOUT(rowStatus().startsWith(u"failed: "_qs + said), qPrintable(rowStatus()), 30000);
  QCOMPARE(rows->index(0, QueueListModel::PictureColumn).data().toString(), caption);
  QVERIFY(form->queueList().row(0).status == kStatusFailed || form->queueList().row(0).status == kStatusWorking);
  QVERIFY2(form->statusPage->text().startsWith(said), qPrintable(form->statusPage->text()));
}

void TestFormMainKeysAndQueue::restrictedPageSaysItNeedsApproval()
{
  DemoSite site;
  QVERIFY(site.start());
  const DemoPicture &picture = privatePicture();
  auto form = openOn(site, QUrl(site.picturePageUrl(picture)).path());
  QVERIFY(form);
  PageKindPanels *panels = form->pageKindPanels;
  QTRY_COMPARE(panels->currentSheet(), panels->ts2);
  QCOMPARE(panels->labelUnrecognized->text(), kRestrictedPictureText);
  QVERIFY(panels->bSubmitPage1->isHidden());

  // Any other page the program cannot read gets the usual request and the report button.
  QSignalSpy parsed(form->browserHandlers(), &MainBrowserHandlers::pageParsed);
  form->edURL->selectAll();
  QTest::keyClicks(form->edURL, site.sitePrefix() + u"/no/such/page/"_qs);
  QTest::keyClick(form->edURL, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(parsed.count() > 0, 30000);
  QTRY_COMPARE(panels->labelUnrecognized->text(), kUnrecognisedPageText);
  QVERIFY(!panels->bSubmitPage1->isHidden());
}

void TestFormMainKeysAndQueue::queuePanelLeavesThePageUncovered()
{
  DemoSite site;
  QVERIFY(site.start());
  auto form = openOn(site, QUrl(site.picturePageUrl(privatePicture())).path());
  QVERIFY(form);
  const QRect link = linkRectInWindow(*form, u"a.confirmation_button"_qs);
  QVERIFY(!link.isEmpty());

  // The queue panel comes up with its first row.
  form->AddToListViewQueue(kNowhere + u"/a.jpg"_qs, u"x|y|O|z|"_qs);
  TCaptionPanelK *panel = form->panelQueueStatus;
  QTRY_VERIFY(panel->isVisible());
  QVERIFY2(
      !panel->geometry().intersects(link),
      qPrintable(u"%1,%2 %3x%4"_qs.arg(panel->x()).arg(panel->y()).arg(panel->width()).arg(panel->height())));
  // Over the bottom right corner, above the status bar.
  QVERIFY(panel->geometry().right() < form->width());
  QVERIFY(panel->geometry().bottom() < form->statusBar()->mapTo(form.get(), QPoint(0, 0)).y());
  QVERIFY(panel->geometry().right() > form->width() - 50);
  // The "Yes, show me this picture" link still takes the click.
  QVERIFY(form->childAt(link.center()) != nullptr);
  QVERIFY(!panel->geometry().contains(link.center()));

  // The window grows: the panel keeps to the corner.
  form->resize(form->width() + 100, form->height() + 60);
  QTRY_VERIFY(panel->geometry().right() > form->width() - 50);

  // The user drags it elsewhere: that place is kept, through resizes and hiding and showing.
  QWidget *bar = panel->captionBar();
  const QPoint grab(20, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, grab);
  QTest::mouseMove(bar, grab + QPoint(-200, -100));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grab + QPoint(-200, -100));
  const QPoint placed = panel->pos();
  form->resize(form->width() - 40, form->height() - 20);
  QTest::mouseClick(panel->captionButton(), Qt::LeftButton);
  QVERIFY(panel->isHidden());
  form->AddToListViewQueue(kNowhere + u"/b.jpg"_qs, u"x|y|O|z|"_qs);
  QTRY_VERIFY(panel->isVisible());
  QCOMPARE(panel->pos(), placed);
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestFormMainKeysAndQueue>(argc, argv);
}
#include "test_form_main_keys_and_queue.moc"
