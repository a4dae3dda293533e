#pragma once
// The subfolder of the pictures folder into which the next pictures go, typed in one of several
// boxes (the single-picture panel's and the multi-picture panel's): every box shows the same text,
// and typing is limited to one folder name.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace pictavo {

// Whether a typed character may go into a subfolder box: characters from 32 to 127 only when the
// file-name rules keep them ('a'..'z', digits, blank, ' + - . [ ] ^ _ ~); every other character
// (128 and above, control keys) passes. So "\", "/", ":" cannot be typed.
bool SubfolderKeyAllowed(QChar c);

class SubfolderBoxes : public QObject {
  Q_OBJECT
public:
  explicit SubfolderBoxes(QObject *parent = nullptr);

  // Filters the box's typing and keeps it equal to the others; a box added twice counts once. The
  // box takes the shared value when it differs and the value is not empty; otherwise the value
  // takes the box's text.
  void Attach(QLineEdit *box);
  QString Value() const { return value_; }
  // Sets the value and every box.
  void SetValue(const QString &value);

signals:
  void valueChanged(const QString &value);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // edOutputPathInnerChange
  void boxChanged(QLineEdit *box, const QString &text);

  QList<QPointer<QLineEdit>> boxes_;
  QString value_;
};

} // namespace pictavo
