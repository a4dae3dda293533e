/*
 * Widens the spin box range to every int, starting at zero.
 */
#include "widgets/spin_edit.h"

#include <limits>

namespace pictavo {

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
  setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  setValue(0);
}

} // namespace pictavo
