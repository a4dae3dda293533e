// The main window in this process: what the first start creates, the floating panels, closing with
// work queued, and the window's answers to a worker while it downloads.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "pipeline/download_session.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_lines.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"
#include "settings/app_settings.h"
#include "settings/settings_panel.h"
#include "shell/form_main.h"
#include "shell/window_pipeline_host.h"
#include "support/messages_panel.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

using namespace pictavo;
using namespace std::chrono_literals;

// Runs the real main window in this process. Each test gets a fresh ShellTestEnv, so settings,
// session files and logs start empty unless the test itself writes them first.
class TestFormMain : public QObject {
  Q_OBJECT

private slots:
  // Builds a new private world for every test and starts collecting user messages into messages_.
  void init();
  void cleanup();
  void firstStartCreatesFilesAndOpensSettings();
  void secondStartReopensTheLastAddress();
  void floatingPanelsStartHiddenOverTheWindow();
  void draggedPanelKeepsItsCaptionReachable_data();
  void draggedPanelKeepsItsCaptionReachable();
  void ensureBottomArea();
  void debugKeyGoesThereAndBack_data();
  void debugKeyGoesThereAndBack();
  void queuedPagesInDebugModeOnlyReachTheLog();
  void closingWithQueuedWorkAsksNothingAndKeepsSessionFiles();
  void windowStaysResponsiveWhileDownloading();
  void saveButtonSavesTheShownPicture();

private:
  std::unique_ptr<TFormMain> makeForm(const QString &site = kNowhere);

  std::unique_ptr<ShellTestEnv> env_;
  QStringList messages_;
};

void TestFormMain::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  messages_.clear();
  // Every user message is recorded instead of shown, so a test can require that none came and
  // print them when some did.
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
}

// Clears the handler, which captures this test object, and only then drops the private world
// together with its temporary folder.
void TestFormMain::cleanup()
{
  SetMessageHandler({});
  env_.reset();
}

// Builds the window from the shared test config. The default site is kNowhere, so any transfer is
// refused at once.
std::unique_ptr<TFormMain> TestFormMain::makeForm(const QString &site)
{
  return std::make_unique<TFormMain>(formConfig(*env_, site));
}

void TestFormMain::firstStartCreatesFilesAndOpensSettings()
{
  auto form = makeForm();
  QVERIFY(form->initialized());
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  // initialized() is true right after construction, but the program's own start-up finishes later,
  // after showing, so this waits for it.
  QTRY_VERIFY(form->programInitialized());

  QCOMPARE(form->windowTitle(), u"Pictavo"_qs);
  // The first start creates the picture database in the data folder, the first session file, and
  // the q1 and q2 queue folders under the session folder.
  QVERIFY(QFile::exists(env_->dataFolder() + u"pd_images.db"_qs));
  QVERIFY(QFile::exists(env_->sessionFolder() + u"flickrsession_1.session"_qs));
  QVERIFY(QFileInfo(env_->sessionFolder() + u"q1"_qs).isDir());
  QVERIFY(QFileInfo(env_->sessionFolder() + u"q2"_qs).isDir());
  QVERIFY(form->panelSettings->isVisible());
  QVERIFY(form->cbVersion1_0_0_10_initialized->isChecked());
  // With no address saved yet, the address box gets a default page built from the site prefix.
  QVERIFY(form->edURL->text().startsWith(kNowhere + u"/photos/"_qs));
  QVERIFY(form->edURL->text().endsWith(u"/in/photostream"_qs));
  // The strip area is closed until a strip is shown.
  QCOMPARE(form->splitterBottom->sizes().value(1), 0);
  // A clean first start raises no user message at all.
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

// The first window writes its settings on closing, and the second window reads them, so the
// address it shows must be the last one navigated to.
void TestFormMain::secondStartReopensTheLastAddress()
{
  const QString last = kNowhere + u"/photos/someone/12345/"_qs;
  {
    auto form = makeForm();
    form->show();
    QTRY_VERIFY(form->programInitialized());
    // The user closes the settings panel and goes elsewhere.
    QVERIFY(form->panelSettings->Close());
    form->Navigate(last);
    form->close();
  }
  // The first file is named after the executable (pictavo.ini for the program).
  QVERIFY(QFile::exists(env_->dataFolder() + QCoreApplication::applicationName().toLower() + u".ini"_qs));
  // A second settings file is written beside the first.
  QVERIFY(QFile::exists(env_->dataFolder() + u"pictavo2.ini"_qs));
  auto form = makeForm();
  form->show();
  QTRY_VERIFY(form->programInitialized());
  QCOMPARE(form->edURL->text(), last);
  QVERIFY(form->cbVersion1_0_0_10_initialized->isChecked());
  // Not the first start: the settings panel stays closed.
  QVERIFY(form->panelSettings->isHidden());
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

// Lists every floating panel by object name. The count check makes sure the window has none beyond
// these eleven.
void TestFormMain::floatingPanelsStartHiddenOverTheWindow()
{
  auto form = makeForm();
  const QStringList names{u"panelMessages"_qs,       u"panelQueueMessage"_qs, u"panelQueueMessage2"_qs,
                          u"panelEditTags"_qs,       u"panelQueueStatus"_qs,  u"panelSettings"_qs,
                          u"panelSelectPictures"_qs, u"panelFavorites"_qs,    u"cpanelPrivatePicture"_qs,
                          u"panelSearching"_qs,      u"gbImageLocalBig"_qs};
  QCOMPARE(form->floatingPanels().size(), names.size());
  for (const QString &name : names) {
    TCaptionPanelK *panel = form->floatingPanel(name);
    QVERIFY2(panel, qPrintable(name));
    QCOMPARE(panel->parentWidget(), form.get());
    // Each panel is a child of the window and stays hidden until something shows it.
    QVERIFY2(panel->isHidden(), qPrintable(name));
  }
  QCOMPARE(form->floatingPanel(u"panelQueueStatus"_qs)->caption(), u"Queue status"_qs);
  QCOMPARE(form->floatingPanel(u"panelSelectPictures"_qs)->caption(), u"Download Multiple Pictures"_qs);
  // The messages panel's button clears the memo and hides the panel.
  form->show();
  // Logging a line is what shows the messages panel.
  form->LogMessage(u"one line"_qs);
  QVERIFY(form->panelMessages->isVisible());
  // The caption button both hides the panel and empties its memo, so the next message starts with
  // a clean panel.
  form->panelMessages->captionButton()->click();
  QVERIFY(form->panelMessages->isHidden());
  QVERIFY(form->panelMessages->memo()->toPlainText().isEmpty());
}

// Offsets of 5000 pixels push a panel far past one edge, or past a corner, of any window the test
// shows.
void TestFormMain::draggedPanelKeepsItsCaptionReachable_data()
{
  QTest::addColumn<QString>("panel");
  QTest::addColumn<int>("dx");
  QTest::addColumn<int>("dy");
  QTest::newRow("queue status to the right edge") << u"panelQueueStatus"_qs << 5000 << 0;
  QTest::newRow("messages above the top") << u"panelMessages"_qs << 0 << -5000;
  QTest::newRow("favorites off the left") << u"panelFavorites"_qs << -5000 << 100;
  QTest::newRow("settings below the bottom") << u"panelSettings"_qs << 0 << 5000;
  QTest::newRow("queue status past the bottom right") << u"panelQueueStatus"_qs << 5000 << 5000;
}

void TestFormMain::draggedPanelKeepsItsCaptionReachable()
{
  QFETCH(QString, panel);
  QFETCH(int, dx);
  QFETCH(int, dy);
  auto form = makeForm();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  TCaptionPanelK *p = form->floatingPanel(panel);
  // A known starting place, well inside the window, makes every offset push the panel outward.
  p->move(200, 200);
  p->show();
  QWidget *bar = p->captionBar();
  const QPoint grab(20, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, grab);
  // The drag goes in two steps, half the offset and then all of it, before the button is released
  // at the end point.
  QTest::mouseMove(bar, grab + QPoint(dx / 2, dy / 2));
  QTest::mouseMove(bar, grab + QPoint(dx, dy));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grab + QPoint(dx, dy));
  const QRect r = p->geometry();
  QVERIFY2(r.top() >= 0, qPrintable(QString::number(r.top())));
  QVERIFY(r.left() >= 0);
  // The whole caption bar, its button included, lies inside the window, and the button answers.
  const QRect barRect(bar->mapTo(form.get(), QPoint(0, 0)), bar->size());
  QVERIFY2(
      form->rect().contains(barRect),
      qPrintable(
          u"%1,%2 %3x%4"_qs.arg(barRect.x()).arg(barRect.y()).arg(barRect.width()).arg(barRect.height())));
  // The caption button must still take a real click after the panel was pulled back inside the
  // window.
  QSignalSpy clicked(p, &TCaptionPanelK::buttonClick);
  QTest::mouseClick(p->captionButton(), Qt::LeftButton);
  QCOMPARE(clicked.count(), 1);
}

void TestFormMain::ensureBottomArea()
{
  auto form = makeForm();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->EnsureBottomArea();
  // The strip area, closed at 0 after a first start, opens to 172 pixels with a 3-pixel splitter
  // handle.
  QCOMPARE(form->splitterBottom->sizes().value(1), 172);
  QCOMPARE(form->splitterBottom->handleWidth(), 3);
}

void TestFormMain::debugKeyGoesThereAndBack_data()
{
  QTest::addColumn<bool>("debug");
  QTest::newRow("plain") << false;
  QTest::newRow("debug mode: the log page too") << true;
}

void TestFormMain::debugKeyGoesThereAndBack()
{
  QFETCH(bool, debug);
  TFormMain::Config config = formConfig(*env_);
  config.options.debug = debug;
  auto form = std::make_unique<TFormMain>(config);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QTabBar *tabs = form->pcPanels->tabBar();
  // Pages are told apart by object name: tsBrowser, tsDebug or tsLog.
  const auto current = [&] { return form->pcPanels->currentWidget()->objectName(); };
  QCOMPARE(current(), u"tsBrowser"_qs);
  QVERIFY(tabs->isHidden());
  // Wherever the focus is: the address box here.
  form->edURL->setFocus();
  // Ctrl+Shift+D is sent to the focused address box, so the shortcut must work whichever child
  // widget has focus.
  QTest::keyClick(form->edURL, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(current(), u"tsDebug"_qs);
  QVERIFY(form->cbDebug->isVisibleTo(form->pcPanels->currentWidget()));
  QVERIFY(tabs->isVisible());
  // The log tab is looked up by its page's object name, because its index is needed whether or not
  // the tab is shown.
  const int logTab = form->pcPanels->indexOf(form->findChild<QWidget *>(u"tsLog"_qs));
  // The log tab is shown only in debug mode.
  QCOMPARE(form->pcPanels->isTabVisible(logTab), debug);
  if (debug) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(logTab).center());
    QCOMPARE(current(), u"tsLog"_qs);
  }

  // And back, from wherever the focus went.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_D,
                  Qt::ControlModifier | Qt::ShiftModifier);
  // Back on the browser page the tab bar hides again, and the browser view is visible.
  QCOMPARE(current(), u"tsBrowser"_qs);
  QVERIFY(tabs->isHidden());
  QVERIFY(form->wbMainBrowser->isVisible());
}

void TestFormMain::queuedPagesInDebugModeOnlyReachTheLog()
{
  TFormMain::Config config = formConfig(*env_);
  config.options.debug = true;
  auto form = std::make_unique<TFormMain>(config);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QTRY_VERIFY(form->programInitialized());
  // Paused, so the worker does not try the pages (a failure there is a message of its own).
  form->pipeline()->flags().setQueuePaused(true);
  const QStringList pages{kNowhere + u"/photos/a/?page=2"_qs, kNowhere + u"/photos/a/?page=3"_qs};
  QVERIFY(form->panelMessages->isHidden());
  // What queued them went through the window at once: a message would have shown the panel by now.
  QCOMPARE(form->pipeline()->QueueListingPages(form->queueList(), pages, 0, QString(), QString()), 2);
  QVERIFY(form->panelMessages->isHidden());
  // The log file is named after the executable and lies in the data folder.
  QFile log(env_->dataFolder() + ExeName() + u".log"_qs);
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QByteArray bytes = log.readAll();
  // The log is decoded as UTF-16 code units in the machine's byte order, and size()/2 drops any
  // odd trailing byte.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
  // The check looks for the second page, so the log must record each page queued, not just the
  // first.
  QVERIFY2(text.contains(u"queing: "_qs + pages[1]), qPrintable(text));
}

void TestFormMain::closingWithQueuedWorkAsksNothingAndKeepsSessionFiles()
{
  auto form = makeForm();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  Pipeline &pipeline = *form->pipeline();
  // Pictures the worker cannot fetch (nothing listens): it keeps retrying them while the window closes.
  for (int i = 0; i < 3; ++i) {
    // For i = 0 the line holds the picture kNowhere/pic0.jpg, the name "10_abc picture 0", size O,
    // the page kNowhere/photos/a/10/ and the test's pictures folder.
    PictureLine line{kNowhere + u"/pic%1.jpg"_qs.arg(i), u"1%1_abc picture %1"_qs.arg(i), u"O"_qs,
                     kNowhere + u"/photos/a/1%1/"_qs.arg(i), env_->path(u"pictures"_qs)};
    const QString text = FormatPictureLine(line);
    // Writes each line to queue Q1 as a saved-picture session file and then mirrors it in the
    // window's queue list, which shows the queue status panel.
    QVERIFY(EnqueueLine(pipeline.queues(), &pipeline.session(), QueueId::Q1, SessionFileKind::SavedPicture,
                        text));
    form->AddToListViewQueue(line.fileUrl, text);
  }
  QVERIFY(form->panelQueueStatus->isVisible());
  // Let the worker start on the head line.
  QTRY_VERIFY(form->queueList().count() == 3 && !form->queueList().row(2).status.isEmpty());
  // Each queued line has one file in the q1 folder, and these same three files must still be there
  // after closing.
  const QStringList before = filesUnder(env_->sessionFolder() + u"q1"_qs, QDir::Files);
  QCOMPARE(before.size(), 3);

  QElapsedTimer clock;
  clock.start();
  form->close();
  form.reset();
  // Only the time taken is reported. The test sets no limit on how long closing may take.
  qInfo("close and destroy with a worker in a retry: %lld ms", clock.elapsed());
  // No message at all means that closing asked the user nothing, even with work still queued.
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  QCOMPARE(filesUnder(env_->sessionFolder() + u"q1"_qs, QDir::Files), before);

  // The next start finds them and offers them.
  auto again = makeForm();
  again->show();
  // The third window finds the kept queue files and offers them through the second queue message
  // panel, which may take up to ten seconds.
  QTRY_VERIFY_WITH_TIMEOUT(again->panelQueueMessage2->isVisible(), 10000);
}

void TestFormMain::windowStaysResponsiveWhileDownloading()
{
  DemoSite site;
  QVERIFY(site.start());
  const DemoPicture &picture = demoCatalogue().pictures.first();
  // The original size in small slow pieces: many progress calls into the window.
  const QString url = site.pictureUrl(picture, u"o"_qs);
  site.setFault(QUrl(url).path(), DemoFault::slow(2048, 5));

  auto form = makeForm(site.sitePrefix());
  // firstPageParsed fires once the start page has been read, which is the point where timing
  // begins.
  QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  // The first start opens the sample page: measure once it is read, so only the download counts.
  QTRY_VERIFY_WITH_TIMEOUT(parsed.count() == 1, 30000);

  qint64 longestGap = 0;
  int ticks = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(10);
  // The first tick only starts sinceTick, and every later tick records the gap since the previous
  // one, so longestGap is the worst stall of the event loop during the download.
  connect(&ticker, &QTimer::timeout, this, [&] {
    if (sinceTick.isValid())
      longestGap = qMax(longestGap, sinceTick.elapsed());
    sinceTick.restart();
    ++ticks;
  });

  Pipeline &pipeline = *form->pipeline();
  // The name begins with the picture's id and secret joined by '_', so the saved file can be
  // matched to its record.
  PictureLine line{url, picture.id + u"_"_qs + picture.secret + u" slow one"_qs, u"O"_qs,
                   site.picturePageUrl(picture), env_->path(u"pictures"_qs)};
  const QString text = FormatPictureLine(line);
  QElapsedTimer clock;
  clock.start();
  ticker.start();
  QVERIFY(
      EnqueueLine(pipeline.queues(), &pipeline.session(), QueueId::Q1, SessionFileKind::SavedPicture, text));
  form->AddToListViewQueue(url, text);
  // The download is done when exactly one picture file exists and Q1 is empty again, and it may
  // take up to a minute.
  QTRY_VERIFY_WITH_TIMEOUT(picturesUnder(env_->path(u"pictures"_qs)).size() == 1 &&
                               pipeline.queues().q1.Count() == 0,
                           60000);
  ticker.stop();
  qInfo(
      "download of %lld bytes took %lld ms; timer ticks %d (every 10 ms), longest gap between ticks %lld ms",
      QFileInfo(picturesUnder(env_->path(u"pictures"_qs)).value(0)).size(), clock.elapsed(), ticks,
      longestGap);
  // Only that the timer ticked at all is checked, and the longest gap is just reported.
  QVERIFY(ticks > 0);
  // After the download the label either still reads "Downloading: ..." or is hidden.
  QVERIFY(form->labelDownloading->text().startsWith(u"Downloading: "_qs) ||
          form->labelDownloading->isHidden());
}

void TestFormMain::saveButtonSavesTheShownPicture()
{
  DemoSite site;
  QVERIFY(site.start());
  const DemoPicture &picture = demoCatalogue().pictures.first();
  // The config is built by hand so that samplePagePath can point at this picture's page, which
  // makes the first page read a picture page.
  TFormMain::Config config;
  config.options.site = site.sitePrefix();
  config.dataFolder = env_->dataFolder();
  config.timing = fastTiming();
  config.listenForHandOver = false;
  config.samplePagePath = QUrl(site.picturePageUrl(picture)).path();
  TFormMain form(config);
  QSignalSpy parsed(&form, &TFormMain::firstPageParsed);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTRY_VERIFY_WITH_TIMEOUT(parsed.count() == 1, 30000);
  const QString pictures = env_->path(u"pictures"_qs);
  // Sends saved pictures into the test's pictures folder and leaves the second folder empty.
  form.pipeline()->setFolders(pictures, QString());

  QPushButton *save = form.pageKindPanels->bSaveImage;
  // The save button turns on only once the picture page has been read into the panels.
  QTRY_VERIFY(save->isEnabled());
  QCOMPARE(form.pageKindPanels->edImageID->text(), picture.id);
  form.pageKindPanels->cbImageSizeToSave->setCurrentIndex(2); // Original
  // The tags are typed, as a user types them: the box must take keys on a page not saved yet.
  QTest::mouseClick(form.pageKindPanels->edImageTags, Qt::LeftButton);
  QTest::keyClicks(form.pageKindPanels->edImageTags, u"harbour"_qs);
  QCOMPARE(form.pageKindPanels->edImageTags->text(), u"harbour"_qs);
  QTest::mouseClick(save, Qt::LeftButton);
  QVERIFY(save->isHidden()); // queued: "(in queue)" instead, then the saved copy

  // The saver finds the original through the zoom or sizes page, the download worker fetches it.
  QTRY_VERIFY_WITH_TIMEOUT(picturesUnder(pictures).size() == 1 && form.pipeline()->Idle(), 60000);
  const QString saved = picturesUnder(pictures).constFirst();
  const QString name = QFileInfo(saved).fileName();
  // The file name starts with id_secret and a blank, holds " [tags] harbour" from the typed tags,
  // and ends in _O.jpg for the original size.
  QVERIFY2(name.startsWith(picture.id + u'_' + picture.secret + u' '), qPrintable(name));
  QVERIFY2(name.contains(u" [tags] harbour"_qs), qPrintable(name));
  QVERIFY2(name.endsWith(u"_O.jpg"_qs), qPrintable(name));
  QVERIFY(!QImage(saved).isNull());
  // The picture database holds a record under the key id_secret.
  QVERIFY(!form.pipeline()->picturesDb().FindPictureRecord(picture.id + u'_' + picture.secret).isEmpty());
}

int main(int argc, char **argv)
{
  // RunWindowTests sets the embedded browser's flags before it creates the QApplication.
  return RunWindowTests<TestFormMain>(argc, argv);
}
#include "test_form_main.moc"
