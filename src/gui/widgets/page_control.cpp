/*
 * Finds a QTabWidget's sheets by objectName and hides tabs one at a time or all together, keeping
 * the program's chosen sheet in front. Every lookup goes through SheetIndex, a linear scan where
 * the first sheet with a matching name wins.
 */
#include "widgets/page_control.h"

#include <QTabBar>

namespace pictavo {

TPageControlK::TPageControlK(QWidget *parent) : QTabWidget(parent) {}

QWidget *TPageControlK::AddSheet(const QString &name, const QString &caption)
{
  // Created without a parent; addTab gives it to the control.
  auto *sheet = new QWidget;
  sheet->setObjectName(name);
  addTab(sheet, caption);
  return sheet;
}

int TPageControlK::SheetIndex(const QString &name) const
{
  for (int i = 0; i < count(); ++i) {
    if (widget(i)->objectName() == name)
      return i;
  }
  return -1;
}

QWidget *TPageControlK::Sheet(const QString &name) const
{
  const int i = SheetIndex(name);
  return i < 0 ? nullptr : widget(i);
}

bool TPageControlK::ShowSheet(const QString &name)
{
  const int i = SheetIndex(name);
  if (i < 0)
    return false;
  setCurrentIndex(i);
  return true;
}

bool TPageControlK::ShowSheet(QWidget *sheet)
{
  const int i = indexOf(sheet);
  if (i < 0)
    return false;
  setCurrentIndex(i);
  return true;
}

QString TPageControlK::ActiveSheetName() const
{
  QWidget *w = currentWidget();
  return w ? w->objectName() : QString();
}

void TPageControlK::SetTabVisible(const QString &name, bool visible)
{
  const int i = SheetIndex(name);
  if (i < 0)
    return;
  // QTabWidget moves the current sheet away from a tab it hides; a program-shown sheet must stay.
  const int current = currentIndex();
  setTabVisible(i, visible);
  // Brings back the sheet that was in front before the tab changed.
  if (current >= 0 && currentIndex() != current)
    setCurrentIndex(current);
}

bool TPageControlK::IsTabVisible(const QString &name) const
{
  const int i = SheetIndex(name);
  return i >= 0 && isTabVisible(i);
}

void TPageControlK::setTabsVisible(bool visible)
{
  tabsVisible_ = visible;
  tabBar()->setVisible(visible);
  // Without tabs, document mode drops the frame that would otherwise surround the missing tab bar.
  setDocumentMode(!visible);
}

} // namespace pictavo
