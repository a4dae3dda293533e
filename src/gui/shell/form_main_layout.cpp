// The main window's fixed layout: the top bar, the page control with the browser, the strip area
// under a splitter, the status bar, the hidden debug and log pages, the menu and the key actions.

#include "shell/form_main.h"

#include "recognition/browser_cookie_bridge.h"
#include "settings/app_settings.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"
#include "support/messages_panel.h"
#include "widgets/caption_panel.h"
#include "widgets/link_label.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// Builds an auto-raised tool button named for the settings and handlers. SP_CustomBase is the "no
// icon" default, so only a caller passing a real standard pixmap gets an icon with the text beside
// it: bOpenURL ("Go") stays text only, while bGoBack shows the back arrow.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
  auto *b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  if (icon != QStyle::SP_CustomBase) {
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  b->setAutoRaise(true);
  return b;
}

// A fixed 12x12 label that the style sheet draws as a green disc (a radius of 6 is half the side,
// which makes it round). The tooltip carries its object name because the light has no text.
QLabel *statusLight(QWidget *parent, const QString &name)
{
  auto *l = new QLabel(parent);
  l->setObjectName(name);
  l->setFixedSize(12, 12);
  l->setStyleSheet(QStringLiteral("background: #3a3; border-radius: 6px;"));
  l->setToolTip(name);
  return l;
}

} // namespace

// Stacks the top bar over the page control. The page control's first page holds the browser above
// the strip tabs in a vertical splitter. buildTopPanel must run before panelTop is added, and
// pcPanels must exist before buildDebugPage appends its tabs to it.
void TFormMain::buildLayout()
{
  auto *central = new QWidget(this);
  central->setObjectName(QStringLiteral("panelClient"));
  auto *v = new QVBoxLayout(central);
  // Zero margins and spacing put the top bar and the page control edge to edge.
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  setCentralWidget(central);

  buildTopPanel();
  v->addWidget(panelTop);

  pcPanels = new QTabWidget(central);
  pcPanels->setObjectName(QStringLiteral("pcPanels"));
  pcPanels->tabBar()->hide(); // pages are switched by the program
  pcPanels->setDocumentMode(true);
  // A stretch of 1 gives the page control all the height the fixed-height top bar leaves.
  v->addWidget(pcPanels, 1);

  auto *mainPage = new QWidget;
  mainPage->setObjectName(QStringLiteral("tsBrowser"));
  auto *mv = new QVBoxLayout(mainPage);
  mv->setContentsMargins(0, 0, 0, 0);
  splitterBottom = new QSplitter(Qt::Vertical, mainPage);
  splitterBottom->setObjectName(QStringLiteral("splitterBottom"));
  // Collapsible children let the user drag the handle until the browser or the strip tabs vanish.
  // EnsureBottomArea brings the strip area back to at least 172 px when it is lower.
  splitterBottom->setChildrenCollapsible(true);

  // The browser keeps its cookies and cache in the data folder; every transfer of the workers
  // carries the same cookies through the jar.
  browserProfile_ = CreateBrowserProfile(dataFolder_, this);
  cookieBridge_ = new BrowserCookieBridge(browserProfile_, cookieJar_, this);
  wbMainBrowser = new TWebBrowserK(browserProfile_, splitterBottom);
  wbMainBrowser->setObjectName(QStringLiteral("wbMainBrowser"));

  pcBottom = new QTabWidget(splitterBottom);
  pcBottom->setObjectName(QStringLiteral("pcBottom"));
  // Each bottom page gets an object name so it can be found by name. The u"" literals are char16_t
  // arrays, hence QString::fromUtf16.
  for (const auto &[name, caption] : {std::pair{u"tsSessionPictures", u"Session pictures"},
                                      std::pair{u"tsAllPictures", u"All pictures"}}) {
    auto *page = new QWidget;
    page->setObjectName(QString::fromUtf16(name));
    pcBottom->addTab(page, QString::fromUtf16(caption));
  }
  // The order of addWidget fixes the indices the stretch factors use: 0 is the browser and 1 the
  // strip tabs. With stretch 1 against 0, a window resize grows or shrinks only the browser, while
  // the strip area keeps its height.
  splitterBottom->addWidget(wbMainBrowser);
  splitterBottom->addWidget(pcBottom);
  splitterBottom->setStretchFactor(0, 1);
  splitterBottom->setStretchFactor(1, 0);
  mv->addWidget(splitterBottom);
  // Added first, the browser page is index 0, which is the index the currentChanged handler in
  // buildDebugPage treats as the page that hides the tab bar.
  pcPanels->addTab(mainPage, tr("Browser"));

  buildDebugPage();
  buildStatusBar();
  buildMenu();
  buildActions();
}

// Builds the fixed-height bar. A left column holds two rows: navigation with the address box, then
// search, sign-in and the subfolder box. The page-kind panels sit on the right.
void TFormMain::buildTopPanel()
{
  panelTop = new QWidget(this);
  panelTop->setObjectName(QStringLiteral("panelTop"));
  // 110 px at 96 dpi. ScaleByDpi truncates n x dpi / 96, so 144 dpi gives 165 px.
  panelTop->setFixedHeight(ScaleByDpi(110));
  auto *grid = new QVBoxLayout(panelTop);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(4);

  auto *nav = new QHBoxLayout;
  nav->setSpacing(4);
  bGoBack = toolButton(panelTop, QStringLiteral("bGoBack"), tr("Back"), QStringLiteral("Go back"), QStyle::SP_ArrowBack);
  bGoForward = toolButton(panelTop, QStringLiteral("bGoForward"), tr("Forward"), QStringLiteral("Go forward"),
                          QStyle::SP_ArrowForward);
  bFavorites = toolButton(panelTop, QStringLiteral("bFavorites"), tr("Favorites"),
                          QStringLiteral("View list of favorite pages"), QStyle::SP_DirHomeIcon);
  bAddToFavorites = toolButton(panelTop, QStringLiteral("bAddToFavorites"), tr("Add"),
                               QStringLiteral("Add current page to favorites"), QStyle::SP_DialogApplyButton);
  edURL = new QLineEdit(panelTop);
  edURL->setObjectName(QStringLiteral("edURL"));
  edURL->setAccessibleName(QStringLiteral("Address"));
  edURL->setPlaceholderText(tr("Address"));
  edURL->setClearButtonEnabled(true);
  bOpenURL = toolButton(panelTop, QStringLiteral("bOpenURL"), tr("Go"), QStringLiteral("Go"));
  bPasteUrl = toolButton(panelTop, QStringLiteral("bPasteUrl"), tr("Paste and Go"), QStringLiteral("Paste and Go"));
  nav->addWidget(bGoBack);
  nav->addWidget(bGoForward);
  nav->addSpacing(8);
  nav->addWidget(bFavorites);
  nav->addWidget(bAddToFavorites);
  nav->addSpacing(8);
  // A stretch of 1 lets the address box take the row's spare width while the buttons keep their
  // size.
  nav->addWidget(edURL, 1);
  nav->addWidget(bOpenURL);
  nav->addWidget(bPasteUrl);

  auto *search = new QHBoxLayout;
  search->setSpacing(4);
  auto *searchLabel = new QLabel(QStringLiteral("Search"), panelTop);
  edSearchTerm = new QLineEdit(panelTop);
  edSearchTerm->setObjectName(QStringLiteral("edSearchTerm"));
  edSearchTerm->setAccessibleName(QStringLiteral("Search"));
  searchLabel->setBuddy(edSearchTerm);
  edSearchTerm->setClearButtonEnabled(true);
  edSearchTerm->setMaximumWidth(ScaleByDpi(320));
  cbSearchIn = new QComboBox(panelTop);
  cbSearchIn->setObjectName(QStringLiteral("cbSearchIn"));
  // Screen readers on Linux name a list box by its label; other platforms take the name.
  cbSearchIn->setAccessibleName(QStringLiteral("Search in"));
  // The buddy ties the "in" label to the combo box, which is where label-based screen readers take
  // its name from.
  auto *searchInLabel = new QLabel(QStringLiteral("in"), panelTop);
  searchInLabel->setBuddy(cbSearchIn);
  // Item 0 is named after the photo site once its address is known.
  cbSearchIn->addItems({QString(), QStringLiteral("my library")});
  bSearch = toolButton(panelTop, QStringLiteral("bSearch"), tr("Search"), QString());
  btnSignIn = new TLinkLabel(QStringLiteral("Sign In"), panelTop);
  btnSignIn->setObjectName(QStringLiteral("btnSignIn"));
  btnSignIn->setAccessibleName(QStringLiteral("Sign In"));
  // The subfolder of the pictures folder the next pictures go into.
  auto *subLabel = new QLabel(tr("Subfolder:"), panelTop);
  // No member points at this box; only its object name identifies it, which is what control-state
  // persistence goes by.
  auto *edOutputPathInner = new QLineEdit(panelTop);
  edOutputPathInner->setObjectName(QStringLiteral("edOutputPathInner"));
  edOutputPathInner->setToolTip(QStringLiteral("Subfolder relative to the \"pictures folder\" entered in Edit/Settings"));
  edOutputPathInner->setMaximumWidth(ScaleByDpi(160));
  auto *btnOpenSubfolder = toolButton(panelTop, QStringLiteral("btnOpenSubfolder"), QStringLiteral("..."),
                                      tr("Open the subfolder"));
  // settings_ is read when the button is clicked, not here, so it only needs to exist by the first
  // click. Using the window as the context object ends the connection together with the window.
  connect(btnOpenSubfolder, &QToolButton::clicked, this, [this] { settings_->OpenSubfolder(); });
  search->addWidget(searchLabel);
  search->addWidget(edSearchTerm, 1);
  search->addWidget(searchInLabel);
  search->addWidget(cbSearchIn);
  search->addWidget(bSearch);
  search->addWidget(btnSignIn);
  search->addSpacing(12);
  search->addWidget(subLabel);
  search->addWidget(edOutputPathInner, 1);
  search->addWidget(btnOpenSubfolder);

  // The page-kind panels take the bar's right part, beside the address and the search rows.
  pageKindPanels = new PageKindPanels(panelTop);
  pageKindPanels->setObjectName(QStringLiteral("pageKindPanels"));
  auto *rows = new QVBoxLayout;
  rows->setSpacing(4);
  rows->addLayout(nav);
  rows->addLayout(search);
  rows->addStretch(1);
  auto *bar = new QHBoxLayout;
  // The rows take 3 parts of the spare width and pageKindPanels 2. For example, 500 px of spare
  // width gives 300 and 200.
  bar->addLayout(rows, 3);
  bar->addWidget(pageKindPanels, 2);
  grid->addLayout(bar, 1);
}

// Appends the Debug page and then the Log page after the browser page, making them indices 1 and
// 2. The Debug page holds the debug checkbox, an invisible first-start flag and four invisible
// spin boxes that only carry values by object name.
void TFormMain::buildDebugPage()
{
  auto *debugPage = new QWidget;
  debugPage->setObjectName(QStringLiteral("tsDebug"));
  auto *form = new QFormLayout(debugPage);
  cbDebug = new QCheckBox(tr("Debug mode"), debugPage);
  cbDebug->setObjectName(QStringLiteral("cbDebug"));
  form->addRow(cbDebug);
  cbVersion1_0_0_10_initialized = new QCheckBox(tr("First start done"), debugPage);
  cbVersion1_0_0_10_initialized->setObjectName(QStringLiteral("cbVersion1_0_0_10_initialized"));
  // The checkbox is invisible but stays in the form, so control-state persistence can still find
  // it by its name.
  cbVersion1_0_0_10_initialized->setVisible(false);
  form->addRow(cbVersion1_0_0_10_initialized);
  // Where the multi-picture panel was: kept in the second settings file.
  QSpinBox **boxes[] = {&multiqueue_left, &multiqueue_top, &multiqueue_width, &multiqueue_height};
  const char16_t *names[] = {u"multiqueue_left", u"multiqueue_top", u"multiqueue_width", u"multiqueue_height"};
  for (int i = 0; i < 4; ++i) {
    auto *box = new QSpinBox(debugPage);
    box->setObjectName(QString::fromUtf16(names[i]));
    // QSpinBox's default range is 0 to 99, which would clamp a stored position. A panel on a
    // screen left of or above the primary one has a negative left or top, and such a value must
    // survive.
    box->setRange(-100000, 100000);
    box->setVisible(false);
    *boxes[i] = box;
    form->addRow(box);
  }
  pcPanels->addTab(debugPage, tr("Debug"));

  logPage = new TLogPage;
  logPage->setObjectName(QStringLiteral("tsLog"));
  pcPanels->addTab(logPage, tr("Log"));
  // The Log tab stays hidden even while the tab bar shows, so only code that switches to the page
  // reaches it.
  pcPanels->setTabVisible(pcPanels->indexOf(logPage), false);
  // The tabs show while a hidden page is up, so the user can click between the pages and back to
  // the browser; on the browser they go.
  connect(pcPanels, &QTabWidget::currentChanged, this,
          [this](int index) { pcPanels->tabBar()->setVisible(index != 0); });
}

// statusPage is a normal item with stretch 1, so it fills the left side and temporary status
// messages can cover it. The queue text and the two lights are permanent widgets on the right,
// which those messages do not hide.
void TFormMain::buildStatusBar()
{
  statusQueue = new QLabel(this);
  statusQueue->setObjectName(QStringLiteral("statusQueue"));
  statusPage = new QLabel(this);
  statusPage->setObjectName(QStringLiteral("statusPage"));
  shapeThread1 = statusLight(this, QStringLiteral("shapeThread1"));
  shapeThread2 = statusLight(this, QStringLiteral("shapeThread2"));
  statusBar()->addWidget(statusPage, 1);
  statusBar()->addPermanentWidget(statusQueue);
  statusBar()->addPermanentWidget(shapeThread1);
  statusBar()->addPermanentWidget(shapeThread2);
}

// Every action gets an object name. The Queue status and Messages items only show and raise panels
// built elsewhere, so those panels must exist before either item is chosen.
void TFormMain::buildMenu()
{
  QMenu *file = menuBar()->addMenu(tr("&File"));
  QAction *miExit = file->addAction(tr("E&xit"), this, &TFormMain::miExitClick);
  miExit->setObjectName(QStringLiteral("miExit"));

  QMenu *edit = menuBar()->addMenu(tr("&Edit"));
  QAction *miSettings = edit->addAction(tr("&Settings"), this, &TFormMain::miSettingsClick);
  miSettings->setObjectName(QStringLiteral("miSettings"));

  QMenu *tools = menuBar()->addMenu(tr("&Tools"));
  // Showing alone would leave a panel that is already visible behind other windows, so it is also
  // raised.
  tools->addAction(tr("&Queue status"), this, [this] {
    panelQueueStatus->show();
    panelQueueStatus->raise();
  })->setObjectName(QStringLiteral("miQueueStatus"));
  tools->addAction(tr("&Messages"), this, [this] {
    panelMessages->show();
    panelMessages->raise();
  })->setObjectName(QStringLiteral("miMessages"));
  // This menu item and ActionSettingsFolder (Ctrl+Shift+F12) reach the same handler.
  tools->addAction(tr("Open the &data folder"), this, &TFormMain::ActionSettingsFolderExecute)
      ->setObjectName(QStringLiteral("miDataFolder"));
  tools->addSeparator();
  miScanFiles = tools->addAction(tr("Rescan Output Path"), this, &TFormMain::miScanFilesClick);
  miScanFiles->setObjectName(QStringLiteral("miScanFiles"));
  miCheckDBIntegrity = tools->addAction(tr("Check database"), this, &TFormMain::miCheckDBIntegrityClick);
  miCheckDBIntegrity->setObjectName(QStringLiteral("miCheckDBIntegrity"));
  miFavorites = tools->addAction(QStringLiteral("Favorites"), this, &TFormMain::miFavoritesClick);
  miFavorites->setObjectName(QStringLiteral("miFavorites"));

  QMenu *help = menuBar()->addMenu(tr("&Help"));
  miCheckUpdates = help->addAction(tr("Check for Updates..."), this, &TFormMain::miCheckUpdatesClick);
  miCheckUpdates->setObjectName(QStringLiteral("miCheckUpdates"));
  miFeedback = help->addAction(tr("Feedback"), this, &TFormMain::miFeedbackClick);
  miFeedback->setObjectName(QStringLiteral("miFeedback"));
  help->addSeparator();
  miAbout = help->addAction(tr("About"), this, &TFormMain::miAboutClick);
  miAbout->setObjectName(QStringLiteral("miAbout"));
}

// Creates the three keyboard actions, which are not in any menu.
void TFormMain::buildActions()
{
  ActionDebug = new QAction(tr("Debug page"), this);
  ActionDebug->setObjectName(QStringLiteral("ActionDebug"));
  ActionDebug->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  connect(ActionDebug, &QAction::triggered, this, &TFormMain::ActionDebugExecute);

  ActionSettingsFolder = new QAction(tr("Open the data folder"), this);
  ActionSettingsFolder->setObjectName(QStringLiteral("ActionSettingsFolder"));
  ActionSettingsFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  connect(ActionSettingsFolder, &QAction::triggered, this, &TFormMain::ActionSettingsFolderExecute);

  ActionMaximizeMulti = new QAction(tr("Maximize the multi-picture panel"), this);
  ActionMaximizeMulti->setObjectName(QStringLiteral("ActionMaximizeMulti"));
  ActionMaximizeMulti->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(ActionMaximizeMulti, &QAction::triggered, this, &TFormMain::ActionMaximizeMultiExecute);

  // Adding an action to the window registers its shortcut. ApplicationShortcut makes it fire while
  // any window of the program is active, so Ctrl+M works from a floating panel too, not only when
  // the main window has focus.
  for (QAction *a : {ActionDebug, ActionSettingsFolder, ActionMaximizeMulti}) {
    a->setShortcutContext(Qt::ApplicationShortcut);
    addAction(a);
  }
}

} // namespace pictavo
