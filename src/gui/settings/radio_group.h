#pragma once
// A titled group of radio buttons chosen by index, like the classic radio group: items are texts,
// itemIndex is the checked one (-1 none). Settings files keep it as "name.ItemIndex".

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace pictavo {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
  Q_PROPERTY(QStringList items READ items WRITE setItems)

public:
  explicit TRadioGroup(const QString &title, QWidget *parent = nullptr);

  QStringList items() const { return items_; }
  void setItems(const QStringList &items);
  int itemIndex() const;
  // -1 (or any index out of range) checks none.
  void setItemIndex(int index);

signals:
  // Any change of the checked item, by the user or by setItemIndex.
  void itemIndexChanged(int index);
  // The user clicked an item.
  void clicked(int index);

private:
  QStringList items_;
  QButtonGroup *group_;
};

} // namespace pictavo
