// The Help menu's services: the live update (its silent check at start and "Check for Updates..."),
// "Feedback" and "About".

#include "shell/form_main.h"

#include "platform/program_folders.h"
#include "services/about_info.h"
#include "services/form_about.h"
#include "services/form_feedback.h"
#include "services/orvane_upgrade.h"
#include "services/update_reply.h"
#include "support/command_line.h"
#include "support/file_markers.h"

namespace pictavo {

void TFormMain::createUpgrade()
{
  UpdateWindowSettings s;
  s.upgradeUrl = UpgradeUrlFor(servicesPrefix_);
  s.programVersion = FileVersionText(ExeFilePath());
  s.dataFolder = dataFolder_;
  s.runningFolder = ExeFolder();
  s.installFolder = config_.updateInstallFolder.isEmpty() ? ExeFolder() : config_.updateInstallFolder;
  s.restartArguments = ProgramArguments();
  upgrade_ = new TOrvaneUpgrade(s, this);
  // Queued: the window that asks has finished its own work before the main window goes.
  connect(upgrade_, &TOrvaneUpgrade::quitRequested, this, &QWidget::close, Qt::QueuedConnection);
  if (config_.updateCheckDelay) {
    UpdateCheckTiming timing;
    timing.startDelay = *config_.updateCheckDelay;
    upgrade_->StartBackgroundCheck(timing);
  }
}

void TFormMain::miCheckUpdatesClick()
{
  if (upgrade_)
    upgrade_->miCheckUpdatesClick();
}

void TFormMain::miFeedbackClick()
{
  auto *form = new TFormFeedback({servicesPrefix_, FileVersionText(ExeFilePath()), ExeName()}, this);
  form->exec();
}

void TFormMain::miAboutClick()
{
  auto *form = new TFormAbout(ReadAboutInfo(ExeFilePath(), servicesPrefix_), dataFolder_, this);
  form->exec();
}

} // namespace pictavo
