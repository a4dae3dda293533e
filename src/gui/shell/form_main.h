#pragma once
// TFormMain: the one long-lived window. It owns the download pipeline (queues, session, pictures
// database, workers) and answers the workers' calls on the GUI thread; the other subsystems' panels
// and the embedded browser are hung on it.
//
// Its life, in order: FormCreate (constructor: the layout, the floating panels hidden, a session
// slot and the page worker) -> FormShow (first show: settings, the download worker, the address)
// -> TimerInitTimer (300 ms later: to the front, the incomplete-session offer) -> running ->
// FormCloseQuery (close requested: appClosing, settings saved, never asks) -> FormDestroy
// (destructor: the workers joined while events are still served, then everything freed).
//
// Controls carry the names the settings files and the handlers use as objectName (edURL, lvQueue,
// panelSettings ...), so control-state persistence can find them.

#include "net/cookie_jar.h"
#include "pipeline/pipeline_timing.h"
#include "pipeline/queue_list_model.h"
#include "shell/startup_options.h"

#include <QDateTime>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QWheelEvent;
class QWebEngineProfile;
class QToolButton;
class QTreeView;

namespace pictavo {

class AppSettings;
class FavoritesPanel;
class TLinkLabel;
class BrowserCookieBridge;
class SettingsPanel;
class TListViewEx;
class HiddenBrowser;
class InstanceServer;
class MainBrowserHandlers;
class PageKindPanels;
class Pipeline;
class TBalloonNotice;
class TCaptionPanelK;
class TLog;
class TLogPage;
class TMessageLog;
class TMessagesPanel;
class TOrvaneUpgrade;
class TSelectionPanel;
class TThumbnailStrips;
class LibrarySearchCommand;
class SelectionThumbnails;
class LocalCopyView;
class RatingStars;
class TagEditorPanel;
class TThreadStringList;
class TThreadVote;
struct TImageData;
class TWebBrowserK;
class WindowPipelineHost;
class WorkerMessages;

class TFormMain : public QMainWindow {
  Q_OBJECT

public:
  struct Config {
    StartupOptions options;
    // For this run only, never written to the settings file (the demo site); win over the switches.
    QString runSitePrefix;
    QString runServicesPrefix;
    // The pipeline's pauses and polls; tests give short ones.
    PipelineTiming timing;
    // The data folder (with "/"); empty: DataFolder().
    QString dataFolder;
    // The single-picture page the first start opens, as a path under the site prefix.
    QString samplePagePath = QStringLiteral("/photos/orvane/2736145981/in/photostream");
    // Listen for the hand-over of a second start (replacing a stale socket when holdsInstanceMutex).
    bool listenForHandOver = true;
    bool holdsInstanceMutex = false;
    // The thumbnail worker's idle and retry pauses in ms (tests shorten them); none: its own.
    std::optional<std::pair<int, int>> thumbnailIntervals;
    // The silent update check this long after creation; none: no silent check (tests).
    std::optional<std::chrono::milliseconds> updateCheckDelay = std::chrono::milliseconds(5000);
    // For this run only: where an update is installed (the demo site's updates, which must not
    // replace the real program); empty: the running program's folder.
    QString updateInstallFolder;
  };

  explicit TFormMain(Config config, QWidget *parent = nullptr);
  // FormDestroy.
  ~TFormMain() override;

  // FormCreate got a session slot. Without one the caller shows kCouldNotInitializeSession, deletes
  // the window and ends before it is shown.
  bool initialized() const { return initialized_; }
  bool programInitialized() const { return programInitialized_; }
  bool debugMode() const { return debugMode_; }
  QString dataFolder() const { return dataFolder_; }
  // "http://" and the photo site's host; the maker's services. Switches, then the settings file.
  QString sitePrefix() const { return sitePrefix_; }
  QString servicesPrefix() const { return servicesPrefix_; }

  // n x screen dpi / 96, truncated.
  static int ScaleByDpi(int n);
  // The strip area at least 172 px high (and the splitter handle 3 px) when it is lower.
  void EnsureBottomArea();
  // The hand-over from a second start: show the window and bring it to the front.
  void HandOverMessage();
  // Opens the address in the main browser (the address box shows it). A typed address is completed
  // first (TypedAddress): a host gets "http://", a path the site prefix.
  void Navigate(const QString &address);

  Pipeline *pipeline() { return pipeline_.get(); }
  QueueListModel &queueList() { return queueList_; }
  WorkerMessages &workerMessages() { return *workerMessages_; }
  // Every floating panel of the window, in creation order.
  const QList<TCaptionPanelK *> &floatingPanels() const { return floatingPanels_; }
  TCaptionPanelK *floatingPanel(const QString &name) const;

  // The window's answers to the workers (PipelineHost); GUI thread only.
  void ShowQueueStatus(const QString &text);
  void ShowDownloadStatus();
  void QueueFinished();
  void LogMessage(const QString &message);
  // A debug-mode trace: the program log only, nothing on screen.
  void DebugLog(const QString &message);
  void AddToListViewQueue(const QString &url, const QString &queueLine);
  void SetListViewQueueStatus(const QString &caption, const QString &status);
  void ImageDownloaded(const QString &fn, const QImage &preview);
  void NotEnoughDiskSpace(const QString &picturesFolder);
  // Why a line stands as it does ("cannot reach the photo site: ...", "rate limited, retrying in
  // 40 s"), beside the row's status (when it has a row) and in the status bar.
  void ShowRowNotice(const QString &caption, const QString &text);
  void ShowPrivatePanel(const QString &url);
  void HidePrivatePanel();
  // "Save picture": a picture saver for the page shown, at the size, tags and subfolder chosen.
  void bSaveImageClick();
  // A short notice on panelQueueMessage, hidden 2 s after the last one.
  void ShowQueueMessage(const QString &text);

  // The picture page's library side (form_main_picture.cpp). ShowLocalCopy: the saved copy of the
  // picture shown, "(in queue)", or the tags box and "Save picture". OpenTagEditor: the tag editor
  // for a picture file (the "edit tags" link, a strip frame's "Edit tags"); a rename is announced by
  // pictureRenamed.
  void ShowLocalCopy(const QString &imageId);
  void OpenTagEditor(const QString &path);
  QString localPictureFn() const;
  int currentRating() const;

  // The selection panel of a listing. "Save pictures" (fromButton: the button was pressed, so the
  // saved and queued marks are refreshed) and its close ("X").
  void bSaveMultipleClick(bool fromButton);
  void bClosePhotosetPageClick();
  // The page report of bSubmitPage1 (unrecognised page) or bSubmitPage2 (no further pages found).
  void bSubmitPage2Click(bool fromListing);

  // The "my library" search of the top bar: the search strip filled with the saved pictures whose
  // path holds the search box's text.
  void bSearchLocalClick();
  // "my library" chosen, text in the search box, and bSearchLocalClick: the "search=" switch.
  void SearchLibraryFor(const QString &text);

  // The hidden browser that renders search pages for the page worker (any thread may call its
  // RenderInHiddenBrowser).
  HiddenBrowser *hiddenBrowser() const { return hiddenBrowser_; }
  // The live update: the silent check and the Live Update windows.
  TOrvaneUpgrade *upgrade() const { return upgrade_; }
  MainBrowserHandlers *browserHandlers() const { return browserHandlers_; }
  TMessageLog *messageLog() const { return messageLog_; }
  AppSettings *settings() const { return settings_; }

  // --- controls
  QWidget *panelTop = nullptr;
  QToolButton *bGoBack = nullptr;
  QToolButton *bGoForward = nullptr;
  QToolButton *bFavorites = nullptr;
  QToolButton *bAddToFavorites = nullptr;
  QLineEdit *edURL = nullptr;
  QToolButton *bOpenURL = nullptr;  // "Go"
  QToolButton *bPasteUrl = nullptr; // "Paste and Go"
  QLineEdit *edSearchTerm = nullptr;
  QComboBox *cbSearchIn = nullptr; // the photo site's domain name, "my library"
  QToolButton *bSearch = nullptr;
  TLinkLabel *btnSignIn = nullptr;
  PageKindPanels *pageKindPanels = nullptr;
  QTabWidget *pcPanels = nullptr;
  TWebBrowserK *wbMainBrowser = nullptr;
  QSplitter *splitterBottom = nullptr;
  QTabWidget *pcBottom = nullptr;
  QLabel *statusQueue = nullptr;
  QLabel *statusPage = nullptr;
  QLabel *shapeThread1 = nullptr; // the thread-status lights (debug only)
  QLabel *shapeThread2 = nullptr;
  // The hidden debug page.
  QCheckBox *cbDebug = nullptr;
  QCheckBox *cbVersion1_0_0_10_initialized = nullptr;
  QSpinBox *multiqueue_left = nullptr;
  QSpinBox *multiqueue_top = nullptr;
  QSpinBox *multiqueue_width = nullptr;
  QSpinBox *multiqueue_height = nullptr;
  TLogPage *logPage = nullptr; // the hidden log page

  // Floating panels.
  TMessagesPanel *panelMessages = nullptr;
  TCaptionPanelK *panelQueueMessage = nullptr;
  TCaptionPanelK *panelQueueMessage2 = nullptr;
  TCaptionPanelK *panelEditTags = nullptr;
  TCaptionPanelK *panelQueueStatus = nullptr;
  SettingsPanel *panelSettings = nullptr;
  TCaptionPanelK *panelSelectPictures = nullptr;
  TSelectionPanel *selectionPanel = nullptr; // the content of panelSelectPictures
  TThumbnailStrips *thumbnailStrips = nullptr; // the strips on the pages of pcBottom
  LibrarySearchCommand *librarySearch = nullptr;
  TCaptionPanelK *panelFavorites = nullptr;
  TCaptionPanelK *cpanelPrivatePicture = nullptr;
  TCaptionPanelK *panelSearching = nullptr;
  TCaptionPanelK *gbImageLocalBig = nullptr;
  LocalCopyView *localCopyView = nullptr;
  TagEditorPanel *tagEditor = nullptr; // the content of panelEditTags
  RatingStars *ratingStars = nullptr;  // in panelRecommend
  QLabel *imageLast = nullptr;         // the last saved picture's preview (debug page)

  QLabel *labelPrivatePicture = nullptr;
  FavoritesPanel *favorites = nullptr; // the content of panelFavorites
  TListViewEx *lvFavorites = nullptr;
  QLabel *labelQueueMessage = nullptr;
  QTreeView *lvQueue = nullptr;
  QPushButton *bPauseQueue = nullptr;
  QPushButton *bCancelDownload = nullptr;
  QLabel *labelDownloading = nullptr;
  QPushButton *bReQueue = nullptr;
  QPushButton *bCleanupQueue2 = nullptr;
  QPushButton *bCleanupQueue = nullptr;
  QPushButton *bRemoveFromQueue = nullptr;

  QTimer *TimerInit = nullptr;
  QTimer *timerHideQueueMessage = nullptr;
  QTimer *TimerSearch = nullptr;

  QAction *ActionDebug = nullptr;
  QAction *ActionSettingsFolder = nullptr;
  QAction *ActionMaximizeMulti = nullptr;
  QAction *miScanFiles = nullptr;        // "Rescan Output Path"
  QAction *miCheckDBIntegrity = nullptr; // "Check database"
  QAction *miCheckUpdates = nullptr;     // "Check for Updates..."
  QAction *miFeedback = nullptr;
  QAction *miAbout = nullptr;
  QAction *miFavorites = nullptr;        // "Favorites"

signals:
  // The first page the window opened has been parsed: the screenshot switch waits for it.
  void firstPageParsed();
  // FormShow has run to its end.
  void shown();
  // The window was closed (FormCloseQuery ran): the program ends, whatever helper windows (the
  // hidden browser, notices) still exist.
  void closed();
  // The tag editor renamed a picture file (tags: as written into the new name).
  void pictureRenamed(const QString &oldPath, const QString &newPath, const QString &tags);

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // form_main_layout.cpp
  void buildLayout();
  void buildTopPanel();
  void buildDebugPage();
  void buildMenu();
  void buildActions();
  void buildStatusBar();
  // form_main_panels.cpp
  TCaptionPanelK *createFloatingPanel(const QString &name, const QString &caption, bool button);
  void buildFloatingPanels();
  void buildQueuePanel();
  void wirePanelButtons();
  void panelQueueMessage2ButtonClick();
  void panelQueueStatusButtonClick();
  void cpanelPrivatePictureButtonClick();
  void panelSearchingButtonClick();
  void timerHideQueueMessageTimer();
  // form_main_queue.cpp
  void bPauseQueueClick();
  void bCancelDownloadClick();
  void bRemoveFromQueueClick();
  void bReQueueClick();
  void bCleanupQueueClick();
  void bCleanupQueue2Click();
  void lvQueueDblClick();
  void bSessionResumeOrDiscardClick(bool resume);
  // form_main_listing.cpp
  void buildSelectionPanel();
  void wireListingSignals();
  void selectedPicturesQueued(int count);
  void copyQueueRows();
  // form_main_picture.cpp
  void buildPicturePage();
  void startVotingThread();
  void bEditTagsClick();
  void bUpdateTagsClick();
  void imageStarClick(int n);
  void showPictureRating(const TImageData &data);
  void miScanFilesClick();
  void miCheckDBIntegrityClick();
  bool otherInstanceRunning() const;
  // form_main_services.cpp
  void createUpgrade();
  void miCheckUpdatesClick();
  void miFeedbackClick();
  void miAboutClick();
  // form_main_strips.cpp
  void buildStrips();
  // form_main_navigation.cpp
  void buildFavorites();
  void wireNavigation();
  void bOpenURLClick();
  void bPasteUrlClick();
  void edURLEnter();
  void edURLDblClick();
  void bGoBackClick();
  void bGoForwardClick();
  void bSearchClick();
  void btnSignInClick();
  void bFavoritesClick();
  void miFavoritesClick();
  void bAddToFavoritesClick();
  // Shift+Go: both settings files written, then a copy of the program of its own opening the address.
  void OpenInSecondInstance(const QString &address);
  // form_main_lifecycle.cpp
  void FormCreate();
  void FormShow();
  void TimerInitTimer();
  void ApplicationEvents1Activate();
  void FormCloseQuery();
  void FormDestroy();
  void FormResize();
  bool FormMouseWheel(QObject *watched, QWheelEvent *event);
  void ActionDebugExecute();
  void ActionSettingsFolderExecute();
  void ActionMaximizeMultiExecute();
  void miExitClick();
  void miSettingsClick();
  void OfferIncompleteSession();
  void takeScreenshot();
  void startInstanceServer();

  Config config_;
  QString dataFolder_;
  QString sitePrefix_;
  QString servicesPrefix_;
  bool initialized_ = false;
  bool programInitialized_ = false;
  bool debugMode_ = false;
  bool formShown_ = false;
  bool closeQueried_ = false;
  bool destroyed_ = false;
  bool firstPageSignalled_ = false;
  QDateTime hintDisplayedDt; // when the last balloon notice was shown

  QueueListModel queueList_;
  std::unique_ptr<WorkerMessages> workerMessages_;
  std::unique_ptr<TLog> log_;
  TMessageLog *messageLog_ = nullptr;
  AppSettings *settings_ = nullptr;
  TBalloonNotice *balloon_ = nullptr;
  QWebEngineProfile *browserProfile_ = nullptr;
  BrowserCookieBridge *cookieBridge_ = nullptr;
  HiddenBrowser *hiddenBrowser_ = nullptr;
  MainBrowserHandlers *browserHandlers_ = nullptr;
  QString privatePictureUrl_;
  CookieJarPtr cookieJar_;
  std::unique_ptr<WindowPipelineHost> host_;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<InstanceServer> instanceServer_;
  SelectionThumbnails *selectionThumbs_ = nullptr;
  QList<TCaptionPanelK *> floatingPanels_;
  std::unique_ptr<TThreadStringList> votesQueue_;
  std::unique_ptr<TThreadVote> votingThread_; // closed in FormDestroy, before what it uses
  TOrvaneUpgrade *upgrade_ = nullptr;
  bool heartbeatLit_ = false;
};

} // namespace pictavo
