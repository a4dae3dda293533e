#pragma once
// A call made once, after a delay, on the thread that arms it (the GUI thread): to select the text of
// a box after it got the focus, to let the window settle before a step.
//
// The call is tied to a context object: when that object is destroyed before the delay is over, the
// call is dropped instead of reaching a dead object. A pending call can also be cancelled through
// the pointer LateExecute gives (a QPointer, which becomes null once the call was made or cancelled).
// Calls armed with the same delay run in the order they were armed.

#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

namespace pictavo {

class TLateExecute : public QObject {
  Q_OBJECT

public:
  // Mode 1: a parameterless call.
  TLateExecute(QObject *context, std::function<void()> call, int delayMs);
  // Mode 2: a notify event, called with no sender.
  TLateExecute(QObject *context, std::function<void(QObject *sender)> event, int delayMs);

  int mode() const { return mode_; }
  // Drops the call if it has not run yet, and frees the object.
  void Cancel();

private:
  void fire();

  std::function<void()> p1_;
  std::function<void(QObject *)> p2_;
  QTimer *t_;
  int mode_;
};

// Arms a mode-1 call; the object frees itself after the call (or when context goes first).
QPointer<TLateExecute> LateExecute(int delayMs, QObject *context, std::function<void()> call);

} // namespace pictavo
