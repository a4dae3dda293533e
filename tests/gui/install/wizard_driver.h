#pragma once
// Drives the wizard as a user does: types into the path box, clicks its buttons and links, answers
// its message boxes (recorded, with the answers a test gives in advance).

#include "install/form_install.h"
#include "support/message_boxes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace pictavo {

class WizardDriver {
public:
  WizardDriver()
  {
    SetMessageBoxPresenter([this](const MessageBoxRequest &r) {
      asked << r.text;
      return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
  }
  ~WizardDriver() { SetMessageBoxPresenter({}); }

  static QAbstractButton *button(TFormInstall &w, const char *name)
  {
    return w.findChild<QAbstractButton *>(QString::fromLatin1(name));
  }
  static QLineEdit *pathBox(TFormInstall &w)
  {
    return w.findChild<QLineEdit *>(QStringLiteral("edInstallationPath1"));
  }

  // Clicks a visible button; false (and no click) when it is hidden or missing.
  static bool click(TFormInstall &w, const char *name)
  {
    QAbstractButton *b = button(w, name);
    if (!b || !b->isVisible() || !b->isEnabled())
      return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
  }

  static void typePath(TFormInstall &w, const QString &path)
  {
    QLineEdit *ed = pathBox(w);
    QTest::mouseClick(ed, Qt::LeftButton);
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ed, Qt::Key_Delete);
    QTest::keyClicks(ed, path);
  }

  QStringList asked;
  QList<QMessageBox::StandardButton> answers;
};

} // namespace pictavo
