#pragma once
// A page control whose sheets are found by name (objectName, such as "ts1") and whose tabs can be
// hidden, either all of them (a control "without tabs", switched by the program) or one sheet's tab.
// A sheet whose tab is hidden can still be brought to front by the program.

#include <QTabWidget>

namespace pictavo {

class TPageControlK : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(bool tabsVisible READ tabsVisible WRITE setTabsVisible)

public:
  explicit TPageControlK(QWidget *parent = nullptr);

  // Adds a sheet named name with the given tab caption and returns it (owned by the control).
  QWidget *AddSheet(const QString &name, const QString &caption);
  // The sheet of that name; nullptr when there is none.
  QWidget *Sheet(const QString &name) const;
  int SheetIndex(const QString &name) const;

  // Brings the sheet to front; false when there is no such sheet.
  bool ShowSheet(const QString &name);
  bool ShowSheet(QWidget *sheet);
  QString ActiveSheetName() const;

  // Hides or shows one sheet's tab. A hidden tab's sheet is not offered to the user; the program may
  // still show it.
  void SetTabVisible(const QString &name, bool visible);
  bool IsTabVisible(const QString &name) const;

  bool tabsVisible() const { return tabsVisible_; }
  void setTabsVisible(bool visible);

private:
  bool tabsVisible_ = true;
};

} // namespace pictavo
