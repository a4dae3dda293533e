#pragma once
// Modal messages for the user, without windows. The core only says what to show; whoever owns the
// windows installs a handler that puts up a real message box. Until then, messages go to stderr.

#include <QString>
#include <functional>

namespace pictavo {

enum class MessageKind { Info, Error };

using MessageHandler = std::function<void(MessageKind kind, const QString &text)>;

// Replaces the process-wide handler and returns the previous one; an empty handler restores stderr.
// Safe to call from any thread; a handler may be called from any thread too.
MessageHandler SetMessageHandler(MessageHandler handler);

void ShowInfo(const QString &text);
void ShowError(const QString &text);

// Whether the Ctrl key is held now. The core cannot read the keyboard, so the windows install the
// query; without one the answer is false. Used to silence the reports of the delete helpers.
void SetControlKeyQuery(std::function<bool()> query);
bool ControlKeyHeld();

} // namespace pictavo
