#pragma once
// Short notices in the lower right corner of the screen that fade away without taking the focus.
//
// Each notice is a frameless, always-on-top window of its own (not owned by the main window). It is
// of the tool-tip kind: no taskbar button, no window-manager decoration, and it is never activated,
// so the focus stays where the user is typing. Up to ten notices stack upwards from the
// bottom of the work area, 30 px apart, each in its own slot; further notices share slot 1. A notice
// stays fully visible for its delay, then fades out over 85 steps of 10 ms, closes and frees itself
// and its slot. GUI thread only.

#include <QWidget>

class QLabel;
class QTimer;

namespace pictavo {

class TFormFadingPopup : public QWidget {
  Q_OBJECT

public:
  static constexpr int kSlots = 10;
  static constexpr int kStripHeight = 24;

  // Creates and shows a notice. top -1 takes the next free slot; any other value is the screen top
  // to use, taking no slot. The notice frees itself once it has faded.
  static TFormFadingPopup *CreateForm(const QString &message, int top = -1, int delayMs = 3000);
  ~TFormFadingPopup() override;

  // The slot held, 1 to 10, or -1.
  int positionTaken() const { return positionTaken_; }
  QString message() const;
  // Current opacity, 255 (opaque) down to 0.
  int opacity() const { return opacity_; }

  // The top of a notice in the given slot: work-area bottom - 30 * slot - 30.
  static int SlotTop(int slot, const QRect &workArea);
  // How many slots are taken now.
  static int TakenSlots();

protected:
  void paintEvent(QPaintEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  explicit TFormFadingPopup(const QString &message);
  void releaseSlot();
  void TimerKickFadingTimer();
  void TimerFadeTimer();

  QLabel *label_;
  QTimer *timerKickFading_;
  QTimer *timerFade_;
  int positionTaken_ = -1;
  int opacity_ = 255;
};

} // namespace pictavo
