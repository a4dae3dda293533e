// The wizard's commands: install, try again, launch, uninstall, the portable copy, back and browse.

#include "install/form_install.h"

#include "install/installer.h"
#include "platform/shell_commands.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>

namespace pictavo {

void TFormInstall::bInstallClick()
{
  // The install button may be triggered while another page is showing; it does nothing unless the
  // welcome page is up.
  if (pages_->currentWidget() != pageWelcome_)
    return;
  // The folder is trimmed and cleaned before any check, so " /opt//pictavo/../x " is tested and
  // stored as the cleaned "/opt/x" form, passed through WithSlash.
  const QString folder = WithSlash(QDir::cleanPath(edInstallationPath1_->text().trimmed()));
  if (IsForbiddenInstallFolder(folder)) {
    ShowErrorOn(this, kCannotInstallHere);
    return;
  }
  // The choice is computed from the folder, so these hold unless the computation is wrong.
  const bool underProgramFiles =
      SettingsLocationFor(folder, params_.programFilesFolder, false).roamingBoxVisible;
  // These two checks reject a settings choice that does not fit the folder. The exe folder is
  // refused under program files, and any other choice is refused elsewhere.
  if (underProgramFiles && settingsLocationChoice() == kSettingsExeFolder) {
    ShowErrorOn(this, QStringLiteral("You cannot store the settings under the \"program files\" folder"));
    return;
  }
  if (!underProgramFiles && settingsLocationChoice() != kSettingsExeFolder) {
    ShowErrorOn(
        this,
        QStringLiteral("This option is only available for installations under the \"program files\" folder"));
    return;
  }
  if (!QFileInfo::exists(folder)) {
    const auto answer = MessageDialog(
        QStringLiteral("Destination location does not exist.\r\nCreate directory ") + folder + u'?',
        DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No and Cancel both return to the welcome page with nothing changed.
    if (answer != QMessageBox::Yes)
      return;
  }
  // Stored before InstallProgram, so the install, the record and a later executablePath() all use
  // the checked folder.
  params_.installFolder = folder;
  bInstall_->setVisible(false);
  showPage(pageInstalling_);
  bInstall_->setVisible(false);
  // The installing page is painted and pending events are handled before InstallProgram blocks
  // this thread. User input is excluded, so clicks are not acted on in this pass.
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  InstallChoices choices;
  choices.desktopIcon = cbDesktopIcon_->isChecked();
  choices.startMenu = cbStartMenu_->isChecked();
  choices.roaming = cbRoaming_->isChecked();
  const InstallOutcome outcome = InstallProgram(params_, choices);
  // Recorded also after a failed copy: the next try starts from the folder the user chose.
  WriteInstallRecord(params_, choices.roaming);
  // After a failure the error page offers Try again, which returns to the welcome page with the
  // chosen folder still filled in.
  if (!outcome.error.isEmpty()) {
    showError(outcome.error);
    return;
  }
  QString text = QStringLiteral("\nInstallation completed.\n\n");
  // The desktop sentence appears only when the installer reports it made the icon.
  if (outcome.desktopIconMade)
    text +=
        QStringLiteral("An icon has been created on your desktop, which you can use to run the Application.");
  lCompleted_->setText(text);
  showPage(pageCompleted_);
  // Making Launch the default lets Enter start the installed program.
  bLaunch_->setFocus();
  bLaunch_->setDefault(true);
}

void TFormInstall::showError(const QString &message)
{
  lErrorMessage_->setText(message);
  showPage(pageError_);
  bTryAgain_->setFocus();
  bTryAgain_->setDefault(true);
}

void TFormInstall::bTryAgainClick()
{
  // The default role is dropped so Enter on the welcome page no longer goes to the hidden Try
  // again button.
  bTryAgain_->setDefault(false);
  showPage(pageWelcome_);
  edInstallationPath1_->setFocus();
}

void TFormInstall::bLaunchClick()
{
  // Started directly with no arguments, in its own folder; no shell in between.
  if (!QProcess::startDetached(params_.executablePath(), {}, params_.installFolder)) {
    ShowErrorOn(this, QStringLiteral("Could not start ") + params_.executablePath());
    return;
  }
  // The wizard closes only after a successful start; on failure it stays open.
  accept();
}

void TFormInstall::bUninstallClick()
{
  const auto answer =
      MessageDialog(QStringLiteral("Are you sure you want to uninstall ") + params_.displayName + u'?',
                    DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer != QMessageBox::Yes)
    return;
  // Linux lets a running program's files go; the program keeps running until it ends.
  const QString error = UninstallProgram(params_);
  if (!error.isEmpty()) {
    showError(error);
    return;
  }
  accept();
}

void TFormInstall::lManualInstallClick()
{
  showPage(pageManual_);
  setWindowTitle(QStringLiteral("Portable installation"));
  // At most one copy is made per window; later visits only show the existing listing.
  if (portableCopies_ > 0)
    return;
  lPleaseWait_->setVisible(true);
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const QString error = MakePortableCopy(params_.bundleFolder);
  lPleaseWait_->setVisible(false);
  if (!error.isEmpty()) {
    showError(error);
    return;
  }
  ++portableCopies_;
  // The model is parented to the list view, so it is deleted along with it.
  auto *model = new QFileSystemModel(lvPortable_);
  model->setRootPath(PortableCopyFolder());
  lvPortable_->setModel(model);
  lvPortable_->setRootIndex(model->index(PortableCopyFolder()));
  ShowInExplorer(PortableArchivePath());
}

void TFormInstall::bBackClick()
{
  setWindowTitle(QStringLiteral("Installation Wizard"));
  showPage(pageWelcome_);
}

void TFormInstall::bBrowseClick()
{
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Installation path"),
                                                           edInstallationPath1_->text());
  // An empty result means the dialog was cancelled, and the field keeps its text.
  if (!folder.isEmpty())
    edInstallationPath1_->setText(WithSlash(folder));
}

void TFormInstall::lAdvancedClick()
{
  panelAdvanced_->setVisible(!panelAdvanced_->isVisible());
}

// accept, reject and closing the window all pass through done, so the portable copy is deleted
// however the wizard ends.
void TFormInstall::done(int result)
{
  // The portable copy lives only while the wizard is open.
  if (portableCopies_ > 0)
    DeleteFolderTree(PortableCopyFolder());
  QDialog::done(result);
}

} // namespace pictavo
