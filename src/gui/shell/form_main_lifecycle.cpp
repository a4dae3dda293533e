// The main window's life: creation, first show, the one-time timer, activation, close and
// destruction, resizing, the mouse wheel and the key actions.

#include "shell/form_main.h"

#include "pipeline/pipeline.h"
#include "pipeline/selection_thumbnails.h"
#include "pipeline/queue_status_text.h"
#include "platform/data_paths.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "shell/crash_reporter.h"
#include "shell/force_foreground.h"
#include "shell/single_instance.h"
#include "library/thumbnail_cache.h"
#include "library/vote_thread.h"
#include "support/thread_string_list.h"
#include "library/thumbnail_strips.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/log.h"
#include "support/user_messages.h"
#include "support/worker_messages.h"
#include "shell/window_pipeline_host.h"
#include "recognition/hidden_browser.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/old_engine_warning.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"
#include "services/orvane_upgrade.h"
#include "settings/app_settings.h"
#include "settings/settings_panel.h"
#include "support/alerts.h"
#include "support/balloon_notice.h"
#include "support/message_log.h"
#include "support/messages_panel.h"
#include "widgets/caption_panel.h"
#include "widgets/corner_placement.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace pictavo {

namespace {

// Old names of the data files, from before they carried the "pd_" prefix.
void RenameOldDataFiles(const QString &dataFolder)
{
  for (const auto &[from, to] : {std::pair{u"images.db", u"pd_images.db"}, std::pair{u"ratings.db", u"pd_ratings.db"}}) {
    const QString oldPath = dataFolder + QString::fromUtf16(from);
    const QString newPath = dataFolder + QString::fromUtf16(to);
    if (QFileInfo::exists(oldPath) && !QFileInfo::exists(newPath))
      QFile::rename(oldPath, newPath);
  }
}

bool strictlyInside(QWidget *w, const QPoint &global)
{
  if (!w || !w->isVisible())
    return false;
  const QPoint p = w->mapFromGlobal(global);
  return p.x() > 0 && p.y() > 0 && p.x() < w->width() && p.y() < w->height();
}

} // namespace

int TFormMain::ScaleByDpi(int n)
{
  const QScreen *screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return int(n * dpi / 96.0);
}

TFormMain::TFormMain(Config config, QWidget *parent)
    : QMainWindow(parent), config_(std::move(config)), workerMessages_(std::make_unique<WorkerMessages>())
{
  dataFolder_ = config_.dataFolder.isEmpty() ? DataFolder() : WithSlash(config_.dataFolder);
  cookieJar_ = std::make_shared<CookieJar>();
  FormCreate();
}

TFormMain::~TFormMain()
{
  FormDestroy();
}

void TFormMain::FormCreate()
{
  setWindowTitle(QStringLiteral("Pictavo"));
  resize(1190, 766);
  buildLayout();
  // The settings hook the window's first show (the first file and the window's place) before the
  // window's own handler runs; the panels need them for the settings panel.
  settings_ = new AppSettings(this);
  settings_->SetSiteOverride(config_.runSitePrefix);
  settings_->SetServicesOverride(config_.runServicesPrefix);
  buildFloatingPanels();

  pcPanels->setCurrentIndex(0);
  pcBottom->setCurrentIndex(0);
  splitterBottom->setHandleWidth(0);
  splitterBottom->setSizes({1, 0});

  QDir().mkpath(dataFolder_);
  RenameOldDataFiles(dataFolder_);

  // The program log writes every entry onto the hidden log page too. Entries may come from any
  // thread (under the log's lock); the page belongs to the GUI thread.
  log_ = std::make_unique<TLog>(dataFolder_ + ExeName() + QStringLiteral(".log"),
                                [page = QPointer<TLogPage>(logPage), sink = logPage->Sink()](const QString &line) {
                                  if (QThread::currentThread() == qApp->thread()) {
                                    if (page)
                                      sink(line);
                                    return;
                                  }
                                  QMetaObject::invokeMethod(qApp, [page, sink, line] {
                                    if (page)
                                      sink(line);
                                  });
                                });
  messageLog_ = new TMessageLog(panelMessages, log_.get(), workerMessages_.get(), this);
  balloon_ = new TBalloonNotice(this);
  connect(balloon_, &TBalloonNotice::clicked, this, [this] { ForceForeground(this); });

  statusPage->clear();
  shapeThread1->setVisible(config_.options.debug);
  shapeThread2->setVisible(config_.options.debug);
  debugMode_ = config_.options.debug;
  queueList_.setDebugMode(debugMode_);
  queueList_.setLogSink([this](const QString &m) { LogMessage(m); });

  // The queue panel over the bottom right corner, where it hides the least of a page, until the user
  // places it; the messages panel towards the right.
  new TCornerPlacement(panelQueueStatus, [this] { return statusBar()->height(); });
  panelMessages->move(qMax(0, width() - panelMessages->width() - 100), 400);

  // The second settings file comes before the pipeline, so the pictures database and the workers
  // start on the user's pictures folder (not on the default one first).
  settings_->LoadSecondFile();
  settings_->KeepSiteAddresses(config_.options.site, config_.options.services);
  sitePrefix_ = settings_->SitePrefix();
  servicesPrefix_ = settings_->ServicesPrefix();
  debugMode_ = config_.options.debug || settings_->Debug();
  queueList_.setDebugMode(debugMode_);
  messageLog_->setDebug(debugMode_);

  host_ = std::make_unique<WindowPipelineHost>(this);
  Pipeline::Config pc;
  pc.dataFolder = dataFolder_;
  pc.picturesFolder = settings_->PicturesFolderSetting();
  pc.subfolder = settings_->Subfolder();
  pc.sitePrefix = sitePrefix_;
  pc.timing = config_.timing;
  pc.debugMode = debugMode_;
  // Fitted to 120 px high, its width following the picture's.
  pc.previewSize = QSize(0, 120);
  pc.cookies = cookieJar_;
  pc.dbHooks.logMessage = [this](const QString &text) { workerMessages_->PostLogMessage(text); };
  pipeline_ = std::make_unique<Pipeline>(*host_, std::move(pc));
  host_->setClosingFlag(&pipeline_->flags().appClosingFlag());
  // A session slot, the workers and the pictures database; without a free slot the program ends.
  initialized_ = pipeline_->Start();
  if (!initialized_)
    return;
  // Reports a run that died left behind go out now; a report of this run, once it is written.
  StartCrashReportUploads(dataFolder_ + kCrashReportFile, servicesPrefix_);
  settings_->SetPicturesFolderSetting(pipeline_->picturesFolder());
  SettingsPanel::Hooks hooks;
  hooks.applyPicturesFolder = [this](const QString &setting) {
    pipeline_->setFolders(setting, settings_->Subfolder());
    pipeline_->picturesDb().RescanPicturesFolder();
    return pipeline_->picturesFolder();
  };
  panelSettings->SetHooks(hooks);
  connect(settings_, &AppSettings::subfolderChanged, this, [this](const QString &subfolder) {
    pipeline_->setFolders(pipeline_->picturesFolder(), subfolder);
  });

  hiddenBrowser_ = new HiddenBrowser(browserProfile_, &pipeline_->flags().appClosingFlag(), this);
  browserHandlers_ = new MainBrowserHandlers(wbMainBrowser, pageKindPanels, edURL, bGoBack, bGoForward, this);
  browserHandlers_->setSitePrefix(sitePrefix_);
  wireNavigation();
  connect(browserHandlers_, &MainBrowserHandlers::logMessage, this, &TFormMain::LogMessage);
  connect(browserHandlers_, &MainBrowserHandlers::showMessage, this, [](const QString &m) { ShowInfo(m); });
  connect(pageKindPanels->bSaveImage, &QPushButton::clicked, this, &TFormMain::bSaveImageClick);
  buildSelectionPanel();
  buildPicturePage();
  // Coded listing notices are message boxes; the image_src notice is a passing Alert.
  connect(browserHandlers_, &MainBrowserHandlers::parseNotice, this, [](const ParseNotice &notice) {
    if (notice.kind == NoticeKind::Alert)
      Alert(notice.text);
    else
      ShowInfo(notice.text);
  });
  connect(browserHandlers_, &MainBrowserHandlers::pageParsed, this, [this](const QString &url) {
    statusPage->setText(url);
    if (!firstPageSignalled_) {
      firstPageSignalled_ = true;
      emit firstPageParsed();
    }
  });

  TimerInit = new QTimer(this);
  TimerInit->setObjectName(QStringLiteral("TimerInit"));
  TimerInit->setInterval(300);
  TimerInit->setSingleShot(true);
  connect(TimerInit, &QTimer::timeout, this, &TFormMain::TimerInitTimer);

  TimerSearch = new QTimer(this);
  TimerSearch->setObjectName(QStringLiteral("TimerSearch"));
  TimerSearch->setInterval(1000);
  TimerSearch->setSingleShot(true);
  buildStrips();

  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
      ApplicationEvents1Activate();
  });
  qApp->installEventFilter(this);

  createUpgrade();

  if (config_.listenForHandOver)
    startInstanceServer();
}

void TFormMain::startInstanceServer()
{
  instanceServer_ = std::make_unique<InstanceServer>();
  connect(instanceServer_.get(), &InstanceServer::handOverReceived, this, &TFormMain::HandOverMessage);
  // Without the instance mutex (nomutex) another copy may own the name: then this one just does not
  // listen, and never takes the name from it.
  instanceServer_->listen(config_.holdsInstanceMutex);
}

void TFormMain::showEvent(QShowEvent *event)
{
  QMainWindow::showEvent(event);
  if (!formShown_) {
    formShown_ = true;
    FormShow();
  }
}

void TFormMain::FormShow()
{
  debugMode_ = config_.options.debug || settings_->Debug();
  queueList_.setDebugMode(debugMode_);
  messageLog_->setDebug(debugMode_);
  programInitialized_ = false;

  // The pictures folder as resolved (created, or the default when unusable), shown in its box.
  const QString pictures = pipeline_->picturesFolder();
  settings_->SetPicturesFolderSetting(pictures);
  // The strips' worker cuts the thumbnail cache back before it makes any thumbnail.
  thumbnailStrips->PruneThumbnailCache();

  // The multi-picture panel where it was, at a sane size, on screen.
  if (multiqueue_left->value() > 0)
    panelSelectPictures->setGeometry(multiqueue_left->value(), multiqueue_top->value(), multiqueue_width->value(),
                                     multiqueue_height->value());
  if (panelSelectPictures->width() < 100)
    panelSelectPictures->resize(700, panelSelectPictures->height());
  if (panelSelectPictures->height() < 100)
    panelSelectPictures->resize(panelSelectPictures->width(), 400);
  const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1920, 1080);
  const QRect sp = panelSelectPictures->geometry();
  if (sp.left() < 50 || sp.left() > screen.width() - 200 || sp.top() < 50 || sp.top() > screen.height() - 200)
    panelSelectPictures->move(qMax(0, (width() - sp.width()) / 2), qMax(0, (height() - sp.height()) / 2));

  settings_->ApplyDefaultImageSize();
  if (!config_.options.url.isEmpty())
    Navigate(config_.options.url);

  programInitialized_ = true;

  if (!cbVersion1_0_0_10_initialized->isChecked()) {
    cbVersion1_0_0_10_initialized->setChecked(true);
    miSettingsClick();
    if (config_.options.url.isEmpty())
      Navigate(sitePrefix_ + config_.samplePagePath);
  } else if (config_.options.url.isEmpty() && !edURL->text().isEmpty()) {
    Navigate(edURL->text());
  }

  panelTop->setFixedHeight(ScaleByDpi(110));
  statusQueue->setText(QStringLiteral("preparing..."));
  TimerInit->start();
  emit shown();
}

void TFormMain::TimerInitTimer()
{
  TimerInit->stop();
  ForceForeground(this);
  OfferIncompleteSession();
  // Computed as ever, though the engine is Chromium and never the old browser it warned about.
  if (const auto warning = OldEngineVersionWarning())
    ShowError(*warning);
  statusQueue->clear();
}

void TFormMain::ApplicationEvents1Activate()
{
  if (destroyed_ || !initialized_)
    return;
  if (balloon_->isShowing() && hintDisplayedDt.isValid() && hintDisplayedDt.msecsTo(QDateTime::currentDateTime()) > 500)
    balloon_->CancelBalloon();
  if (settings_->ReloadIfChangedExternally())
    Alert(QStringLiteral("settings changed. reloading"));
  if (pipeline_)
    pipeline_->picturesDb().ReloadImagesDbIfChanged();
}

void TFormMain::HandOverMessage()
{
  if (log_)
    log_->Write(QStringLiteral("hand-over from a second start: window shown"));
  ForceForeground(this);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
  if (destroyed_) {
    event->accept();
    return;
  }
  FormCloseQuery();
  event->accept();
  emit closed();
}

void TFormMain::FormCloseQuery()
{
  if (closeQueried_)
    return;
  closeQueried_ = true;
  // The workers see it at once: sleeps end, a transfer stops, host calls return without waiting.
  if (pipeline_)
    pipeline_->RequestClose();
  if (upgrade_)
    upgrade_->Close();
  const QRect sp = panelSelectPictures->geometry();
  multiqueue_left->setValue(sp.left());
  multiqueue_top->setValue(sp.top());
  multiqueue_width->setValue(sp.width());
  multiqueue_height->setValue(sp.height());
  settings_->SaveOnClose();
}

void TFormMain::FormDestroy()
{
  if (destroyed_)
    return;
  // A window destroyed without being closed first still saves and raises appClosing; after that
  // nothing may reach the handlers while the parts they use go away.
  if (!closeQueried_ && formShown_)
    FormCloseQuery();
  disconnect(qApp, nullptr, this, nullptr);
  hide();
  destroyed_ = true;
  SetCrashReportUploads(false);
  try {
    qApp->removeEventFilter(this);
    instanceServer_.reset();
    if (upgrade_)
      upgrade_->Close();
    // The vote sender posts to this window and reads votesQueue: it ends first.
    votingThread_.reset();
    if (pipeline_) {
      pipeline_->RequestClose();
      if (hiddenBrowser_)
        hiddenBrowser_->Abort();
      // A worker may be waiting for this very thread to serve its call: keep serving while joining.
      while (!pipeline_->WaitClosed(std::chrono::milliseconds(20)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      host_->shutDown();
      // The thumbnail worker and its fetches end on appClosing too; they go before the pipeline.
      delete selectionThumbs_;
      selectionThumbs_ = nullptr;
      pipeline_.reset();
    }
    host_.reset();
    // The pages go before the browser profile they were made with.
    delete browserHandlers_;
    browserHandlers_ = nullptr;
    delete hiddenBrowser_;
    hiddenBrowser_ = nullptr;
    delete wbMainBrowser;
    wbMainBrowser = nullptr;
    delete messageLog_;
    messageLog_ = nullptr;
    log_.reset();
  } catch (...) {
    ShowInfo(QStringLiteral("exception destroy1"));
  }
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFormMain::FormResize()
{
  // The settings panel centres itself again while it is visible.
}

void TFormMain::changeEvent(QEvent *event)
{
  QMainWindow::changeEvent(event);
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
  if (event->type() == QEvent::Wheel && !destroyed_)
    return FormMouseWheel(watched, static_cast<QWheelEvent *>(event));
  return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::FormMouseWheel(QObject *watched, QWheelEvent *event)
{
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w || w->window() != this)
    return false;
  const QPoint global = event->globalPosition().toPoint();
  const int delta = event->angleDelta().y();
  // The thumbnails of the multi-picture panel scroll where the mouse is, a third of the turn.
  if (panelSelectPictures->isVisible()) {
    auto *box = panelSelectPictures->findChild<QAbstractScrollArea *>();
    if (box && strictlyInside(box->viewport(), global)) {
      box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() - delta / 3);
      return true;
    }
  }
  // The strip of the page showing scrolls sideways, one notch 120 px: a notch away from the user
  // moves the view left.
  if (thumbnailStrips) {
    for (QAbstractScrollArea *strip : {thumbnailStrips->sboxSession, thumbnailStrips->sboxSearch}) {
      if (strip->parentWidget() == pcBottom->currentWidget() && strictlyInside(strip->viewport(), global)) {
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->value() - delta);
        return true;
      }
    }
  }
  return false;
}

void TFormMain::EnsureBottomArea()
{
  const QList<int> sizes = splitterBottom->sizes();
  const int want = 172;
  if (splitterBottom->handleWidth() < 3)
    splitterBottom->setHandleWidth(3);
  if (sizes.size() == 2 && sizes[1] < want) {
    const int total = sizes[0] + sizes[1];
    splitterBottom->setSizes({qMax(0, total - want), want});
  }
}

void TFormMain::ActionDebugExecute()
{
  // There and back: the key leads from the browser to the debug page and from any hidden page
  // back to the browser. The log page is one of them in debug mode.
  if (pcPanels->currentIndex() != 0) {
    pcPanels->setCurrentIndex(0);
    return;
  }
  pcPanels->setTabVisible(pcPanels->indexOf(logPage), debugMode_);
  pcPanels->setCurrentIndex(pcPanels->indexOf(findChild<QWidget *>(QStringLiteral("tsDebug"))));
}

void TFormMain::ActionSettingsFolderExecute()
{
  OpenFolderForUser(dataFolder_);
}

void TFormMain::ActionMaximizeMultiExecute()
{
  if (!panelSelectPictures->isVisible())
    return;
  const int top = menuBar()->sizeHint().height();
  panelSelectPictures->setGeometry(0, top, width(), height() - top - statusBar()->height());
}

void TFormMain::miExitClick()
{
  close();
}

void TFormMain::miSettingsClick()
{
  panelSettings->Open();
}

} // namespace pictavo
