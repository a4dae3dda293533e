/*
 * Free helpers shared by several windows: centring a widget in its parent, building push buttons,
 * changing check state with signals blocked, filtering typed characters out of a box, reading
 * modifier keys, and moving or reading rows of a TListViewEx or QListWidget. Most of them return
 * at once, or return an empty or zero value, when given a null widget. ExchangeListRows and
 * CenterControl report problems through ShowError and ShowInfo.
 */
#include "support/control_helpers.h"

#include "support/user_messages.h"
#include "widgets/list_view_ex.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace pictavo {

void CenterControl(QWidget *parent, QWidget *control, int vOffset, int hOffset)
{
  if (!control)
    return;
  if (!parent)
    parent = control->parentWidget();
  if (!parent) {
    ShowInfo(QStringLiteral("No parent in CenterControl"));
    return;
  }
  // Integer division rounds down: a 101-wide control in a 400-wide parent gets left (400 - 101) /
  // 2 = 149. A control wider or taller than its parent gets a negative position.
  control->move(hOffset + (parent->width() - control->width()) / 2,
                vOffset + (parent->height() - control->height()) / 2);
}

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent)
{
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAccessibleName(caption);
  // Not auto-default, so a button that gets the focus does not take Enter away from the dialog's
  // default button.
  b->setAutoDefault(false);
  return b;
}

void CenterPanel(QWidget *panel, int vOffset, int hOffset)
{
  if (panel)
    CenterControl(panel->parentWidget(), panel, vOffset, hOffset);
}

void ShowCentered(QWidget *control, int vOffset, int hOffset)
{
  if (!control)
    return;
  // A control without a parent has nothing to be centred in, so it is only shown and raised where
  // it stands.
  if (control->parentWidget())
    CenterControl(control->parentWidget(), control, vOffset, hOffset);
  control->show();
  control->raise();
}

void SetCheckedQuiet(QAbstractButton *button, bool checked)
{
  if (!button)
    return;
  // Signals are blocked only until this scope ends, so toggled is suppressed for this one change.
  const QSignalBlocker quiet(button);
  button->setChecked(checked);
}

namespace {

class TypingFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto *key = static_cast<QKeyEvent *>(event);
      const QString text = key->text();
      // Keys such as arrows, Tab or F4 produce no printable text and pass. Shift is not in the
      // mask, so capitals and shifted symbols are dropped as well.
      const bool typed = !text.isEmpty() && text.at(0).isPrint() && key->key() != Qt::Key_Space &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      // Both the press and the release of a typed key are swallowed.
      if (typed)
        return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

void DropTypedCharacters(QWidget *box)
{
  // The filter is a child of the box, so it is deleted with the box.
  if (box)
    box->installEventFilter(new TypingFilter(box));
}

bool ShiftDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }
bool CtrlDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }

void DoubleBufferAll(QWidget *form)
{
  if (!form)
    return;
  // findChildren searches recursively, so nested widgets are reached too.
  const QList<QWidget *> widgets = form->findChildren<QWidget *>();
  for (QWidget *w : widgets)
    w->setAttribute(Qt::WA_PaintOnScreen, false);
}

ExchangeResult ExchangeListRows(TListViewEx *listView, int direction)
{
  if (!listView)
    return ExchangeResult::Nothing;
  const int row = listView->SelectedRow();
  // Any positive direction means one row down; zero or negative means one row up.
  const int other = row + (direction > 0 ? 1 : -1);
  // Example: with 5 rows and row 4 selected, direction 1 gives other 5 >= Count, so Nothing.
  if (row < 0 || other < 0 || other >= listView->Count())
    return ExchangeResult::Nothing;
  if (listView->SubItemCount(row) != listView->SubItemCount(other)) {
    ShowError(QStringLiteral("cannot exchange rows"));
    return ExchangeResult::DifferentRows;
  }
  // If the list view refuses the swap, Nothing is returned and the selection stays as it was.
  if (!listView->ExchangeRows(row, other))
    return ExchangeResult::Nothing;
  // The selection follows the moved row, so repeated calls keep moving the same item.
  listView->SelectRow(other);
  return ExchangeResult::Exchanged;
}

QStringList ListItemToArray(const TListViewEx *listView, int row)
{
  if (!listView || row < 0 || row >= listView->Count())
    return {};
  const ListViewRow value = listView->Row(row);
  return QStringList{value.caption} + value.subItems;
}

QString SelectedListBoxText(const QListWidget *listBox)
{
  if (!listBox)
    return {};
  const QList<QListWidgetItem *> selected = listBox->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text();
}

int FlowPanelContentHeight(const QWidget *panel)
{
  int height = 0;
  if (!panel)
    return height;
  const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
  // Only direct children count. Example: children at y 0 height 20 and y 30 height 25 give 55.
  for (const QWidget *w : children)
    height = std::max(height, w->y() + w->height());
  return height;
}

} // namespace pictavo
