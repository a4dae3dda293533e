#include "support/message_boxes.h"

#include "support/sanitizer.h"
#include "support/user_messages.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pictavo {

namespace {

std::atomic<bool> closing{false};

std::mutex &presenterMutex()
{
  static std::mutex m;
  return m;
}

MessageBoxPresenter &presenterSlot()
{
  static MessageBoxPresenter p;
  return p;
}

QMessageBox::StandardButton presentWithQMessageBox(const MessageBoxRequest &request)
{
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (request.kind) {
  case DialogKind::Warning:
    icon = QMessageBox::Warning;
    break;
  case DialogKind::Error:
    icon = QMessageBox::Critical;
    break;
  case DialogKind::Information:
    icon = QMessageBox::Information;
    break;
  case DialogKind::Confirmation:
    icon = QMessageBox::Question;
    break;
  }
  QMessageBox box(icon, request.title, request.text, request.buttons, request.owner);
  box.setTextFormat(Qt::PlainText);
  return QMessageBox::StandardButton(box.exec());
}

// On the GUI thread: present it now.
QMessageBox::StandardButton presentHere(const MessageBoxRequest &request)
{
  MessageBoxPresenter p;
  {
    std::lock_guard lock(presenterMutex());
    p = presenterSlot();
  }
  return p ? p(request) : presentWithQMessageBox(request);
}

struct PendingAnswer {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

// From any thread: present on the GUI thread and wait, but not past closing.
QMessageBox::StandardButton present(MessageBoxRequest request)
{
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return QMessageBox::NoButton;
  // The GUI thread may still report while it closes (a failure while tearing down the window).
  if (QThread::currentThread() == app->thread())
    return presentHere(request);
  if (closing)
    return QMessageBox::NoButton;

  // Shared, so a caller that stopped waiting leaves the GUI side something valid to write into.
  auto pending = std::make_shared<PendingAnswer>();
  // An owner window may be gone by the time the GUI thread gets to it.
  QPointer<QWidget> owner(request.owner);
  request.owner = nullptr;
  InvokeQueued(app, [pending, request, owner]() mutable {
    request.owner = owner.data();
    // The caller has given up waiting once closing began; a box now would only delay the exit.
    const QMessageBox::StandardButton answer = closing ? QMessageBox::NoButton : presentHere(request);
    std::lock_guard lock(pending->m);
    pending->answer = answer;
    pending->done = true;
    pending->cv.notify_all();
  });

  std::unique_lock lock(pending->m);
  while (!pending->done) {
    if (closing)
      return QMessageBox::NoButton;
    pending->cv.wait_for(lock, std::chrono::milliseconds(50));
  }
  return pending->answer;
}

} // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
  std::lock_guard lock(presenterMutex());
  MessageBoxPresenter previous = std::move(presenterSlot());
  presenterSlot() = std::move(presenter);
  return previous;
}

void SetMessageBoxesClosing(bool on)
{
  closing = on;
}

void InstallMessageBoxes()
{
  SetMessageHandler([](MessageKind kind, const QString &text) {
    present({kind == MessageKind::Error ? DialogKind::Error : DialogKind::Information, text, QMessageBox::Ok,
             nullptr, QString()});
  });
  // The keyboard can only be asked on the GUI thread; the Ctrl key matters for the user's own
  // commands there, so other threads get false.
  SetControlKeyQuery([] {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() &&
           QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  });
  if (auto *app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { SetMessageBoxesClosing(true); });
  }
}

void ShowInfoOn(QWidget *owner, const QString &text)
{
  present({DialogKind::Information, text, QMessageBox::Ok, owner, QString()});
}

void ShowErrorOn(QWidget *owner, const QString &text)
{
  present({DialogKind::Error, text, QMessageBox::Ok, owner, QString()});
}

QMessageBox::StandardButton MessageBoxText(QWidget *owner, const QString &text, const QString &title,
                                           QMessageBox::StandardButtons buttons, DialogKind kind)
{
  return present({kind, text, buttons, owner, title});
}

QMessageBox::StandardButton MessageDialog(const QString &text, DialogKind kind,
                                          QMessageBox::StandardButtons buttons, int)
{
  static const QString titles[] = {QStringLiteral("Warning"), QStringLiteral("Error"),
                                   QStringLiteral("Information"), QStringLiteral("Confirm")};
  return present({kind, text, buttons, nullptr, titles[int(kind)]});
}

} // namespace pictavo
