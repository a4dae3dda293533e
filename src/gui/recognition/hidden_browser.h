#pragma once
// The hidden browser WebBrowser3: a 9 by 8 pixel TWebBrowserK that never appears on screen, with
// which the page expansion worker has search result pages rendered (their results are built by
// a script, so a plain transfer sees none).
//
// RenderInHiddenBrowser is what the window's PipelineHost forwards the worker's call to. From the
// worker thread it hands the call to the GUI thread and waits for it (InvokeAndWait); on the GUI
// thread it opens the address (Navigate3) and runs a local QEventLoop until the page is rendered
// or the time limit passes. The local loop is the one nested event loop of the browser code, and
// deliberately so: the worker is blocked waiting for the answer anyway, and the window keeps
// handling its events (painting, input, timers) while the page renders. Rules that keep it safe:
//   - one render at a time: a call while one is running returns an empty text at once;
//   - once the closing flag is set (or Abort() runs) the loop ends at once and the call returns
//     what it has; a call made after the flag was set returns empty without touching the GUI
//     thread, so a closing window never waits for it;
//   - the window must not be destroyed from inside the loop: deleteLater, not delete, for the
//     window and this object (the usual Qt rule for nested loops).
//
// Rendered means: the document finished loading and then the rendered HTML contained "</BODY>"
// and stayed the same over kStableChecks consecutive checks kCheckIntervalMs apart (scripts that
// fill the page on load have run). That ends the wait early; the limit is the upper bound. At
// the limit the latest rendered HTML is returned as it is (possibly empty); the worker decides.

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>

class QWebEngineProfile;

namespace pictavo {

class TWebBrowserK;

class HiddenBrowser : public QObject {
  Q_OBJECT
public:
  static constexpr int kCheckIntervalMs = 100;
  static constexpr int kStableChecks = 3;

  // Lives on the GUI thread. profile: the main browser's profile, so the hidden browser carries
  // the same cookies (signed in, approved pictures). appClosing: the pipeline's closing flag;
  // may be nullptr.
  explicit HiddenBrowser(QWebEngineProfile *profile, const std::atomic<bool> *appClosing = nullptr,
                         QObject *parent = nullptr);
  ~HiddenBrowser() override;

  // Freed when the application's event loop ends (aboutToQuit), so that it never outlives the
  // profile; nullptr from then on.
  TWebBrowserK *WebBrowser3() const { return browser_; }

  // Opens the address in WebBrowser3 (GUI thread).
  void Navigate3(const QString &url);

  // From any thread: the rendered HTML (GetBrowserHtml_Inner) of the address, waiting at most
  // `wait`. Empty when closing, busy, or nothing rendered in time.
  QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait);

  // Ends a running wait at once (GUI thread), e.g. when the window starts closing.
  void Abort();
  bool busy() const { return loop_ != nullptr; }

private:
  QString renderOnGuiThread(const QString &url, std::chrono::milliseconds wait);
  bool closing() const;

  TWebBrowserK *browser_ = nullptr;
  const std::atomic<bool> *appClosing_ = nullptr;
  QPointer<QEventLoop> loop_;
};

} // namespace pictavo
