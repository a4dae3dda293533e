// The wizard's window: header band, the pages, the bottom bar.

#include "install/form_install.h"

#include "install/installer.h"
#include "platform/program_folders.h"
#include "support/control_helpers.h"
#include "support/file_markers.h"
#include "support/file_paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

namespace pictavo {
namespace {

// The spec's links: flat buttons drawn as links, reachable with the keyboard like any button.
QPushButton *makeLink(const QString &name, const QString &caption, QWidget *parent)
{
  // MakeButton supplies the object name and caption. Making the button flat and giving it a
  // stylesheet with the link colour, an underline and no border makes it look like a link, while
  // it still emits clicked like any QPushButton.
  QPushButton *b = MakeButton(name, caption, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; }"));
  return b;
}

// Word wrap lets the long page texts break into lines inside the fixed-size window instead of
// being clipped at its edge.
QLabel *makeText(const QString &text, QWidget *parent)
{
  auto *l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// The object name lets the box be found by name, and the caption doubles as its accessible name
// for screen readers.
QCheckBox *makeCheck(const QString &name, const QString &caption, bool checked, QWidget *parent)
{
  auto *c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setAccessibleName(caption);
  c->setChecked(checked);
  return c;
}

} // namespace

// params_ and mode_ are set in the initialiser list because buildWindow reads params_ for the
// header text and both path boxes.
TFormInstall::TFormInstall(const InstallerParameters &params, Mode mode, QWidget *parent)
    : QDialog(parent), params_(params), mode_(mode)
{
  setObjectName(QStringLiteral("FormInstall"));
  setWindowTitle(QStringLiteral("Installation Wizard"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/pictavo-installer-128.png")));
  // A window of its own on the task bar, not a child of a hidden main window.
  setWindowFlag(Qt::Window, true);
  // 536 by 326 pixels, fixed, so the header band, the pages and the bottom bar keep one layout,
  // and word-wrapped texts break inside it.
  setFixedSize(536, 326);
  // buildWindow must come before the lines below, which use lHeader_ and the pages it creates.
  buildWindow();
  // Uninstall mode overwrites the title and header that buildWindow set. showPage then chooses
  // which bottom-bar buttons are visible for the first page shown.
  if (mode_ == Mode::Uninstall) {
    setWindowTitle(QStringLiteral("Uninstall/Remove"));
    lHeader_->setText(QStringLiteral("Removing ") + params_.displayName);
    showPage(pageUninstall_);
  } else {
    showPage(pageWelcome_);
  }
}

// Every widget made in buildWindow has this dialog or one of its pages as parent, so Qt deletes
// them with the dialog and nothing is freed by hand.
TFormInstall::~TFormInstall() = default;

// Builds three rows top to bottom: a white header band, the stacked pages, and the bottom bar.
// Every button is made here, and showPage later hides the ones the current page does not use.
void TFormInstall::buildWindow()
{
  auto *root = new QVBoxLayout(this);
  // No margin on the top and sides, so the white header band reaches the window edges. Only 6
  // pixels are left below the bottom bar.
  root->setContentsMargins(0, 0, 0, 6);

  auto *header = new QWidget(this);
  // With autofill on, the widget paints its own Window colour, so the band is white whatever the
  // style's default background is.
  header->setAutoFillBackground(true);
  QPalette pal = header->palette();
  pal.setColor(QPalette::Window, QColor(0xff, 0xff, 0xff));
  header->setPalette(pal);
  auto *headerRow = new QHBoxLayout(header);
  auto *icon = new QLabel(header);
  icon->setPixmap(QPixmap(QStringLiteral(":/icons/pictavo-installer-128.png"))
                      .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setAccessibleName(QStringLiteral("Installer icon"));
  // The placeholder is replaced with the display name. For example, a displayName of "Foo" gives
  // "Installing Foo".
  lHeader_ = new QLabel(QStringLiteral("Installing %PROGRAM_NAME%")
                            .replace(QStringLiteral("%PROGRAM_NAME%"), params_.displayName),
                        header);
  lHeader_->setObjectName(QStringLiteral("lHeader"));
  QFont f = lHeader_->font();
  f.setBold(true);
  // The bold header is 1.3 times the default size. For example, a 9-point font becomes 11.7
  // points.
  f.setPointSizeF(f.pointSizeF() * 1.3);
  lHeader_->setFont(f);
  headerRow->addWidget(icon);
  // Stretch 1 gives the label all the width the 40-pixel icon leaves.
  headerRow->addWidget(lHeader_, 1);
  root->addWidget(header);

  // pages_ must exist before the build*Page calls, since each of them parents its page to pages_.
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pcPages"));
  pageWelcome_ = buildWelcomePage();
  pageInstalling_ = new QWidget(pages_);
  (new QVBoxLayout(pageInstalling_))
      ->addWidget(makeText(QStringLiteral("Installation in progress. Please wait..."), pageInstalling_));
  pageError_ = new QWidget(pages_);
  {
    auto *l = new QVBoxLayout(pageError_);
    l->addWidget(
        makeText(QStringLiteral("Problems encountered during the Installation.\n\n"
                                "Please make sure other program instances are not running.\n"
                                "If the problem persists, you may need to restart Windows and try again."),
                 pageError_));
    // Starts empty. It is selectable with the mouse so its text can be copied.
    lErrorMessage_ = makeText(QString(), pageError_);
    lErrorMessage_->setObjectName(QStringLiteral("lErrorMessage"));
    lErrorMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(lErrorMessage_);
    l->addStretch();
  }
  pageCompleted_ = new QWidget(pages_);
  {
    auto *l = new QVBoxLayout(pageCompleted_);
    lCompleted_ = makeText(QString(), pageCompleted_);
    lCompleted_->setObjectName(QStringLiteral("lCompleted"));
    l->addWidget(lCompleted_);
    l->addStretch();
  }
  pageUninstall_ = buildUninstallPage();
  pageManual_ = buildManualPage();
  // The welcome page is added first, so it is the stack's current page until showPage picks one.
  // Every other switch goes by widget pointer, not by index.
  for (QWidget *page :
       {pageWelcome_, pageInstalling_, pageError_, pageCompleted_, pageUninstall_, pageManual_})
    pages_->addWidget(page);
  // These object names are what currentPageName reports. For example, the error page reads
  // "error".
  pageWelcome_->setObjectName(QStringLiteral("welcome"));
  pageInstalling_->setObjectName(QStringLiteral("installing"));
  pageError_->setObjectName(QStringLiteral("error"));
  pageCompleted_->setObjectName(QStringLiteral("completed"));
  pageUninstall_->setObjectName(QStringLiteral("uninstall"));
  pageManual_->setObjectName(QStringLiteral("manual"));
  root->addWidget(pages_, 1);

  auto *bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 0, 8, 0);
  // The executable's file version, falling back to the built-in PICTAVO_VERSION when empty. An
  // effective user id of 0 (root) adds " (A)" and any other adds " (S)", so the label reads, for
  // example, "<version> (S)".
  const QString version = FileVersionText(ExeFilePath());
  auto *lVersion = new QLabel((version.isEmpty() ? QStringLiteral(PICTAVO_VERSION) : version) +
                                  (geteuid() == 0 ? QStringLiteral(" (A)") : QStringLiteral(" (S)")),
                              this);
  lVersion->setObjectName(QStringLiteral("lVersion"));
  lVersion->setAccessibleName(QStringLiteral("Version"));
  lManualInstall_ = makeLink(QStringLiteral("lManualInstall"), QStringLiteral("Manual Installation"), this);
  lUninstallLink_ = makeLink(QStringLiteral("lUninstall"), QStringLiteral("Uninstall"), this);
  lUninstallLink_->setAccessibleName(QStringLiteral("Uninstall link"));
  // All six buttons are created at once. showPage makes visible only those that belong to the page
  // shown.
  bInstall_ = MakeButton(QStringLiteral("bInstall"), QStringLiteral("Install >>"), this);
  bExit_ = MakeButton(QStringLiteral("bExit"), QStringLiteral("Exit"), this);
  bUninstall_ = MakeButton(QStringLiteral("bUninstall"), QStringLiteral("Uninstall"), this);
  bTryAgain_ = MakeButton(QStringLiteral("bTryAgain"), QStringLiteral("Try again"), this);
  bLaunch_ = MakeButton(QStringLiteral("bLaunch"), QStringLiteral("Launch program"), this);
  bBack_ = MakeButton(QStringLiteral("bBack"), QStringLiteral("<< Back"), this);
  bottom->addWidget(lVersion);
  bottom->addWidget(lManualInstall_);
  bottom->addWidget(lUninstallLink_);
  bottom->addStretch();
  // Back sits leftmost after the stretch and Exit rightmost. Hidden buttons take no room, so the
  // visible ones close up to the right.
  for (QPushButton *b : {bBack_, bInstall_, bUninstall_, bTryAgain_, bLaunch_, bExit_})
    bottom->addWidget(b);
  root->addLayout(bottom);

  connect(bInstall_, &QPushButton::clicked, this, &TFormInstall::bInstallClick);
  // Exit rejects the dialog, ending it without an accepted result.
  connect(bExit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(bUninstall_, &QPushButton::clicked, this, &TFormInstall::bUninstallClick);
  connect(bTryAgain_, &QPushButton::clicked, this, &TFormInstall::bTryAgainClick);
  connect(bLaunch_, &QPushButton::clicked, this, &TFormInstall::bLaunchClick);
  connect(bBack_, &QPushButton::clicked, this, &TFormInstall::bBackClick);
  connect(lManualInstall_, &QPushButton::clicked, this, &TFormInstall::lManualInstallClick);
  // The removal of the installed copy is the same program started with "uninstall".
  connect(lUninstallLink_, &QPushButton::clicked, this, [this] {
    // Switches to uninstall mode in place, repeating what the constructor's Uninstall branch does.
    mode_ = Mode::Uninstall;
    // The read-only path shown comes from params_.installFolder, not from whatever was typed in
    // the welcome page's path box.
    edInstallationPath2_->setText(params_.installFolder);
    setWindowTitle(QStringLiteral("Uninstall/Remove"));
    lHeader_->setText(QStringLiteral("Removing ") + params_.displayName);
    showPage(pageUninstall_);
  });
}

// The path row, three option boxes, the "advanced" link and the advanced panel. The panel starts
// hidden and is kept in sync with the path by updateSettingsLocation.
QWidget *TFormInstall::buildWelcomePage()
{
  auto *page = new QWidget(pages_);
  auto *l = new QVBoxLayout(page);
  auto *pathLabel = new QLabel(QStringLiteral("Installation path:"), page);
  auto *row = new QHBoxLayout;
  edInstallationPath1_ = new QLineEdit(params_.installFolder, page);
  edInstallationPath1_->setObjectName(QStringLiteral("edInstallationPath1"));
  edInstallationPath1_->setAccessibleName(QStringLiteral("Installation path"));
  // Routes the box's key, drag and drop events through eventFilter, which handles Enter and a
  // dropped folder.
  edInstallationPath1_->installEventFilter(this);
  pathLabel->setBuddy(edInstallationPath1_);
  bBrowse_ = MakeButton(QStringLiteral("bBrowse"), QStringLiteral("..."), page);
  bBrowse_->setAccessibleName(QStringLiteral("Browse for the installation path"));
  // A narrow fixed button, so the path box gets the rest of the row.
  bBrowse_->setFixedWidth(32);
  row->addWidget(edInstallationPath1_, 1);
  row->addWidget(bBrowse_);
  l->addWidget(pathLabel);
  l->addLayout(row);
  // Desktop icon and start menu entry start checked, the quick-launch box unchecked.
  cbDesktopIcon_ =
      makeCheck(QStringLiteral("cbDesktopIcon"), QStringLiteral("create desktop icon"), true, page);
  cbQuickLaunch_ =
      makeCheck(QStringLiteral("cbQuickLaunch"), QStringLiteral("create quick launch icon"), false, page);
  // Hidden rather than left out, so cbQuickLaunch_ still exists and reads as unchecked.
  cbQuickLaunch_->setVisible(false); // no quick-launch bar on this desktop
  cbStartMenu_ =
      makeCheck(QStringLiteral("cbStartMenu"), QStringLiteral("create start menu entry"), true, page);
  l->addWidget(cbDesktopIcon_);
  l->addWidget(cbQuickLaunch_);
  l->addWidget(cbStartMenu_);
  lAdvanced_ = makeLink(QStringLiteral("lAdvanced"), QStringLiteral("advanced >>"), page);
  l->addWidget(lAdvanced_, 0, Qt::AlignLeft);

  panelAdvanced_ = new QWidget(page);
  panelAdvanced_->setObjectName(QStringLiteral("panelAdvanced"));
  auto *adv = new QHBoxLayout(panelAdvanced_);
  adv->setContentsMargins(0, 0, 0, 0);
  auto *storeLabel = new QLabel(QStringLiteral("Store Settings in:"), panelAdvanced_);
  cbStoreSettings_ = new QComboBox(panelAdvanced_);
  cbStoreSettings_->setObjectName(QStringLiteral("cbStoreSettings"));
  cbStoreSettings_->setAccessibleName(QStringLiteral("Store Settings in:"));
  // Three fixed choices. The box is disabled, so the user cannot pick one; updateSettingsLocation
  // sets it from the path and the roaming box.
  cbStoreSettings_->addItems({kSettingsLocal, kSettingsRoaming, kSettingsExeFolder});
  cbStoreSettings_->setEnabled(false);
  storeLabel->setBuddy(cbStoreSettings_);
  // Checked when the marker lies beside an installed copy already.
  cbRoaming_ =
      makeCheck(QStringLiteral("cbRoaming"), QStringLiteral("use roaming profile"),
                QFileInfo::exists(params_.executablePath() + QStringLiteral(".roaming")), panelAdvanced_);
  adv->addWidget(storeLabel);
  adv->addWidget(cbStoreSettings_, 1);
  adv->addWidget(cbRoaming_);
  // Hidden at start; the layout keeps its place for when it is shown.
  panelAdvanced_->setVisible(false);
  l->addWidget(panelAdvanced_);
  l->addStretch();

  connect(bBrowse_, &QPushButton::clicked, this, &TFormInstall::bBrowseClick);
  connect(lAdvanced_, &QPushButton::clicked, this, &TFormInstall::lAdvancedClick);
  // QCheckBox::clicked fires only on a user click, not on setChecked, so only the user's changes
  // trigger a recompute. Both path edits and roaming clicks lead to the same update.
  connect(edInstallationPath1_, &QLineEdit::textChanged, this, &TFormInstall::updateSettingsLocation);
  connect(cbRoaming_, &QCheckBox::clicked, this, &TFormInstall::updateSettingsLocation);
  // Run once so the combo and roaming box match the starting path before the page is seen. It must
  // come after cbRoaming_ exists, since the update reads it.
  updateSettingsLocation();
  return page;
}

// The path is read-only, so the folder shown is the one taken from params_. The delete-settings
// box is unchecked, disabled and kept in no member, so nothing reads it.
QWidget *TFormInstall::buildUninstallPage()
{
  auto *page = new QWidget(pages_);
  auto *l = new QVBoxLayout(page);
  l->addWidget(
      makeText(QStringLiteral("Welcome to the installation wizard. This will uninstall the program from your "
                              "computer.\nClick uninstall to start the procedure."),
               page));
  edInstallationPath2_ = new QLineEdit(params_.installFolder, page);
  edInstallationPath2_->setObjectName(QStringLiteral("edInstallationPath2"));
  edInstallationPath2_->setAccessibleName(QStringLiteral("Installation path"));
  edInstallationPath2_->setReadOnly(true);
  l->addWidget(edInstallationPath2_);
  auto *cbDeleteSettings = makeCheck(QStringLiteral("cbDeleteSettings"),
                                     QStringLiteral("also delete program settings"), false, page);
  cbDeleteSettings->setEnabled(false);
  l->addWidget(cbDeleteSettings);
  l->addStretch();
  return page;
}

QWidget *TFormInstall::buildManualPage()
{
  auto *page = new QWidget(pages_);
  auto *l = new QVBoxLayout(page);
  l->addWidget(makeText(QStringLiteral("A portable exe, will keep all settings in the destination folder.\n"
                                       "rathen than in the application data folder or in the registry.\n"
                                       "Drag and drop the following files into a folder of your choice."),
                        page));
  // The "Please Wait..." label above the list of portable files.
  lPleaseWait_ = new QLabel(QStringLiteral("Please Wait..."), page);
  lPleaseWait_->setObjectName(QStringLiteral("lPleaseWait"));
  l->addWidget(lPleaseWait_);
  // The portable copy's folder, from which its files can be dragged anywhere.
  lvPortable_ = new QListView(page);
  lvPortable_->setObjectName(QStringLiteral("lvPortable"));
  lvPortable_->setAccessibleName(QStringLiteral("Portable copy files"));
  // Drag-only: files can be dragged out of the list to a folder, but nothing can be dropped into
  // it. No model is set here.
  lvPortable_->setDragEnabled(true);
  lvPortable_->setDragDropMode(QAbstractItemView::DragOnly);
  lvPortable_->setViewMode(QListView::IconMode);
  l->addWidget(lvPortable_, 1);
  return page;
}

bool TFormInstall::eventFilter(QObject *watched, QEvent *event)
{
  // Enter in the path box installs. Taken here, so the dialog does not also press its default button,
  // which is "Launch program" once the installation is done.
  if (watched == edInstallationPath1_ && event->type() == QEvent::KeyPress) {
    // Only the path box's events reach here, as the filter was installed on it alone.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      bInstallClick();
      // Returning true consumes the key, so neither the line edit nor the dialog sees it.
      return true;
    }
  }
  // A folder dropped on the path box becomes the path.
  if (watched == edInstallationPath1_ &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    // The cast covers both event types, since QDragEnterEvent derives from QDropEvent.
    auto *drop = static_cast<QDropEvent *>(event);
    const QList<QUrl> urls = drop->mimeData()->urls();
    // Accepted only for exactly one local URL that is a folder. Several items, a file or a remote
    // URL fall through to the base filter, which leaves the line edit's own handling alone.
    if (urls.size() == 1 && urls.first().isLocalFile() && QFileInfo(urls.first().toLocalFile()).isDir()) {
      if (event->type() == QEvent::Drop)
        edInstallationPath1_->setText(WithSlash(urls.first().toLocalFile()));
      // Accepting on DragEnter is what makes Qt deliver the Drop at all. Returning true on Drop
      // keeps the line edit from inserting the URL as text.
      drop->acceptProposedAction();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormInstall::showPage(QWidget *page)
{
  // showPage is the one place that ties bottom-bar visibility to the page. For example, the error
  // page shows only Try again and Exit.
  pages_->setCurrentWidget(page);
  const bool welcome = page == pageWelcome_;
  bInstall_->setVisible(welcome);
  bUninstall_->setVisible(page == pageUninstall_);
  bTryAgain_->setVisible(page == pageError_);
  bLaunch_->setVisible(page == pageCompleted_);
  bBack_->setVisible(page == pageManual_);
  // Exit is hidden only on the installing page, so the window offers no Exit button while it
  // shows.
  bExit_->setVisible(page != pageInstalling_);
  lManualInstall_->setVisible(welcome);
  // Offered when an installed copy is there to remove.
  lUninstallLink_->setVisible(welcome && !RecordedInstallFolder(params_.installIniPath).isEmpty() &&
                              QFileInfo::exists(params_.executablePath()));
}

QString TFormInstall::currentPageName() const
{
  return pages_->currentWidget()->objectName();
}

QString TFormInstall::settingsLocationChoice() const
{
  // One of the three kSettings texts loaded into the combo at build time.
  return cbStoreSettings_->currentText();
}

void TFormInstall::updateSettingsLocation()
{
  // SettingsLocationFor decides from the typed path, the program files folder and the roaming box
  // whether the roaming box is shown and which storage choice applies.
  const SettingsLocation s =
      SettingsLocationFor(edInstallationPath1_->text(), params_.programFilesFolder, cbRoaming_->isChecked());
  cbRoaming_->setVisible(s.roamingBoxVisible);
  // On this non-editable combo, setCurrentText selects the item whose text matches and does
  // nothing when none does.
  cbStoreSettings_->setCurrentText(s.choice);
}

} // namespace pictavo
