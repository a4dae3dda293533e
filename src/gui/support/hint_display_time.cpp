#include "support/hint_display_time.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace pictavo {

namespace {

class HintDisplayTime : public QObject {
public:
  using QObject::QObject;
  int milliseconds = kHintDisplayTimeMs;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    // -1 is Qt's "not set": a time that grows with the text's length, 10 s and more.
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
      auto *w = static_cast<QWidget *>(watched);
      if (w->toolTipDuration() < 0)
        w->setToolTipDuration(milliseconds);
    }
    return false;
  }
};

} // namespace

void SetHintDisplayTime(QCoreApplication *app, int milliseconds)
{
  if (!app)
    return;
  static QPointer<HintDisplayTime> filter;
  if (!filter || filter->parent() != app) {
    filter = new HintDisplayTime(app);
    app->installEventFilter(filter);
  }
  filter->milliseconds = milliseconds;
}

} // namespace pictavo
