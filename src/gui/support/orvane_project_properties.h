#pragma once
// One control's property as a settings file keeps it: read out as the file's value text and put back
// from it. Properties are named as the settings entries name them (Text, ItemIndex, Checked, Items,
// Lines, Date, Value, Width, Height, Left, Top, Columns) and found through the control's kind and its
// Qt properties:
//   Text       line edit, label, button: "text"; plain/rich text edit: the plain text; combo box:
//              its current (or edit) text
//   ItemIndex  a control's own "itemIndex" property (radio groups), else "currentIndex" (combo box,
//              tab and stacked widgets), else "currentRow" (list widget), else the position of the
//              checked radio button among a group box's radio buttons
//   Checked    buttons and checkable group boxes, set with their signals blocked (no click handler
//              runs)
//   Items      combo box and list widget: their lines; tree and table views (list views): the list
//              view item encoding, with the check state of the first column
//   Lines      plain/rich text edits: their lines
//   Date       date-time edits
//   Value      "value" (spin boxes, sliders): written as a single-precision float with 5 decimals
//   Width, Height, Left, Top   the widget's size and place in its parent
//   Columns    the column widths of tree and table views

#include <QString>

class QObject;

namespace pictavo {

enum class PropertyAccess {
  Done,
  UnknownProperty, // a property name outside the list above
  UnknownClass,    // the control has no such property
};

// The value as it is written into the file (escaped where the property asks for it).
PropertyAccess ReadControlProperty(QObject *control, const QString &property, QString *fileValue);
// value: the section's text, already unescaped.
PropertyAccess WriteControlProperty(QObject *control, const QString &property, const QString &value);

} // namespace pictavo
