#pragma once
// TOrvaneUpgrade: the live update as the main window holds it. It runs the one silent check of a run
// (TThreadCheckUpdates) and opens a Live Update window for the menu's "Check for Updates..." and for a
// newer build the silent check found. Each check makes a new window; the windows have no owner, and
// Close stops and deletes those still open when the program closes.

#include "services/form_upgrade.h"
#include "services/update_check_thread.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pictavo {

class TOrvaneUpgrade : public QObject {
  Q_OBJECT
public:
  explicit TOrvaneUpgrade(UpdateWindowSettings settings, QObject *parent = nullptr);
  // Close.
  ~TOrvaneUpgrade() override;

  QString UpgradeUrl() const { return settings_.upgradeUrl; }
  QString WindowTitle() const { return settings_.windowTitle; }
  bool NewVersionFound = false;

  // Starts the silent check (once per object).
  void StartBackgroundCheck(UpdateCheckTiming timing = {});
  // Opens the check window: shown at once with forceShow (and kept after the check), else shown only
  // when the check finds a newer build. responseStr: a reply already fetched.
  TFormUpgrade *Execute(bool forceShow, const QString &responseStr);
  // The menu "Check for Updates...".
  void miCheckUpdatesClick() { Execute(true, QString()); }

  // The windows still open, oldest first.
  QList<TFormUpgrade *> windows() const;
  // The program closes: the silent check ends, the windows stop what they do and go.
  void Close();

signals:
  // A check window has its result on show.
  void windowShown(TFormUpgrade *window);
  // An update replaced the running program, which was started again: the program is to end.
  void quitRequested();

private:
  UpdateWindowSettings settings_;
  std::unique_ptr<TThreadCheckUpdates> checkThread_;
  QList<QPointer<TFormUpgrade>> windows_;
};

} // namespace pictavo
