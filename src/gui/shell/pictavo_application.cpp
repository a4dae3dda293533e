/*
 * Catches any exception thrown while an event is delivered, so it does not end the process;
 * reportException then saves a report and lets the user continue, restart or close.
 */
#include "shell/pictavo_application.h"

#include "shell/crash_reporter.h"
#include "support/hint_display_time.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <exception>

namespace pictavo {

PictavoApplication::PictavoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
  setApplicationName(QStringLiteral("Pictavo"));
  setApplicationDisplayName(QStringLiteral("Pictavo"));
  SetHintDisplayTime(this);
}

bool PictavoApplication::notify(QObject *receiver, QEvent *event)
{
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    reportException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    reportException(QStringLiteral("unknown exception"));
  }
  // Reached only after a caught exception: the event counts as not handled and the event loop goes
  // on with the next one.
  return false;
}

void PictavoApplication::reportException(const QString &what)
{
  const QString report = WriteExceptionReport(what);
  QMessageBox box;
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(QStringLiteral("Pictavo"));
  box.setText(QStringLiteral("An error occurred in the application:\n") + what +
              (report.isEmpty() ? QString() : QStringLiteral("\n\nA report was saved to ") + report));
  QPushButton *cont = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
  QPushButton *restart = box.addButton(QStringLiteral("Restart"), QMessageBox::ResetRole);
  box.addButton(QStringLiteral("Close program"), QMessageBox::DestructiveRole);
  box.setDefaultButton(cont);
  box.exec();
  if (box.clickedButton() == cont)
    return;
  if (box.clickedButton() == restart) {
    // The new copy waits for this one to end before it looks for a running instance.
    QStringList args;
    // Skips the program path and any earlier restart_of switch, so after repeated restarts only
    // the newest process id is passed on.
    for (const QString &a : arguments().mid(1)) {
      if (!a.contains(u"restart_of"))
        args << a;
    }
    args << QStringLiteral("restart_of=") + QString::number(applicationPid());
    QProcess::startDetached(applicationFilePath(), args);
  }
  // Restart and Close program both end here, with the event loop told to return 1.
  exit(1);
}

} // namespace pictavo
