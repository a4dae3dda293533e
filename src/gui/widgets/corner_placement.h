#pragma once
// Keeps a floating panel over the bottom right corner of its parent until the user moves it: there
// it covers the least of what the browser shows (a page's own buttons and links sit at its top and
// left). The panel goes to the corner each time it is shown and follows the corner when the window
// is resized; once the user drags it, the place the user gave it is kept.
//
//   new TCornerPlacement(panelQueueStatus, [this] { return statusBar()->height(); });

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <functional>

namespace pictavo {

class TCaptionPanelK;

// Where a panel of panelSize goes in a parent of clientSize: margin px from the right edge and from
// bottomInset + margin px above the bottom edge; never left of or above the parent's origin.
QPoint CornerPosition(const QSize &panelSize, const QSize &clientSize, int bottomInset, int margin);

class TCornerPlacement : public QObject {
  Q_OBJECT
public:
  // The placement belongs to the panel. bottomInset: the height the parent keeps for itself at its
  // bottom (a status bar); none when empty.
  TCornerPlacement(TCaptionPanelK *panel, std::function<int()> bottomInset = {}, int margin = 8);

  // The user dragged the panel: its place is theirs from now on.
  bool userPlaced() const { return userPlaced_; }
  // Puts the panel in the corner now (while the user has not placed it).
  void place();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<TCaptionPanelK> panel_;
  std::function<int()> bottomInset_;
  int margin_;
  bool userPlaced_ = false;
};

} // namespace pictavo
