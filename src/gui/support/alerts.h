#pragma once
// Alert: a short notice for the user. While another program runs full screen in front (a video, a
// game, a presentation) the notice would interrupt it and be missed, so it goes to the pending-alerts
// file in the data folder instead ("yyyy-mm-dd hh:nn:ss: notice"); otherwise a fading popup shows it.

#include <QString>
#include <functional>

namespace pictavo {

void Alert(const QString &message);

// Whether the window in front belongs to another program and covers the whole screen.
//
// On X11 this asks the window manager: the active window (_NET_ACTIVE_WINDOW of the root window)
// counts when its _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN, or when its frame covers the whole
// screen (left and top at most 0, right and bottom reaching the screen's last pixel) and it is not the
// desktop (_NET_WM_WINDOW_TYPE_DESKTOP). When this program is the active application the answer is
// false. Elsewhere (Wayland, where a client may not look at other programs' windows, or no window
// manager) the answer is false: notices are then always shown.
bool FullScreenAppInFront();

// Replaces the question above (tests, or a desktop with its own way to ask); empty restores it.
void SetFullScreenQuery(std::function<bool()> query);

} // namespace pictavo
