#pragma once
// The window program's application object. An exception that reaches the event loop is written into
// the crash report, and the user chooses how to go on: "Continue" (the event is dropped), "Restart"
// (a new copy with the same arguments, this one ends) or "Close program". Nothing continues by itself.

#include <QApplication>

namespace pictavo {

class PictavoApplication : public QApplication {
  Q_OBJECT
public:
  PictavoApplication(int &argc, char **argv);

  bool notify(QObject *receiver, QEvent *event) override;

private:
  void reportException(const QString &what);
};

} // namespace pictavo
