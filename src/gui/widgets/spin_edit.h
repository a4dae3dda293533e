#pragma once
// A whole-number box. Unlike a bare spin box its range is every int, so a stored place or size
// (which may be negative, or wider than a default maximum of 99) is kept exactly; the settings keep
// it as "<name>.Value".

#include <QSpinBox>

namespace pictavo {

class TSpinEdit : public QSpinBox {
  Q_OBJECT

public:
  explicit TSpinEdit(QWidget *parent = nullptr);
};

} // namespace pictavo
