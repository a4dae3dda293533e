#include "support/message_log.h"

#include "support/log.h"
#include "support/messages_panel.h"
#include "support/worker_messages.h"

#include <QLocale>
#include <QTimer>

namespace pictavo {

TMessageLog::TMessageLog(TMessagesPanel *panel, TLog *log, WorkerMessages *workerMessages, QObject *parent)
    : QObject(parent), panel_(panel), log_(log), workerMessages_(workerMessages), timer_(new QTimer(this))
{
  timer_->setObjectName(QStringLiteral("TimerLogMessages"));
  timer_->setInterval(kTimerLogMessagesInterval);
  connect(timer_, &QTimer::timeout, this, &TMessageLog::TimerLogMessagesTimer);
  timer_->start();
}

QString TMessageLog::DisplayLine(const QDateTime &when, const QString &s)
{
  const QLocale locale;
  // The locale's long time form names the time zone; the seconds are what the panel needs.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  timeFormat = timeFormat.trimmed();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), timeFormat) + QStringLiteral(": ") + s;
}

void TMessageLog::LogMessage(const QString &s)
{
  if (panel_) {
    panel_->InsertLine(DisplayLine(QDateTime::currentDateTime(), s));
    panel_->ShowInFront();
  }
  if (log_)
    log_->Write(s);
}

void TMessageLog::DebugLog(const QString &s)
{
  if (debug_ && log_)
    log_->Write(s);
}

void TMessageLog::PostLogMessage(const QString &s)
{
  if (workerMessages_)
    workerMessages_->PostLogMessage(s);
}

void TMessageLog::TimerLogMessagesTimer()
{
  timer_->stop();
  // Started again however the drain ends.
  struct Restart {
    QTimer *t;
    ~Restart() { t->start(); }
  } restart{timer_};
  if (!workerMessages_ || workerMessages_->workerMessages().Count() == 0)
    return;
  if (panel_)
    panel_->ShowInFront();
  try {
    workerMessages_->Drain([this](const QString &s) { LogMessage(s); });
  } catch (...) {
    // A failing line must not stop the timer; the rest wait for the next tick.
  }
}

} // namespace pictavo
