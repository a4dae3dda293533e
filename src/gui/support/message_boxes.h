#pragma once
// The real message boxes behind the core's ShowInfo and ShowError, and MessageDialog.
//
// A box is always shown on the GUI thread. Called there, it is modal as usual. Called from another
// thread, the call is handed to the GUI thread and the caller waits for the answer - but never past
// the program's closing: once closing is announced (SetMessageBoxesClosing, or the application
// quitting), callers on other threads return at once with no answer and their boxes are not shown,
// so a worker that reports an error at the moment the window closes cannot hold up the shutdown.
// The GUI thread itself may still show boxes while it tears the window down.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace pictavo {

enum class DialogKind { Warning, Error, Information, Confirmation };

struct MessageBoxRequest {
  DialogKind kind = DialogKind::Information;
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QWidget *owner = nullptr; // none: centred on the screen
  QString title;             // ShowInfo and ShowError have none; MessageDialog names its kind
};

// What presents a request and gives the button pressed (QMessageBox::NoButton when dismissed). The
// default puts up a QMessageBox; tests install their own. Always called on the GUI thread.
using MessageBoxPresenter = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;

// Installs the boxes as the core's message handler (ShowInfo, ShowError) and the Ctrl-key query.
// Call once on the GUI thread after the application object exists.
void InstallMessageBoxes();
// Replaces the presenter; an empty one restores the QMessageBox. Returns the previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// From now on callers on other threads stop waiting and no new box is shown (on), or boxes work again
// (off, for tests).
void SetMessageBoxesClosing(bool closing);

// Information and error boxes owned by a window (the core's ShowInfo/ShowError have no owner).
void ShowInfoOn(QWidget *owner, const QString &text);
void ShowErrorOn(QWidget *owner, const QString &text);

// The message box with a title of the caller's: owned by owner (none: centred on the screen), with
// the buttons and the icon the caller asks for. Gives the button pressed (NoButton when dismissed).
QMessageBox::StandardButton MessageBoxText(QWidget *owner, const QString &text, const QString &title,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           DialogKind kind = DialogKind::Information);

// The standard message dialog, centred on the screen; gives the button pressed. The help context of
// the old dialog has no counterpart here and is ignored.
QMessageBox::StandardButton MessageDialog(const QString &text, DialogKind kind,
                                          QMessageBox::StandardButtons buttons, int helpContext = 0);

} // namespace pictavo
