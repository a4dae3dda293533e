#pragma once
// TFormUpgrade: the "Live Update" window. It checks the update service (or reads a reply handed in by
// the background check), shows both versions, the size and the release notes, downloads the update
// package into the temp folder, checks it against the announced size and SHA-256, and installs it in
// place of the program's bundle; the program then starts again.
//
// Its three pages: "status" (the check and its result, "Download"), "download" (progress, "Cancel")
// and "install" ("Install"). Not modal; it deletes itself when closed. Network and file work runs on a
// helper thread (ServiceTransfer), so the window keeps painting and can be cancelled.

#include "services/update_reply.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace pictavo {

class ServiceTransfer;
class TLinkLabel;

struct UpdateWindowSettings {
  QString upgradeUrl;                          // UpgradeUrlFor(services)
  QString windowTitle = kUpdateWindowTitle;    // for "LiveUpdate - %program_name%"
  QString programVersion;                      // FileVersionText of the running program
  QString dataFolder;                          // where the clean-up marker goes
  QString installFolder;                       // the bundle folder the update replaces
  QString runningFolder;                       // the running program's bundle: updating it restarts the program
  QStringList restartArguments;                // the restarted program's switches (restart_of is added)
  int checkAttempts = 4;
  int attemptPauseMs = 1000;
  int progressStepMs = 1000;                   // the check's progress bar moves one of 20 steps
  int transferTimeoutSeconds = 90;
  // Whether the program may write the install folder itself; else the update goes through pkexec.
  std::function<bool(const QString &folder)> canUpdateFolder;
};

class TFormUpgrade : public QDialog {
  Q_OBJECT
public:
  // errorCode values.
  static constexpr int kFine = 0;
  static constexpr int kOffline = 1;
  static constexpr int kNoVersion = 2;

  // showProgress: the window shows at once with the check's progress bar (the menu's check); without
  // it the window stays hidden while it checks. responseStr: a reply already fetched (the background
  // check); empty: the window asks the service itself.
  TFormUpgrade(UpdateWindowSettings settings, bool showProgress, const QString &responseStr,
               QWidget *parent = nullptr);
  ~TFormUpgrade() override;

  // Runs the check: checkFinished follows, or the window closes (an error shown, or cancelled).
  void RunCheck();

  int errorCode() const { return errorCode_; }
  bool newVersionFound() const { return newVersionFound_; }
  // "status", "download" or "install".
  QString currentPageName() const;
  // Where the downloaded package is (or will be).
  QString packagePath() const { return newFilename_; }

signals:
  // The check has a result on show (not after an error or a cancel: the window then closes).
  void checkFinished();
  // The download ended: verified (ok) or not.
  void downloadFinished(bool ok);
  // The update was installed over the running program, which was started again: the main window is
  // to close and the program to end.
  void quitRequested();

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  void buildWindow();
  QWidget *buildStatusPage();
  QWidget *buildDownloadPage();
  QWidget *buildInstallPage();
  void showPage(QWidget *page);

  bool servicesOnThisMachine() const;
  void transferEnded();
  void checkEnded();
  void showReply(const UpdateReply &reply);
  void bDownloadClick();
  void downloadProgress(qint64 read, qint64 total);
  void downloadEnded();
  void bInstallClick();
  void installEnded();
  void linkManualDownloadClick();

  UpdateWindowSettings settings_;
  bool showProgress_ = false;
  QString responseStr_;
  QString latestVersionUrl_;
  QString newVersionUrl_;
  QString newFilename_;
  QString thisProgramVersion_;
  UpdateReply reply_;
  bool newVersionFound_ = false;
  int errorCode_ = kFine;

  enum class Busy { None, Checking, Downloading, Installing };
  Busy busy_ = Busy::None;
  bool closeWhenIdle_ = false;
  // Results the helper thread leaves for the window's thread.
  QString workResult_;
  QString workError_;
  bool workCanceled_ = false;

  ServiceTransfer *transfer_ = nullptr;
  QTimer *timerProgress_ = nullptr;
  QStackedWidget *pages_ = nullptr;
  QWidget *pageStatus_ = nullptr, *pageDownload_ = nullptr, *pageInstall_ = nullptr;
  QLabel *labelTitle_ = nullptr, *labelYourVersion_ = nullptr, *labelLatestVersion_ = nullptr,
         *labelUrl_ = nullptr, *labelStatus_ = nullptr, *labelDownloadStatus_ = nullptr,
         *labelPercent_ = nullptr, *labelInstallStatus_ = nullptr;
  QProgressBar *progressCheck_ = nullptr, *progressDownload_ = nullptr;
  QPlainTextEdit *memoNotes_ = nullptr, *memoNotesDownload_ = nullptr, *memoNotesInstall_ = nullptr;
  QPushButton *bDownload_ = nullptr, *bClose_ = nullptr, *bCancel_ = nullptr, *bCloseDownload_ = nullptr,
              *bInstall_ = nullptr, *bCloseInstall_ = nullptr;
  TLinkLabel *linkManualDownload_ = nullptr;
};

} // namespace pictavo
