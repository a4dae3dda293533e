#pragma once
// The window side of the program's messages. LogMessage shows a line to the user in the "Messages"
// panel (newest first, stamped with the local date and time) and writes it to the program log,
// which puts it on the hidden log page too. Worker threads never call it: they post their texts
// (PostLogMessage, any thread), and TimerLogMessages, a 1 s timer, drains them here in the order they
// were posted, so the last posted ends at the top. GUI thread only, apart from PostLogMessage.

#include <QDateTime>
#include <QObject>

class QTimer;

namespace pictavo {

class TLog;
class TMessagesPanel;
class WorkerMessages;

class TMessageLog : public QObject {
  Q_OBJECT

public:
  static constexpr int kTimerLogMessagesInterval = 1000;

  // None of the three is owned; all must outlive this object. log may be null (no program log).
  TMessageLog(TMessagesPanel *panel, TLog *log, WorkerMessages *workerMessages, QObject *parent = nullptr);

  void LogMessage(const QString &s);
  // The program log only, while debug is on.
  void DebugLog(const QString &s);
  void setDebug(bool on) { debug_ = on; }
  // Any thread.
  void PostLogMessage(const QString &s);

  // Enabled from the start; its interval may be shortened (tests).
  QTimer *TimerLogMessages() const { return timer_; }
  void TimerLogMessagesTimer();

  // "<local short date> <local time with seconds>: s".
  static QString DisplayLine(const QDateTime &when, const QString &s);

private:
  TMessagesPanel *panel_;
  TLog *log_;
  WorkerMessages *workerMessages_;
  QTimer *timer_;
  bool debug_ = false;
};

} // namespace pictavo
