#include "recognition/hidden_browser.h"

#include "recognition/web_browser_k.h"
#include "support/sanitizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace pictavo {

HiddenBrowser::HiddenBrowser(QWebEngineProfile *profile, const std::atomic<bool> *appClosing, QObject *parent)
    : QObject(parent), appClosing_(appClosing)
{
  browser_ = new TWebBrowserK(profile);
  browser_->setObjectName(QStringLiteral("WebBrowser3"));
  browser_->resize(9, 8);
  // Rendered off screen: the page runs its scripts and lays out, but no window ever appears.
  browser_->setAttribute(Qt::WA_DontShowOnScreen);
  browser_->show();
  // The browser's page must go before its profile, whatever order the owner frees them in: once
  // the event loop has ended, nothing renders any more, so the browser goes then.
  if (QCoreApplication *app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      Abort();
      delete browser_;
      browser_ = nullptr;
    });
  }
}

HiddenBrowser::~HiddenBrowser()
{
  Abort();
  delete browser_;
}

bool HiddenBrowser::closing() const
{
  return appClosing_ && appClosing_->load();
}

void HiddenBrowser::Navigate3(const QString &url)
{
  if (browser_)
    browser_->Navigate(url);
}

void HiddenBrowser::Abort()
{
  if (loop_)
    loop_->quit();
}

QString HiddenBrowser::RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait)
{
  if (closing())
    return {};
  if (QThread::currentThread() == thread())
    return renderOnGuiThread(url, wait);
  // A worker: the GUI thread does the work while the worker waits. Once the window is closing
  // the GUI thread may be waiting for this worker, so the call is not made at all then.
  QString result;
  InvokeAndWait(this, [&] { result = renderOnGuiThread(url, wait); });
  return result;
}

QString HiddenBrowser::renderOnGuiThread(const QString &url, std::chrono::milliseconds wait)
{
  if (closing() || loop_ || !browser_)
    return {};
  QEventLoop loop;
  loop_ = &loop;

  bool loaded = false;
  int stableChecks = 0;
  QString latest;
  QElapsedTimer clock;
  clock.start();

  // A load of an earlier address may still end while this one starts: only a load that started
  // after Navigate3 counts.
  connect(browser_->page(), &QWebEnginePage::loadStarted, &loop, [&] {
    loaded = false;
    stableChecks = 0;
  });
  connect(browser_->page(), &QWebEnginePage::loadFinished, &loop, [&](bool) { loaded = true; });
  QTimer poll;
  poll.setInterval(kCheckIntervalMs);
  bool snapshotPending = false;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (closing() || clock.elapsed() >= wait.count()) {
      loop.quit();
      return;
    }
    if (!loaded || snapshotPending)
      return;
    snapshotPending = true;
    browser_->requestSnapshot([&, guard = QPointer<QEventLoop>(&loop)](const BrowserSnapshot &s) {
      if (!guard)
        return;
      snapshotPending = false;
      const QString inner = s.hasRootElement ? s.inner : QString();
      if (!inner.isEmpty() && inner == latest && inner.contains(u"</BODY>"))
        ++stableChecks;
      else
        stableChecks = 0;
      latest = inner;
      if (stableChecks + 1 >= kStableChecks)
        loop.quit();
    });
  });
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

  Navigate3(url);
  poll.start();
  limit.start(int(wait.count()));
  if (!closing())
    loop.exec();

  loop_ = nullptr;
  return latest;
}

} // namespace pictavo
