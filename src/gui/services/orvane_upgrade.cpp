/*
 * Runs the silent update check on a helper thread and opens Live Update windows, each check in a
 * window of its own. The windows have no parent, so this object keeps guarded pointers to them and
 * Close deletes those still open. A reply from the silent check is posted back to this object's
 * thread and goes through Execute, like a check from the menu.
 */
#include "services/orvane_upgrade.h"

#include "support/sanitizer.h"

namespace pictavo {

TOrvaneUpgrade::TOrvaneUpgrade(UpdateWindowSettings settings, QObject *parent)
    : QObject(parent), settings_(std::move(settings))
{
}

TOrvaneUpgrade::~TOrvaneUpgrade()
{
  Close();
}

// A second call does nothing while the first check thread object exists.
void TOrvaneUpgrade::StartBackgroundCheck(UpdateCheckTiming timing)
{
  if (checkThread_)
    return;
  // The callback runs on the check thread and posts the reply to this object's thread. The guard
  // skips Execute when this object has been destroyed before the queued call runs.
  QPointer<TOrvaneUpgrade> self(this);
  checkThread_ = std::make_unique<TThreadCheckUpdates>(settings_.upgradeUrl, settings_.programVersion, timing,
                                                       [self](const QString &reply) {
                                                         InvokeQueued(self.data(), [self, reply] {
                                                           if (self)
                                                             self->Execute(true, reply);
                                                         });
                                                       });
  checkThread_->Start();
}

TFormUpgrade *TOrvaneUpgrade::Execute(bool forceShow, const QString &responseStr)
{
  NewVersionFound = false;
  auto *w = new TFormUpgrade(settings_, forceShow, responseStr);
  // Drops the pointers of windows already deleted on close, so the list does not grow with every
  // check.
  windows_.removeAll(nullptr);
  windows_ << w;
  connect(w, &TFormUpgrade::quitRequested, this, &TOrvaneUpgrade::quitRequested);
  // On the check result, a window opened with forceShow is always shown. Otherwise it is shown
  // only for a newer build, and else closed, which deletes it.
  connect(w, &TFormUpgrade::checkFinished, this, [this, w, forceShow] {
    NewVersionFound = w->newVersionFound();
    if (forceShow || NewVersionFound) {
      w->show();
      w->raise();
      w->activateWindow();
      emit windowShown(w);
    } else {
      w->close();
    }
  });
  // The check starts only after the connections, so checkFinished cannot be missed.
  w->RunCheck();
  return w;
}

QList<TFormUpgrade *> TOrvaneUpgrade::windows() const
{
  QList<TFormUpgrade *> out;
  for (const QPointer<TFormUpgrade> &w : windows_) {
    if (w)
      out << w.data();
  }
  return out;
}

void TOrvaneUpgrade::Close()
{
  if (checkThread_)
    checkThread_->Close();
  // Deleting a window stops its work and waits for it.
  for (TFormUpgrade *w : windows())
    delete w;
}

} // namespace pictavo
