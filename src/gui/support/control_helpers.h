#pragma once
// Small helpers for controls that several windows share: centring, quiet check changes, the state of
// the modifier keys, list row moves and reads. GUI thread only.

#include <QStringList>

class QAbstractButton;
class QListWidget;
class QPushButton;
class QWidget;

namespace pictavo {

class TListViewEx;

// left := hOffset + (parent width - control width) / 2, top := vOffset + (parent height - control
// height) / 2. Without a parent argument the control's own parent is used; with neither, ShowInfo
// "No parent in CenterControl".
void CenterControl(QWidget *parent, QWidget *control, int vOffset = 0, int hOffset = 0);
// Centres a floating panel in its parent.
void CenterPanel(QWidget *panel, int vOffset = 0, int hOffset = 0);
// Centres the control in its parent (nothing when it has none), shows it and brings it to front.
void ShowCentered(QWidget *control, int vOffset = 0, int hOffset = 0);

// A dialog's push button: its control name (objectName), its caption also its accessible name, and
// not made the default by getting the focus (a dialog says which button is its default).
QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent);

// Sets the check state without running the control's click and toggle handlers.
void SetCheckedQuiet(QAbstractButton *button, bool checked);

// Drops the characters typed into the box, so a list box changes only by choosing an item. Keys that
// move the focus (Tab, Shift+Tab) or choose and open the list (arrows, Page Up/Down, Home, End, F4,
// Space, Enter, Escape) pass, so the box never holds the keyboard captive.
void DropTypedCharacters(QWidget *box);

// Whether a Shift / Ctrl key is held now.
bool ShiftDown();
bool CtrlDown();

// Double buffering for every widget of the form. Qt paints every widget double-buffered already, so
// this only makes sure no widget was switched to painting on screen directly.
void DoubleBufferAll(QWidget *form);

enum class ExchangeResult { Exchanged, Nothing, DifferentRows };
// Swaps the selected row with the one below (direction 1) or above (-1) - caption, check state, every
// sub-item - and selects the neighbour. Nothing at the ends or without a selection. Rows with
// different numbers of sub-items are not exchanged: the error "cannot exchange rows" is shown
// (ShowError) and DifferentRows returned.
ExchangeResult ExchangeListRows(TListViewEx *listView, int direction);

// The row's caption followed by its sub-items; empty for no such row.
QStringList ListItemToArray(const TListViewEx *listView, int row);
// The selected line of a list box; empty without a selection.
QString SelectedListBoxText(const QListWidget *listBox);
// The largest top + height of the panel's child widgets; 0 without children.
int FlowPanelContentHeight(const QWidget *panel);

} // namespace pictavo
