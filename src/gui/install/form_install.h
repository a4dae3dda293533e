#pragma once
// TFormInstall: the installation wizard. Opened for installation it shows the welcome page with the
// install folder; opened with "uninstall" it shows the removal page for the running program's folder.
// The work itself (copying the bundle, shortcuts, icons, removal, the portable copy) is done by the
// core's installer; this window asks, shows progress and results.

#include "install/installer_parameters.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace pictavo {

class TFormInstall : public QDialog {
  Q_OBJECT
public:
  enum class Mode { Install, Uninstall };

  TFormInstall(const InstallerParameters &params, Mode mode, QWidget *parent = nullptr);
  ~TFormInstall() override;

  const InstallerParameters &parameters() const { return params_; }
  // The page on show: "welcome", "installing", "error", "completed", "uninstall" or "manual".
  QString currentPageName() const;
  // "Store Settings in:" as computed now.
  QString settingsLocationChoice() const;
  // How many portable copies this window has made (at most one).
  int portableCopiesMade() const { return portableCopies_; }

protected:
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildWindow();
  QWidget *buildWelcomePage();
  QWidget *buildUninstallPage();
  QWidget *buildManualPage();
  void showPage(QWidget *page);
  void updateSettingsLocation();

  void bInstallClick();
  void bTryAgainClick();
  void bLaunchClick();
  void bUninstallClick();
  void bBackClick();
  void bBrowseClick();
  void lManualInstallClick();
  void lAdvancedClick();
  void showError(const QString &message);

  InstallerParameters params_;
  Mode mode_;
  int portableCopies_ = 0;

  QLabel *lHeader_ = nullptr;
  QStackedWidget *pages_ = nullptr;
  QWidget *pageWelcome_ = nullptr, *pageInstalling_ = nullptr, *pageError_ = nullptr,
          *pageCompleted_ = nullptr, *pageUninstall_ = nullptr, *pageManual_ = nullptr;
  QLineEdit *edInstallationPath1_ = nullptr;
  QLineEdit *edInstallationPath2_ = nullptr;
  QCheckBox *cbDesktopIcon_ = nullptr, *cbQuickLaunch_ = nullptr, *cbStartMenu_ = nullptr,
            *cbRoaming_ = nullptr;
  QComboBox *cbStoreSettings_ = nullptr;
  QWidget *panelAdvanced_ = nullptr;
  QLabel *lErrorMessage_ = nullptr, *lCompleted_ = nullptr, *lPleaseWait_ = nullptr;
  QListView *lvPortable_ = nullptr;
  QPushButton *bInstall_ = nullptr, *bExit_ = nullptr, *bUninstall_ = nullptr, *bTryAgain_ = nullptr,
              *bLaunch_ = nullptr, *bBack_ = nullptr, *lManualInstall_ = nullptr, *lUninstallLink_ = nullptr,
              *lAdvanced_ = nullptr, *bBrowse_ = nullptr;
};

} // namespace pictavo
