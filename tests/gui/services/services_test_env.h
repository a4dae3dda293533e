#pragma once
// What the service window tests share: a private temp folder ($TMPDIR, where downloads go), a data
// folder, message boxes answered and recorded, and the shell launcher recording what would start
// (a restart, pkexec) instead of starting it.

#include "platform/shell_commands.h"
#include "support/message_boxes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>

#include <functional>
#include <mutex>

namespace pictavo {

// The controls of a window (buttons, boxes, memos, progress bars, labels) whose accessible name is
// empty, by object and class name; counted: how many controls were looked at.
inline QStringList UnnamedControls(QWidget *window, int *counted)
{
  QStringList out;
  for (QWidget *c : window->findChildren<QWidget *>()) {
    const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) ||
                         qobject_cast<QPlainTextEdit *>(c) || qobject_cast<QProgressBar *>(c) ||
                         qobject_cast<QLabel *>(c);
    if (!control)
      continue;
    ++*counted;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
    if (!a || a->text(QAccessible::Name).isEmpty())
      out << c->objectName() + u' ' + QString::fromLatin1(c->metaObject()->className());
  }
  return out;
}

class ServicesTestEnv {
public:
  struct Started {
    QString program;
    QStringList args;
  };

  ServicesTestEnv()
  {
    QDir().mkpath(path(QStringLiteral("tmp")));
    QDir().mkpath(path(QStringLiteral("data")));
    qputenv("TMPDIR", path(QStringLiteral("tmp")).toLocal8Bit());
    SetMessageBoxPresenter([this](const MessageBoxRequest &r) {
      asked << r.text;
      return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
    ShellLauncher launcher;
    launcher.startDetached = [this](const QString &program, const QStringList &args, const QString &) -> qint64 {
      std::lock_guard lock(launchedMutex_);
      started_ << Started{program, args};
      return 4242;
    };
    launcher.showItems = [](const QStringList &) { return true; };
    // The update window runs pkexec from its installing thread.
    launcher.run = [this](const QString &program, const QStringList &args) {
      {
        std::lock_guard lock(launchedMutex_);
        ran_ << Started{program, args};
      }
      return elevatedRun ? elevatedRun(args) : -1;
    };
    previousLauncher_ = SetShellLauncher(launcher);
  }
  ~ServicesTestEnv()
  {
    SetMessageBoxPresenter({});
    SetShellLauncher(previousLauncher_);
  }

  QString path(const QString &name) const { return dir_.filePath(name); }
  QString data() const { return path(QStringLiteral("data")) + u'/'; }
  QString tmp() const { return path(QStringLiteral("tmp")) + u'/'; }

  // Message boxes: their texts, and the answers to give, in order (OK once they run out).
  QStringList asked;
  QList<QMessageBox::StandardButton> answers;
  // Programs started detached, and programs run and waited for, so far.
  QList<Started> started() const
  {
    std::lock_guard lock(launchedMutex_);
    return started_;
  }
  QList<Started> ran() const
  {
    std::lock_guard lock(launchedMutex_);
    return ran_;
  }
  // What a run of pkexec does here (its arguments after "pkexec"); none: pkexec cannot be started.
  std::function<int(const QStringList &args)> elevatedRun;

private:
  mutable std::mutex launchedMutex_;
  QList<Started> started_;
  QList<Started> ran_;
  QTemporaryDir dir_;
  ShellLauncher previousLauncher_;
};

} // namespace pictavo
