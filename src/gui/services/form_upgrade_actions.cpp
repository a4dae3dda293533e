// The Live Update window's work: the check, the download and its verification, the install.

#include "services/form_upgrade.h"

#include "install/installer_parameters.h"
#include "net/ie_http.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "services/service_transfer.h"
#include "services/update_marker.h"
#include "services/update_package.h"
#include "support/delimited_text.h"
#include "support/file_paths.h"
#include "support/message_boxes.h"
#include "support/user_messages.h"
#include "widgets/link_label.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace pictavo {
namespace {

// Shown when the online test fails before a remote service is contacted; RunCheck then sets
// kOffline and closes the window.
const QString kOfflineMessage =
    QStringLiteral("Your internet connection is set to Work Offline. To connect open \r\nInternet Explorer and "
                   "deselect File>Work Offline.\r\n\r\nProgram will now exit");

// An empty colour clears the style sheet, so the label goes back to its default colour; otherwise,
// for example, "green" gives "color: green;".
void setStatus(QLabel *label, const QString &text, const QString &color)
{
  label->setText(text);
  label->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(color));
}

// Folders are compared by canonical path after any trailing slash is removed, so a symbolic link
// and its target match, and "a/" matches "a"; a path that cannot be resolved has an empty
// canonical path and never matches, not even itself.
bool sameFolder(const QString &a, const QString &b)
{
  const QString ca = QFileInfo(WithoutSlash(a)).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(WithoutSlash(b)).canonicalFilePath();
}

} // namespace

TFormUpgrade::~TFormUpgrade()
{
  // The helper thread writes into this window's fields: it ends first.
  delete transfer_;
  transfer_ = nullptr;
}

bool TFormUpgrade::servicesOnThisMachine() const
{
  const QString host = QUrl(latestVersionUrl_).host().toLower();
  return host == u"localhost" || host.endsWith(u".localhost") || QHostAddress(host).isLoopback();
}

void TFormUpgrade::RunCheck()
{
  errorCode_ = kFine;
  // "Offline" is about reaching the maker's host; services on this machine answer all the same.
  if (!latestVersionUrl_.isEmpty() && !servicesOnThisMachine() && !TIEHttp::CheckIEOnline()) {
    ShowError(kOfflineMessage);
    errorCode_ = kOffline;
    close();
    return;
  }
  thisProgramVersion_ = settings_.programVersion;
  labelYourVersion_->setText(QStringLiteral("-"));
  labelLatestVersion_->setText(QStringLiteral("-"));
  linkManualDownload_->hide();
  // Only with showProgress is the window shown here and the progress timer started.
  if (showProgress_) {
    progressCheck_->setValue(1);
    show();
    timerProgress_->start();
  }
  showPage(pageStatus_);
  setStatus(labelStatus_, QStringLiteral("Checking for Updates..."), QString());
  labelYourVersion_->setText(thisProgramVersion_);
  busy_ = Busy::Checking;
  workResult_.clear();
  workError_.clear();
  workCanceled_ = false;
  // A reply handed in, or no address at all, ends the check at once on this thread: busy_ goes
  // back to None and checkEnded runs directly, with no transfer started.
  if (!responseStr_.isEmpty() || latestVersionUrl_.isEmpty()) {
    // Without a services address nothing is asked: the check fails as an unanswered one does.
    workResult_ = responseStr_;
    // Only when both the address and the reply are missing does workError_ get a text, for
    // checkEnded's error message.
    if (latestVersionUrl_.isEmpty() && responseStr_.isEmpty())
      workError_ = QStringLiteral("No address of the maker's services is set.");
    busy_ = Busy::None;
    checkEnded();
    return;
  }
  // The settings are copied into locals so the lambda captures values and the helper thread does
  // not read settings_.
  const QString address = UpdateCheckAddress(latestVersionUrl_, thisProgramVersion_);
  const int attempts = settings_.checkAttempts;
  const int pauseMs = settings_.attemptPauseMs;
  const int timeout = settings_.transferTimeoutSeconds;
  transfer_->start([this, address, attempts, pauseMs, timeout](ServiceTransfer &t) {
    // Up to checkAttempts tries, with a pause before each one after the first; for example, 4
    // attempts make at most 3 pauses of 1000 ms. A false from pause ends the loop without another
    // try.
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (attempt > 0 && !t.pause(pauseMs))
        break;
      TIEHttp &http = t.http();
      http.URL = address;
      http.RequestMethod = QStringLiteral("GET");
      http.MultipartPOST = false;
      http.Timeout = timeout;
      try {
        http.Execute();
        workResult_ = QString::fromUtf8(http.ResultMs);
        workError_.clear();
      } catch (const EIEHttpError &e) {
        // A failed request leaves "error: " plus the message in workResult_, which is not a valid
        // reply, so the loop tries again unless it was stopped.
        workResult_ = QStringLiteral("error: ") + e.message();
        workError_ = e.message();
      }
      // A stop or a cancel ends the loop before the answer is looked at.
      if (t.stopped() || http.Canceled)
        break;
      // Only an answer that IsUpdateReply accepts ends the loop early; any other answer leads to
      // another attempt while attempts remain.
      if (IsUpdateReply(workResult_))
        break;
    }
    // The stop state is read after the loop so that checkEnded can close without an error message.
    workCanceled_ = t.stopped();
  });
}

// One finished handler serves all three kinds of work: busy_ tells which one ran. It is cleared
// before dispatching, so the end handlers can start new work, and a close they call is not treated
// as busy by closeEvent.
void TFormUpgrade::transferEnded()
{
  const Busy was = busy_;
  busy_ = Busy::None;
  if (was == Busy::Checking)
    checkEnded();
  else if (was == Busy::Downloading)
    downloadEnded();
  else if (was == Busy::Installing)
    installEnded();
}

void TFormUpgrade::checkEnded()
{
  // The progress bar is filled and the timer stopped even when the check ends in an error or a
  // cancel.
  progressCheck_->setValue(progressCheck_->maximum());
  timerProgress_->stop();
  // A cancel requested by closeEvent, or a stopped transfer, closes the window without a message;
  // busy_ is already None, so this close is accepted.
  if (workCanceled_ || closeWhenIdle_) {
    close();
    return;
  }
  reply_ = ReadUpdateReply(workResult_);
  // Any reply that is not valid, a missing one included, sets kNoVersion, shows workError_ in the
  // message and closes the window; checkFinished is not raised in that case.
  if (!reply_.valid()) {
    errorCode_ = kNoVersion;
    ShowError(QStringLiteral("Error while contacting server.\r\nDetais: ") + workError_ +
              QStringLiteral("\r\n\r\nPlease check your internet connection."));
    close();
    return;
  }
  showReply(reply_);
  emit checkFinished();
}

void TFormUpgrade::showReply(const UpdateReply &reply)
{
  linkManualDownload_->show();
  labelLatestVersion_->setText(reply.latestVersion + QStringLiteral(", ") + UpdateSizeText(reply.size));
  newVersionUrl_ = reply.url;
  labelUrl_->setText(reply.url);
  // The package path is in the temp folder, under the name UpdatePackageFileName derives from the
  // URL.
  newFilename_ = TempPath(UpdatePackageFileName(reply.url));
  for (QPlainTextEdit *memo : {memoNotes_, memoNotesDownload_, memoNotesInstall_})
    memo->setPlainText(reply.releaseNotes);
  // The notes get room for their lines, up to a point; the window grows with them.
  const int wanted = qMin(17 * int(SplitLines(reply.releaseNotes).size()), 120);
  // Each line of notes wants 17 px, capped at 120: 3 lines want 51, 10 lines want 170 and get 120.
  // With a minimum height of 80 and 10 lines, grow is 40 and the window becomes 40 px taller; when
  // less room is wanted, nothing shrinks.
  const int grow = qMax(0, wanted - memoNotes_->minimumHeight());
  if (grow > 0) {
    memoNotes_->setMinimumHeight(wanted);
    resize(width(), height() + grow);
  }

  // Compares the running build with the reply's build; only Newer sets newVersionFound_ and shows
  // the Download button.
  switch (CompareBuilds(BuildNumber(thisProgramVersion_), reply.build())) {
  case BuildComparison::PreRelease:
    setStatus(labelStatus_, QStringLiteral("You are using a special pre-release version"), QStringLiteral("blue"));
    break;
  case BuildComparison::Latest:
    setStatus(labelStatus_, QStringLiteral("You already have the latest version"), QStringLiteral("green"));
    break;
  case BuildComparison::Newer:
    setStatus(labelStatus_, QStringLiteral("New version available"), QStringLiteral("red"));
    newVersionFound_ = true;
    bDownload_->show();
    bDownload_->setDefault(true);
    bDownload_->setFocus();
    break;
  }
}

void TFormUpgrade::bDownloadClick()
{
  // Ignored while other work runs, or before a reply has given a package address.
  if (busy_ != Busy::None || newVersionUrl_.isEmpty())
    return;
  showPage(pageDownload_);
  labelDownloadStatus_->setText(QStringLiteral("--"));
  labelPercent_->setText(QStringLiteral("0%"));
  progressDownload_->setValue(0);
  // The folder for the package is created if it is missing.
  QDir().mkpath(QFileInfo(newFilename_).absolutePath());
  busy_ = Busy::Downloading;
  workError_.clear();
  workCanceled_ = false;
  const QString url = newVersionUrl_;
  const QString target = newFilename_;
  // The reply is copied, so the helper thread checks the file against this reply's size and
  // SHA-256.
  const UpdateReply reply = reply_;
  const int timeout = settings_.transferTimeoutSeconds;
  transfer_->start([this, url, target, reply, timeout](ServiceTransfer &t) {
    TIEHttp &http = t.http();
    http.RequestMethod = QStringLiteral("GET");
    http.MultipartPOST = false;
    http.AllowCompression = false;
    http.Timeout = timeout;
    // Each packet read reports the running byte count and the announced content size; the callback
    // captures the transfer by reference.
    http.OnPacketRead = [&t](TIEHttp &h) { t.reportProgress(h.BytesReadTotal, h.ContentSize); };
    try {
      http.ExecuteToFile(url, target);
    } catch (const EIEHttpError &e) {
      workError_ = QStringLiteral("The update could not be downloaded: ") + e.message();
    }
    // The callback is cleared before the job ends, because it refers to the transfer by reference.
    http.OnPacketRead = nullptr;
    // A stop or a cancel marks the work cancelled and skips the check, so downloadEnded closes the
    // window.
    if (t.stopped() || http.Canceled) {
      workCanceled_ = true;
      return;
    }
    // The file is checked only after a download without error; an empty text from
    // VerifyUpdatePackage is taken as success by downloadEnded.
    if (workError_.isEmpty())
      workError_ = VerifyUpdatePackage(target, reply.size, reply.sha256);
  });
}

void TFormUpgrade::downloadProgress(qint64 read, qint64 total)
{
  // Progress that arrives after the download has ended is ignored.
  if (busy_ != Busy::Downloading)
    return;
  // For example, 1572864 of 3145728 bytes shows "1536 KB of 3072 KB downloaded" and 50%; an
  // unknown total (0 or less) shows 0%, and counts past the total are capped at 100%.
  const int percent = total > 0 ? int(qMin<qint64>(100, read * 100 / total)) : 0;
  labelDownloadStatus_->setText(QStringLiteral("%1 KB of %2 KB downloaded").arg(read / 1024).arg(total / 1024));
  labelPercent_->setText(QString::number(percent) + u'%');
  progressDownload_->setValue(percent);
}

void TFormUpgrade::downloadEnded()
{
  if (workCanceled_ || closeWhenIdle_) {
    close();
    return;
  }
  if (!workError_.isEmpty()) {
    // A failed download returns to the status page, so Download can be clicked again.
    showPage(pageStatus_);
    ShowErrorOn(this, workError_);
    emit downloadFinished(false);
    return;
  }
  // The marker is written to the data folder only after the package has passed its check.
  WriteUpdateMarker(settings_.dataFolder, newFilename_);
  progressDownload_->setValue(progressDownload_->maximum());
  labelPercent_->setText(QStringLiteral("100%"));
  showPage(pageInstall_);
  labelInstallStatus_->setText(QStringLiteral("Update downloaded, click install to continue."));
  bInstall_->setEnabled(true);
  bInstall_->setDefault(true);
  bInstall_->setFocus();
  emit downloadFinished(true);
}

void TFormUpgrade::bInstallClick()
{
  if (busy_ != Busy::None)
    return;
  const UpdateInstallRequest request{newFilename_, reply_.sha256, settings_.installFolder};
  // A canUpdateFolder set in the settings takes the place of CanUpdateFolder; false sends the
  // install through RunElevatedAndWait.
  const bool direct =
      settings_.canUpdateFolder ? settings_.canUpdateFolder(request.targetFolder) : CanUpdateFolder(request.targetFolder);
  busy_ = Busy::Installing;
  // Install stays disabled while the work runs; installEnded enables it again whatever the
  // outcome.
  bInstall_->setEnabled(false);
  labelInstallStatus_->setText(direct ? QStringLiteral("Installing...")
                                      : QStringLiteral("Installing... (administrator rights are needed)"));
  workError_.clear();
  // The executable path is read on the window's thread and copied into the lambda.
  const QString program = ExeFilePath();
  transfer_->start([this, request, direct, program](ServiceTransfer &) {
    if (direct) {
      workError_ = InstallUpdatePackage(request);
      return;
    }
    // The running (installed, trusted) program does the work as root; it checks the package again.
    const int code = RunElevatedAndWait(program, ApplyUpdateArguments(request));
    // A shell that did not start and a non-zero exit code get different messages; exit code 0
    // leaves workError_ empty, which installEnded takes as success.
    if (code == kShellNotStarted)
      workError_ = QStringLiteral("Replacing the program in %1 needs administrator rights, and pkexec could not "
                                  "be started.")
                       .arg(request.targetFolder);
    else if (code != 0)
      workError_ = QStringLiteral("The update was not installed: the administrator rights were refused or the "
                                  "update failed (exit code %1).")
                       .arg(code);
  });
}

void TFormUpgrade::installEnded()
{
  bInstall_->setEnabled(true);
  // An error is shown both on the install page and in a message box; the window stays open, so
  // Install can be tried again.
  if (!workError_.isEmpty()) {
    labelInstallStatus_->setText(workError_);
    ShowErrorOn(this, workError_);
    return;
  }
  // An install into a folder other than the running bundle needs no restart: a note is shown and
  // the window closes.
  if (!sameFolder(settings_.installFolder, settings_.runningFolder)) {
    ShowInfoOn(this, QStringLiteral("The update was installed in ") + settings_.installFolder);
    close();
    return;
  }
  // The new copy waits for this one to end before it looks for a running instance.
  QStringList args;
  // Any earlier restart_of switch is dropped, so the new process gets exactly one, carrying this
  // process's id.
  for (const QString &a : settings_.restartArguments) {
    if (!a.startsWith(u"restart_of"))
      args << a;
  }
  args << QStringLiteral("restart_of=") + QString::number(QCoreApplication::applicationPid());
  const QString program = JoinPath(settings_.installFolder, ExeName());
  // A ShellOpen result of 0 or less counts as not started; quitRequested is emitted either way.
  if (ShellOpen(program, JoinCommandLine(args), settings_.installFolder) <= 0)
    ShowErrorOn(this, QStringLiteral("The update was installed, but the program could not be started again. "
                                     "Please start it yourself: ") + program);
  emit quitRequested();
  close();
}

void TFormUpgrade::linkManualDownloadClick()
{
  if (!newVersionUrl_.isEmpty())
    ShellOpen(newVersionUrl_);
}

// Escape takes the same path as the close buttons, so the busy handling in closeEvent applies to
// it as well.
void TFormUpgrade::reject()
{
  close();
}

void TFormUpgrade::closeEvent(QCloseEvent *event)
{
  switch (busy_) {
  case Busy::Downloading:
    // While downloading, only Yes cancels: the transfer is told to stop and the window hides. The
    // close itself is always ignored here, and downloadEnded closes the window after the job ends.
    // Once a cancel is pending, a later close asks nothing.
    if (!closeWhenIdle_ &&
        MessageDialog(QStringLiteral("Are you sure you want to cancel the current download?"), DialogKind::Confirmation,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes) {
      closeWhenIdle_ = true;
      transfer_->stop();
      hide();
    }
    event->ignore();
    return;
  case Busy::Checking:
    // A check is cancelled without asking, in the same way: stop, hide, and checkEnded closes the
    // window afterwards.
    closeWhenIdle_ = true;
    transfer_->stop();
    hide();
    event->ignore();
    return;
  case Busy::Installing:
    // An install cannot be interrupted; every close is refused until installEnded runs.
    event->ignore();
    return;
  case Busy::None:
    break;
  }
  event->accept();
}

} // namespace pictavo
