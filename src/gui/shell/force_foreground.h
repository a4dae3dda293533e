#pragma once
// Bringing a window to the front. Window managers decide who gets the focus; Qt's raise and
// activateWindow are the polite request, and that is all a program may do here.

class QWidget;

namespace pictavo {

// Shows the window, restores it when minimised, raises and activates it. Whether it is the active
// window afterwards (a window manager may refuse, or answer later).
bool ForceForeground(QWidget *window);

} // namespace pictavo
