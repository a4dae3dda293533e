/*
 * Reads and writes one named control property as the text a settings file keeps, and puts it back
 * from that text. ReadControlProperty and WriteControlProperty dispatch on the property name; each
 * helper then tries specific widget classes (text edits, combo boxes, list widgets, button groups,
 * group boxes) before a generic Qt property such as "text", "items" or "value". A control that
 * matches none of these gives UnknownClass, and a name outside the list gives UnknownProperty.
 * Reads of Text, Items and Lines pass through EscapeSettingValue, while writes receive text that
 * is already unescaped. Text edits convert between the file's CR LF and the editors' LF, and list
 * views go through the list view item encoding.
 */
#include "support/orvane_project_properties.h"

#include "support/delimited_text.h"
#include "support/orvane_project_text.h"
#include "widgets/list_view_ex.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

namespace pictavo {

namespace {

// Gives an invalid QMetaProperty when the class declares no such property, so callers check
// isValid before readability or writability.
QMetaProperty metaProperty(const QObject *o, const char *name)
{
  const QMetaObject *mo = o->metaObject();
  const int i = mo->indexOfProperty(name);
  return i >= 0 ? mo->property(i) : QMetaProperty();
}

bool hasReadable(const QObject *o, const char *name)
{
  const QMetaProperty p = metaProperty(o, name);
  return p.isValid() && p.isReadable();
}

bool hasWritable(const QObject *o, const char *name)
{
  const QMetaProperty p = metaProperty(o, name);
  return p.isValid() && p.isWritable();
}

// Qt's text edits separate lines by LF; the files keep CR LF.
QString toEditorText(const QString &text)
{
  // Rejoins the lines that SplitLines yields with LF only, whatever separators the stored text
  // used.
  return SplitLines(text).join(u'\n');
}
QString fromEditorText(const QString &text)
{
  return SplitLines(text).join(u"\r\n");
}

QList<QRadioButton *> radioButtons(QGroupBox *box)
{
  // findChildren searches recursively by default, so radio buttons nested deeper inside the box
  // also count. ItemIndex positions follow this child order.
  return box->findChildren<QRadioButton *>();
}

// --- list views (tree and table views over an item model)

QHeaderView *columnHeader(QObject *control)
{
  // The header's section sizes are the column widths. Any other control gives null, and Columns
  // then reports UnknownClass.
  if (auto *tree = qobject_cast<QTreeView *>(control))
    return tree->header();
  if (auto *table = qobject_cast<QTableView *>(control))
    return table->horizontalHeader();
  return nullptr;
}

bool isListView(QObject *control)
{
  auto *view = qobject_cast<QAbstractItemView *>(control);
  // A tree or table view without a model is not a list view here, so its Items fall through to the
  // generic "items" property.
  return view && view->model() && (qobject_cast<QTreeView *>(control) || qobject_cast<QTableView *>(control));
}

QList<ListViewItemText> listViewItems(QAbstractItemView *view)
{
  QList<ListViewItemText> items;
  // TListViewEx keeps its own rows, so they are read directly rather than through the model.
  if (auto *lv = qobject_cast<TListViewEx *>(view)) {
    for (const ListViewRow &row : lv->Rows())
      items.append({row.caption, row.checked, row.subItems});
    return items;
  }
  if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *it = tree->topLevelItem(i);
      ListViewItemText item;
      item.caption = it->text(0);
      // Only Qt::Checked counts as checked; partially checked items and items with no check state
      // read as false.
      item.checked = it->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
      // Column 0 is the caption and every later column becomes a sub-item. For example, an item
      // with 3 columns gives a caption and 2 sub-items.
      for (int c = 1; c < it->columnCount(); ++c)
        item.subItems.append(it->text(c));
      items.append(item);
    }
    return items;
  }
  // Only top-level rows of the model are read, with no child rows.
  const QAbstractItemModel *model = view->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    ListViewItemText item;
    item.caption = model->index(r, 0).data(Qt::DisplayRole).toString();
    item.checked = model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    for (int c = 1; c < model->columnCount(); ++c)
      item.subItems.append(model->index(r, c).data(Qt::DisplayRole).toString());
    items.append(item);
  }
  return items;
}

void setListViewItems(QAbstractItemView *view, const QList<ListViewItemText> &items)
{
  if (auto *lv = qobject_cast<TListViewEx *>(view)) {
    QList<ListViewRow> rows;
    for (const ListViewItemText &item : items)
      rows.append({item.caption, item.checked, item.subItems});
    lv->SetRows(rows);
    return;
  }
  if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
    // Check boxes are shown when the list had them or the item is checked.
    bool checkable = view->property("checkboxes").toBool();
    // This scan must run before clear(), which deletes the items whose check state it inspects. It
    // stops at the first item that has any check state.
    for (int i = 0; i < tree->topLevelItemCount() && !checkable; ++i)
      checkable = tree->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid();
    tree->clear();
    QList<QTreeWidgetItem *> rows;
    for (const ListViewItemText &item : items) {
      auto *it = new QTreeWidgetItem;
      it->setText(0, item.caption);
      for (int c = 0; c < item.subItems.size(); ++c)
        it->setText(c + 1, item.subItems[c]);
      if (checkable || item.checked) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, item.checked ? Qt::Checked : Qt::Unchecked);
      }
      rows.append(it);
    }
    // The tree takes ownership of the new items here.
    tree->addTopLevelItems(rows);
    return;
  }
  QAbstractItemModel *model = view->model();
  // Rows are dropped, but columns are only ever added, so surplus columns of the model stay and
  // are left empty.
  model->removeRows(0, model->rowCount());
  if (items.isEmpty())
    return;
  // The widest item decides the column count. For example, items with 0 and 2 sub-items give 3
  // columns.
  qsizetype columns = 1;
  for (const ListViewItemText &item : items)
    columns = std::max(columns, item.subItems.size() + 1);
  if (model->columnCount() < columns)
    model->insertColumns(model->columnCount(), int(columns - model->columnCount()));
  model->insertRows(0, int(items.size()));
  for (int r = 0; r < items.size(); ++r) {
    const ListViewItemText &item = items[r];
    model->setData(model->index(r, 0), item.caption);
    // An unchecked item gets a check state only where the fresh row already reports one, so a
    // model without check boxes does not gain them.
    if (item.checked || model->index(r, 0).data(Qt::CheckStateRole).isValid())
      model->setData(model->index(r, 0), item.checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    for (int c = 0; c < item.subItems.size(); ++c)
      model->setData(model->index(r, c + 1), item.subItems[c]);
  }
}

// --- one property each

PropertyAccess readText(QObject *c, QString *out)
{
  // Text edits give their plain text rebuilt with CR LF, and a combo box gives its current text.
  // Any other control with a readable "text" property is read through it. The result is escaped
  // for the file.
  if (auto *e = qobject_cast<QPlainTextEdit *>(c))
    *out = fromEditorText(e->toPlainText());
  else if (auto *e = qobject_cast<QTextEdit *>(c))
    *out = fromEditorText(e->toPlainText());
  else if (auto *combo = qobject_cast<QComboBox *>(c))
    *out = combo->currentText();
  else if (hasReadable(c, "text"))
    *out = c->property("text").toString();
  else
    return PropertyAccess::UnknownClass;
  *out = EscapeSettingValue(*out);
  return PropertyAccess::Done;
}

PropertyAccess writeText(QObject *c, const QString &v)
{
  // An editable combo box takes the value as its edit text even if no item matches, while a
  // non-editable one selects the item with that text.
  if (auto *e = qobject_cast<QPlainTextEdit *>(c))
    e->setPlainText(toEditorText(v));
  else if (auto *e = qobject_cast<QTextEdit *>(c))
    e->setPlainText(toEditorText(v));
  else if (auto *combo = qobject_cast<QComboBox *>(c))
    combo->isEditable() ? combo->setEditText(v) : combo->setCurrentText(v);
  else if (hasWritable(c, "text"))
    c->setProperty("text", v);
  else
    return PropertyAccess::UnknownClass;
  return PropertyAccess::Done;
}

PropertyAccess readItemIndex(QObject *c, QString *out)
{
  // -1 remains the result where nothing is selected or checked.
  int index = -1;
  // "currentIndex" counts only when it is declared as int. A currentIndex of another type falls
  // through to "currentRow" and the later checks.
  if (hasReadable(c, "itemIndex"))
    index = c->property("itemIndex").toInt();
  else if (hasReadable(c, "currentIndex") && metaProperty(c, "currentIndex").typeId() == QMetaType::Int)
    index = c->property("currentIndex").toInt();
  else if (hasReadable(c, "currentRow"))
    index = c->property("currentRow").toInt();
  else if (auto *group = qobject_cast<QButtonGroup *>(c))
    index = int(group->buttons().indexOf(group->checkedButton()));
  else if (auto *box = qobject_cast<QGroupBox *>(c)) {
    const QList<QRadioButton *> radios = radioButtons(box);
    // The first checked radio button wins; none checked leaves -1.
    for (int i = 0; i < radios.size() && index < 0; ++i)
      if (radios[i]->isChecked())
        index = i;
  } else
    return PropertyAccess::UnknownClass;
  *out = QString::number(index);
  return PropertyAccess::Done;
}

// Checks only the button at index and unchecks every other one, so an index outside the list (such
// as -1) unchecks them all.
void checkExclusive(const QList<QAbstractButton *> &buttons, int index)
{
  for (int i = 0; i < buttons.size(); ++i) {
    // Exclusive groups refuse to uncheck their checked button directly.
    const bool exclusive = buttons[i]->autoExclusive();
    // Switching autoExclusive off lets setChecked(false) take effect. The previous setting is
    // restored right after.
    buttons[i]->setAutoExclusive(false);
    buttons[i]->setChecked(i == index);
    buttons[i]->setAutoExclusive(exclusive);
  }
}

PropertyAccess writeItemIndex(QObject *c, int index)
{
  if (hasWritable(c, "itemIndex"))
    c->setProperty("itemIndex", index);
  else if (hasWritable(c, "currentIndex") && metaProperty(c, "currentIndex").typeId() == QMetaType::Int)
    c->setProperty("currentIndex", index);
  else if (hasWritable(c, "currentRow"))
    c->setProperty("currentRow", index);
  else if (auto *group = qobject_cast<QButtonGroup *>(c)) {
    const bool exclusive = group->exclusive();
    // An exclusive QButtonGroup would also keep its checked button, so the group's exclusivity is
    // lifted while the buttons change and then restored.
    group->setExclusive(false);
    checkExclusive(group->buttons(), index);
    group->setExclusive(exclusive);
  } else if (auto *box = qobject_cast<QGroupBox *>(c)) {
    const QList<QRadioButton *> radios = radioButtons(box);
    checkExclusive(QList<QAbstractButton *>(radios.begin(), radios.end()), index);
  } else
    return PropertyAccess::UnknownClass;
  return PropertyAccess::Done;
}

PropertyAccess readItems(QObject *c, QString *out)
{
  QStringList lines;
  if (auto *combo = qobject_cast<QComboBox *>(c)) {
    for (int i = 0; i < combo->count(); ++i)
      lines.append(combo->itemText(i));
  } else if (auto *list = qobject_cast<QListWidget *>(c)) {
    for (int i = 0; i < list->count(); ++i)
      lines.append(list->item(i)->text());
  } else if (isListView(c)) {
    *out = EscapeSettingValue(EncodeListViewItems(listViewItems(qobject_cast<QAbstractItemView *>(c))));
    return PropertyAccess::Done;
  } else if (hasReadable(c, "items")) {
    lines = c->property("items").toStringList();
  } else {
    return PropertyAccess::UnknownClass;
  }
  *out = EscapeSettingValue(JoinLinesCrLf(lines));
  return PropertyAccess::Done;
}

PropertyAccess writeItems(QObject *c, const QString &v)
{
  if (auto *combo = qobject_cast<QComboBox *>(c)) {
    combo->clear();
    combo->addItems(SplitLines(v));
    // addItems selects the first item of an empty combo box, so the selection is cleared to leave
    // nothing chosen after a refill.
    combo->setCurrentIndex(-1);
  } else if (auto *list = qobject_cast<QListWidget *>(c)) {
    list->clear();
    list->addItems(SplitLines(v));
  } else if (isListView(c)) {
    setListViewItems(qobject_cast<QAbstractItemView *>(c), DecodeListViewItems(v));
  } else if (hasWritable(c, "items")) {
    c->setProperty("items", SplitLines(v));
  } else {
    return PropertyAccess::UnknownClass;
  }
  return PropertyAccess::Done;
}

PropertyAccess readValue(QObject *c, QString *out)
{
  if (!hasReadable(c, "value"))
    return PropertyAccess::UnknownClass;
  *out = FormatFloatValue(c->property("value").toDouble());
  return PropertyAccess::Done;
}

PropertyAccess writeValue(QObject *c, const QString &v)
{
  const QMetaProperty p = metaProperty(c, "value");
  if (!p.isValid() || !p.isWritable())
    return PropertyAccess::UnknownClass;
  const double d = ParseFloatValue(v);
  // Integer "value" properties (spin boxes, sliders) get the rounded value: "2.6" gives 3, and
  // qRound rounds 2.5 up to 3.
  if (p.typeId() == QMetaType::Int)
    c->setProperty("value", qRound(d));
  else
    c->setProperty("value", d);
  return PropertyAccess::Done;
}

} // namespace

PropertyAccess ReadControlProperty(QObject *c, const QString &property, QString *out)
{
  auto *widget = qobject_cast<QWidget *>(c);
  // Property names are compared case-sensitively against the settings names.
  if (property == u"Text")
    return readText(c, out);
  if (property == u"ItemIndex")
    return readItemIndex(c, out);
  if (property == u"Checked") {
    if (!hasReadable(c, "checked"))
      return PropertyAccess::UnknownClass;
    *out = c->property("checked").toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return PropertyAccess::Done;
  }
  if (property == u"Items")
    return readItems(c, out);
  // Unlike Text, Lines has no fallback to a "text" property; only the two text edit classes
  // qualify.
  if (property == u"Lines") {
    QString text;
    if (auto *e = qobject_cast<QPlainTextEdit *>(c))
      text = e->toPlainText();
    else if (auto *e = qobject_cast<QTextEdit *>(c))
      text = e->toPlainText();
    else
      return PropertyAccess::UnknownClass;
    *out = EscapeSettingValue(fromEditorText(text));
    return PropertyAccess::Done;
  }
  if (property == u"Date") {
    auto *edit = qobject_cast<QDateTimeEdit *>(c);
    if (!edit)
      return PropertyAccess::UnknownClass;
    *out = FormatDateValue(edit->dateTime());
    return PropertyAccess::Done;
  }
  if (property == u"Value")
    return readValue(c, out);
  if (property == u"Width" || property == u"Height" || property == u"Left" || property == u"Top") {
    if (!widget)
      return PropertyAccess::UnknownClass;
    // Left and Top are the position in the parent's coordinates, and Width and Height exclude
    // nothing beyond the widget's own geometry.
    const int v = property == u"Width"    ? widget->width()
                  : property == u"Height" ? widget->height()
                  : property == u"Left"   ? widget->x()
                                          : widget->y();
    *out = QString::number(v);
    return PropertyAccess::Done;
  }
  if (property == u"Columns") {
    QHeaderView *header = columnHeader(c);
    if (!header)
      return PropertyAccess::UnknownClass;
    QList<int> widths;
    // One width per header section, in logical order.
    for (int i = 0; i < header->count(); ++i)
      widths.append(header->sectionSize(i));
    *out = FormatColumnWidths(widths);
    return PropertyAccess::Done;
  }
  return PropertyAccess::UnknownProperty;
}

PropertyAccess WriteControlProperty(QObject *c, const QString &property, const QString &v)
{
  auto *widget = qobject_cast<QWidget *>(c);
  if (property == u"Text")
    return writeText(c, v);
  if (property == u"ItemIndex")
    return writeItemIndex(c, ParseItemIndexValue(v));
  if (property == u"Checked") {
    if (!hasWritable(c, "checked"))
      return PropertyAccess::UnknownClass;
    // Signals stay blocked until the end of this scope, so toggled or clicked handlers do not run.
    // update() then repaints the new state.
    const QSignalBlocker quiet(c);
    c->setProperty("checked", ParseCheckedValue(v));
    if (widget)
      widget->update();
    return PropertyAccess::Done;
  }
  if (property == u"Items")
    return writeItems(c, v);
  if (property == u"Lines") {
    if (auto *e = qobject_cast<QPlainTextEdit *>(c))
      e->setPlainText(toEditorText(v));
    else if (auto *e = qobject_cast<QTextEdit *>(c))
      e->setPlainText(toEditorText(v));
    else
      return PropertyAccess::UnknownClass;
    return PropertyAccess::Done;
  }
  if (property == u"Date") {
    auto *edit = qobject_cast<QDateTimeEdit *>(c);
    if (!edit)
      return PropertyAccess::UnknownClass;
    // The current date-time is the fallback that ParseDateValue receives.
    edit->setDateTime(ParseDateValue(v, QDateTime::currentDateTime()));
    return PropertyAccess::Done;
  }
  if (property == u"Value")
    return writeValue(c, v);
  if (property == u"Width" || property == u"Height" || property == u"Left" || property == u"Top") {
    if (!widget)
      return PropertyAccess::UnknownClass;
    // Each geometry value changes only its own dimension or coordinate and keeps the others.
    const int n = ParseIntegerValue(v);
    if (property == u"Width")
      widget->resize(n, widget->height());
    else if (property == u"Height")
      widget->resize(widget->width(), n);
    else if (property == u"Left")
      widget->move(n, widget->y());
    else
      widget->move(widget->x(), n);
    return PropertyAccess::Done;
  }
  if (property == u"Columns") {
    QHeaderView *header = columnHeader(c);
    if (!header)
      return PropertyAccess::UnknownClass;
    const QList<int> widths = ParseColumnWidths(v);
    // Widths beyond the header's section count are ignored, and a zero leaves its section
    // unchanged. For example, widths {0, 120} resize only section 1.
    for (int i = 0; i < widths.size() && i < header->count(); ++i)
      if (widths[i] != 0)
        header->resizeSection(i, widths[i]);
    return PropertyAccess::Done;
  }
  return PropertyAccess::UnknownProperty;
}

} // namespace pictavo
