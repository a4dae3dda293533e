/*
 * Decides whether a notice pops up or is written to the pending-alerts file, by asking whether
 * another program's full-screen window is in front. The question goes to a replaceable function
 * kept in a mutex-guarded static slot. When the slot is empty, a platform check runs instead; on
 * an xcb-enabled build under X11 it reads the active window's properties and geometry through xcb,
 * and elsewhere it answers false. Alert asks once per notice.
 */
#include "support/alerts.h"

#include "platform/data_paths.h"
#include "support/fading_popup.h"

#include <QGuiApplication>
#include <mutex>

#if defined(PICTAVO_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
// Defined only when both the project and Qt were built with xcb; without it the platform check
// always answers false.
#define PICTAVO_X11_FULLSCREEN 1
#endif

namespace pictavo {

namespace {

// Function-local statics, so the mutex and slot exist on first use regardless of static
// initialisation order.
std::mutex &queryMutex()
{
  static std::mutex m;
  return m;
}

std::function<bool()> &querySlot()
{
  static std::function<bool()> q;
  return q;
}

#ifdef PICTAVO_X11_FULLSCREEN

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// only_if_exists is 1, so a name nobody has interned comes back as XCB_ATOM_NONE instead of being
// created; a failed reply also gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
  XcbReply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms (or window ids) a property of the window holds; empty when it has none.
QList<uint32_t> property32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
  QList<uint32_t> out;
  if (prop == XCB_ATOM_NONE)
    return out;
  // Reads at most 64 32-bit units from offset 0; a longer list is cut off there.
  XcbReply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 64), nullptr));
  // A missing property reports format 0 and a list of 8- or 16-bit values another format; both
  // give the empty list.
  if (!r || r->format != 32)
    return out;
  const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
  // The value length is in bytes, so dividing by 4 gives the count of 32-bit entries.
  const int n = xcb_get_property_value_length(r.get()) / 4;
  for (int i = 0; i < n; ++i)
    out.append(values[i]);
  return out;
}

bool x11FullScreenInFront()
{
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c)
    return false;
  // Only the first screen of the connection is examined.
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen)
    return false;
  const xcb_window_t root = screen->root;

  const QList<uint32_t> active =
      property32(c, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (active.isEmpty() || active.first() == XCB_WINDOW_NONE)
    return false;
  const xcb_window_t w = active.first();

  const QList<uint32_t> types = property32(c, w, internAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
  const xcb_atom_t desktop = internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  // The desktop window usually spans the whole screen and would otherwise pass the geometry test
  // below.
  if (desktop != XCB_ATOM_NONE && types.contains(desktop))
    return false;

  const QList<uint32_t> states = property32(c, w, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
  const xcb_atom_t fullscreen = internAtom(c, "_NET_WM_STATE_FULLSCREEN");
  // An explicit full-screen state settles it without the two geometry round trips.
  if (fullscreen != XCB_ATOM_NONE && states.contains(fullscreen))
    return true;

  XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  // The geometry reply's x and y are relative to the parent, so the origin is translated to root
  // coordinates. Example: a 1920x1080 window at root (0,0) on a 1920x1080 screen gives right 1920
  // >= 1919 and bottom 1080 >= 1079, so true; a 1919-wide window still passes.
  XcbReply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
  if (!g || !at)
    return false;
  const int left = at->dst_x;
  const int top = at->dst_y;
  const int right = left + g->width;
  const int bottom = top + g->height;
  return left <= 0 && top <= 0 && right >= screen->width_in_pixels - 1 &&
         bottom >= screen->height_in_pixels - 1;
}

#endif

bool platformFullScreenInFront()
{
  // The program's own window in front is not "another program".
  if (QGuiApplication::applicationState() == Qt::ApplicationActive)
    return false;
#ifdef PICTAVO_X11_FULLSCREEN
  // Only the xcb platform plugin gets the X11 check; Wayland and the others fall through to false.
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return x11FullScreenInFront();
#endif
  return false;
}

} // namespace

void SetFullScreenQuery(std::function<bool()> query)
{
  std::lock_guard lock(queryMutex());
  querySlot() = std::move(query);
}

bool FullScreenAppInFront()
{
  // The query is copied out under the lock and called after the lock is released, so a slow query
  // does not block SetFullScreenQuery and a query that calls it does not deadlock.
  std::function<bool()> q;
  {
    std::lock_guard lock(queryMutex());
    q = querySlot();
  }
  return q ? q() : platformFullScreenInFront();
}

void Alert(const QString &message)
{
  if (FullScreenAppInFront()) {
    AppendStampedLine(kPendingAlertsFile, message);
    return;
  }
  // -1 takes the next free stacking slot; the popup stays opaque for 3000 ms and then fades.
  TFormFadingPopup::CreateForm(message, -1, 3000);
}

} // namespace pictavo
