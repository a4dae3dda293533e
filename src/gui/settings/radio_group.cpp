/*
 * Builds the radio group on a QButtonGroup whose button ids are the item indexes, so checkedId is
 * the itemIndex and -1 means none. idToggled is narrowed to the newly checked id, giving one
 * itemIndexChanged per change. idClicked is passed on as clicked, which fires only for user picks.
 */
#include "settings/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pictavo {

TRadioGroup::TRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this))
{
  new QVBoxLayout(this);
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on)
      emit itemIndexChanged(id);
  });
  connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
}

void TRadioGroup::setItems(const QStringList &items)
{
  // The index is taken before the buttons go. Index 2 survives three new items; with only two
  // items setItemIndex finds no button 2, checks none and emits -1.
  const int keep = itemIndex();
  qDeleteAll(group_->buttons());
  items_ = items;
  for (int i = 0; i < items.size(); ++i) {
    auto *button = new QRadioButton(items[i], this);
    group_->addButton(button, i);
    layout()->addWidget(button);
  }
  setItemIndex(keep);
}

int TRadioGroup::itemIndex() const
{
  return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
  // When the index is already checked nothing is done and no signal is sent.
  if (index == itemIndex())
    return;
  QAbstractButton *target = group_->button(index);
  if (target) {
    target->setChecked(true);
    return;
  }
  // None: an exclusive group keeps its checked button, so lift the rule for the moment.
  group_->setExclusive(false);
  for (QAbstractButton *b : group_->buttons())
    b->setChecked(false);
  group_->setExclusive(true);
  // Sent by hand because the unchecking above only toggles buttons off, which the idToggled
  // handler ignores.
  emit itemIndexChanged(-1);
}

} // namespace pictavo
