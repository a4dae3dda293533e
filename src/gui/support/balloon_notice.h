#pragma once
// The balloon notice that tells the user about something finished while another program is in front
// ("All queued images have been downloaded"). With a system tray it is the tray icon's message; without
// one it is a frameless window at the bottom right of the work area that never takes the focus.
// A click on it emits clicked() and closes it. GUI thread only.

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

namespace pictavo {

class TBalloonNotice : public QObject {
  Q_OBJECT

public:
  enum class Icon { Information, Warning, Error };

  explicit TBalloonNotice(QObject *parent = nullptr);
  ~TBalloonNotice() override;

  // The icon the tray shows while a notice is up (the application's icon).
  void setTrayIcon(const QIcon &icon) { trayIcon_ = icon; }
  // Whether notices use the system tray; decided anew for each notice unless forced (tests).
  void forceWindowFallback(bool on) { forceWindow_ = on; }

  void ShowBalloon(const QString &header, const QString &text, Icon icon = Icon::Information,
                   int timeoutMs = 10000);
  // Takes away a notice still on screen.
  void CancelBalloon();

  bool isShowing() const;
  // When the last notice was shown; invalid before the first.
  QDateTime shownAt() const { return shownAt_; }
  // The fallback window while it shows; nullptr otherwise.
  QWidget *window() const { return window_; }

signals:
  void clicked();

private:
  void onClicked();

  QIcon trayIcon_;
  bool forceWindow_ = false;
  QSystemTrayIcon *tray_ = nullptr;
  QPointer<QWidget> window_;
  QDateTime shownAt_;
  bool trayShowing_ = false;
};

} // namespace pictavo
