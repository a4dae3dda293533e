/*
 * Keeps several subfolder boxes and one shared value in step, and limits what can be typed into
 * them. Each attached box's textChanged goes to boxChanged, which takes the text as the value and
 * copies it into the other boxes; SetValue writes every box from outside. A box is written only
 * when its text differs, so the textChanged echoes of those writes stop after one round. Boxes are
 * held through QPointer, and a deleted box is skipped.
 */
#include "settings/subfolder_boxes.h"

#include "support/file_names.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace pictavo {

bool SubfolderKeyAllowed(QChar c)
{
  const char16_t u = c.unicode();
  // Only printable ASCII is tested against SafeFileName: ':' is refused when SafeFileName changes
  // it, while 'é' (233) passes untested.
  if (u < 32 || u > 127)
    return true;
  return SafeFileName(QString(c)) == QString(c);
}

SubfolderBoxes::SubfolderBoxes(QObject *parent) : QObject(parent) {}

void SubfolderBoxes::Attach(QLineEdit *box)
{
  if (!box)
    return;
  // A box already in the list is ignored, so it is not filtered or connected twice.
  for (const QPointer<QLineEdit> &b : boxes_)
    if (b == box)
      return;
  boxes_.append(box);
  box->installEventFilter(this);
  connect(box, &QLineEdit::textChanged, this, [this, box](const QString &text) { boxChanged(box, text); });
  // A non-empty shared value wins over the box; an empty value takes a non-empty box's text and
  // signals it.
  if (!value_.isEmpty() && box->text() != value_)
    box->setText(value_);
  else if (value_.isEmpty() && !box->text().isEmpty())
    boxChanged(box, box->text());
}

void SubfolderBoxes::SetValue(const QString &value)
{
  // The same value still brings every box back in line, but sends no signal.
  if (value == value_) {
    for (const QPointer<QLineEdit> &b : boxes_)
      if (b && b->text() != value)
        b->setText(value);
    return;
  }
  value_ = value;
  for (const QPointer<QLineEdit> &b : boxes_)
    if (b && b->text() != value)
      b->setText(value);
  emit valueChanged(value_);
}

void SubfolderBoxes::boxChanged(QLineEdit *box, const QString &text)
{
  // The typed box keeps its text while the others copy it. Their own textChanged then finds the
  // value equal, so valueChanged fires once.
  const bool changed = text != value_;
  value_ = text;
  for (const QPointer<QLineEdit> &b : boxes_)
    if (b && b != box && b->text() != text)
      b->setText(text);
  if (changed)
    emit valueChanged(value_);
}

bool SubfolderBoxes::eventFilter(QObject *watched, QEvent *event)
{
  // Only key presses are examined; text that arrives by paste or setText is taken as it is.
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Shortcuts (Ctrl+V, Ctrl+A, ...) carry control characters and pass.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      for (QChar c : text)
        if (!SubfolderKeyAllowed(c))
          return true;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace pictavo
