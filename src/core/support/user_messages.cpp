/*
 * Keeps one process-wide message handler and one Ctrl-key query in function-local statics guarded
 * by a single mutex. show and ControlKeyHeld copy the callable under the lock and call the copy
 * after releasing it, so a handler may replace itself or show further messages without
 * deadlocking. With no handler installed, text goes to stderr, with errors prefixed by 'Error: '.
 */
#include "support/user_messages.h"

#include <QTextStream>
#include <mutex>

namespace pictavo {
namespace {

std::mutex &handlerMutex()
{
  static std::mutex m;
  return m;
}

MessageHandler &handlerSlot()
{
  static MessageHandler h;
  return h;
}

std::function<bool()> &controlQuerySlot()
{
  static std::function<bool()> q;
  return q;
}

void show(MessageKind kind, const QString &text)
{
  MessageHandler h;
  {
    std::lock_guard lock(handlerMutex());
    h = handlerSlot();
  }
  // Called outside the lock: a message box runs an event loop and may show another message.
  if (h) {
    h(kind, text);
    return;
  }
  QTextStream err(stderr);
  err << (kind == MessageKind::Error ? "Error: " : "") << text << '\n';
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
  std::lock_guard lock(handlerMutex());
  // The old handler is moved out before the new one is moved in, so the caller can put it back
  // later.
  MessageHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

void ShowInfo(const QString &text) { show(MessageKind::Info, text); }
void ShowError(const QString &text) { show(MessageKind::Error, text); }

void SetControlKeyQuery(std::function<bool()> query)
{
  std::lock_guard lock(handlerMutex());
  controlQuerySlot() = std::move(query);
}

bool ControlKeyHeld()
{
  std::function<bool()> q;
  {
    std::lock_guard lock(handlerMutex());
    q = controlQuerySlot();
  }
  return q ? q() : false;
}

} // namespace pictavo
