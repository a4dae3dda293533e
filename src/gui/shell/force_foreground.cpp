/*
 * Restores or shows the window, then asks Qt to raise and activate it only when it is not already
 * active, reporting the result.
 */
#include "shell/force_foreground.h"

#include <QWidget>

namespace pictavo {

bool ForceForeground(QWidget *window)
{
  if (!window)
    return false;
  if (window->isMinimized())
    window->showNormal();
  else
    window->show();
  if (window->isActiveWindow())
    return true;
  window->raise();
  window->activateWindow();
  return window->isActiveWindow();
}

} // namespace pictavo
