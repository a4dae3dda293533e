#include "widgets/corner_placement.h"

#include "widgets/caption_panel.h"

#include <QEvent>
#include <algorithm>

namespace pictavo {

QPoint CornerPosition(const QSize &panelSize, const QSize &clientSize, int bottomInset, int margin)
{
  return {std::max(0, clientSize.width() - panelSize.width() - margin),
          std::max(0, clientSize.height() - bottomInset - panelSize.height() - margin)};
}

TCornerPlacement::TCornerPlacement(TCaptionPanelK *panel, std::function<int()> bottomInset, int margin)
    : QObject(panel), panel_(panel), bottomInset_(std::move(bottomInset)), margin_(margin)
{
  panel->installEventFilter(this);
  if (QWidget *parent = panel->parentWidget())
    parent->installEventFilter(this);
  // Only a drag by the user moves the panel while its caption bar is held.
  connect(panel, &TCaptionPanelK::boundsChanged, this, [this] {
    if (panel_ && panel_->isDragging())
      userPlaced_ = true;
  });
}

void TCornerPlacement::place()
{
  if (!panel_ || userPlaced_)
    return;
  QWidget *parent = panel_->parentWidget();
  if (!parent)
    return;
  const int inset = bottomInset_ ? bottomInset_() : 0;
  panel_->move(CornerPosition(panel_->size(), parent->size(), inset, margin_));
}

bool TCornerPlacement::eventFilter(QObject *watched, QEvent *event)
{
  // The event's type first: while the panel is destroyed it still sends events (ChildRemoved,
  // Destroy) when it is no longer a TCaptionPanelK and must not be read as one.
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::Resize) && panel_ && !userPlaced_) {
    if (watched == panel_ && type == QEvent::Show)
      place();
    else if (watched == panel_->parentWidget() && type == QEvent::Resize && panel_->isVisible())
      place();
  }
  return QObject::eventFilter(watched, event);
}

} // namespace pictavo
