/*
 * Shows one notice at a time, either as a system tray message or, when no tray is available or the
 * fallback is forced, as a BalloonWindow near the bottom right of the primary screen's work area.
 * ShowBalloon first cancels any notice still up and records the time. CancelBalloon and the
 * destructor take down whichever form is showing. Clicks from both forms reach onClicked, which
 * emits clicked and then cancels. The tray icon is created on first use and kept as a child of
 * this object.
 */
#include "support/balloon_notice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// The fallback: a frameless window that reports a click and never takes the focus.
class BalloonWindow : public QWidget {
public:
  // The tool-tip and frameless flags keep it off the taskbar and undecorated;
  // WindowDoesNotAcceptFocus together with WA_ShowWithoutActivating leaves the focus where it was.
  BalloonWindow(const QString &header, const QString &text, const QIcon &icon, std::function<void()> onClick)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus),
        onClick_(std::move(onClick))
  {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window is deleted after it closes, whether by timeout, click or cancel, and window_, a
    // QPointer, then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("BalloonNotice"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Background and text take the palette's tool-tip colours.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    auto *outer = new QHBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    outer->addWidget(picture, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    auto *h = new QLabel(header, this);
    QFont bold = h->font();
    bold.setBold(true);
    h->setFont(bold);
    auto *t = new QLabel(text, this);
    // Plain text, so markup characters in header or text show as typed.
    h->setTextFormat(Qt::PlainText);
    t->setTextFormat(Qt::PlainText);
    layout->addWidget(h);
    layout->addWidget(t);
  }

protected:
  void mousePressEvent(QMouseEvent *event) override
  {
    // onClick_ is TBalloonNotice::onClicked, which closes this window; WA_DeleteOnClose defers the
    // deletion, so this handler still returns on a live object.
    event->accept();
    if (onClick_)
      onClick_();
  }

private:
  std::function<void()> onClick_;
};

} // namespace

TBalloonNotice::TBalloonNotice(QObject *parent) : QObject(parent) {}

TBalloonNotice::~TBalloonNotice()
{
  // The fallback window has no parent and would outlive this object, so it is closed here; the
  // tray icon, a child, goes with this object.
  if (window_)
    window_->close();
}

void TBalloonNotice::ShowBalloon(const QString &header, const QString &text, Icon icon, int timeoutMs)
{
  CancelBalloon();
  shownAt_ = QDateTime::currentDateTime();
  // Tray availability is checked on every notice, so a tray that appears or disappears between
  // notices is followed.
  if (!forceWindow_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!tray_) {
      tray_ = new QSystemTrayIcon(this);
      connect(tray_, &QSystemTrayIcon::messageClicked, this, &TBalloonNotice::onClicked);
    }
    QIcon trayIcon = trayIcon_;
    // Without a set icon the style's information icon is used, so the tray entry is not blank;
    // this happens only when an application object exists.
    if (trayIcon.isNull() && qApp)
      trayIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    tray_->setIcon(trayIcon);
    tray_->show();
    const QSystemTrayIcon::MessageIcon kind = icon == Icon::Error     ? QSystemTrayIcon::Critical
                                              : icon == Icon::Warning ? QSystemTrayIcon::Warning
                                                                      : QSystemTrayIcon::Information;
    tray_->showMessage(header, text, kind, timeoutMs);
    // Nothing in this class clears this flag when the tray message times out, so isShowing stays
    // true until the next CancelBalloon or click.
    trayShowing_ = true;
    return;
  }

  const QStyle::StandardPixmap picture = icon == Icon::Error     ? QStyle::SP_MessageBoxCritical
                                          : icon == Icon::Warning ? QStyle::SP_MessageBoxWarning
                                                                  : QStyle::SP_MessageBoxInformation;
  auto *w = new BalloonWindow(header, text, QApplication::style()->standardIcon(picture), [this] { onClicked(); });
  window_ = w;
  w->adjustSize();
  QScreen *screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Example: a work area of 0,0 to 1919,1039 and an 300x80 window give x = 1919 - 300 - 8 = 1611
  // and y = 1039 - 80 - 8 = 951.
  w->move(area.right() - w->width() - 8, area.bottom() - w->height() - 8);
  w->show();
  QPointer<QWidget> guard(w);
  // The timer uses w as its context, so it is dropped if w goes first; guard checks again before
  // closing.
  QTimer::singleShot(timeoutMs, w, [guard] {
    if (guard)
      guard->close();
  });
}

void TBalloonNotice::CancelBalloon()
{
  if (window_)
    window_->close();
  // Cleared at once because close only defers deletion, and isShowing would otherwise stay true
  // until then.
  window_ = nullptr;
  if (tray_ && trayShowing_) {
    // A tray message cannot be withdrawn on its own; hiding the icon takes it away.
    tray_->hide();
    trayShowing_ = false;
  }
}

bool TBalloonNotice::isShowing() const { return window_ != nullptr || trayShowing_; }

void TBalloonNotice::onClicked()
{
  // Emitted before cancelling, so a receiver still sees isShowing true and can reach window().
  emit clicked();
  CancelBalloon();
}

} // namespace pictavo
