#pragma once
// TWebBrowserK: the program's browser component over Qt WebEngine. It watches the navigation
// events and a one-second check timer, compares the rendered HTML and the address with what it
// saw last, and raises NewHTML when something is new (CheckIfNewHTML).
//
// Events, as Chromium gives them:
//   BeforeNavigate2   every navigation request of the page or one of its frames, before it starts
//                     (acceptNavigationRequest); a handler may cancel it. Server redirects of a
//                     navigation already let through are not asked again, nor are reloads (the
//                     old engine raised none for a refresh either).
//   NavigateComplete2 the main frame committed a new address (urlChanged)
//   DocumentComplete  the page finished loading (loadFinished), then DownloadComplete
//   CommandStateChange(2, on) / (1, on)   going back / forward became possible or not
//   TitleChange       the document's title
// The component's own handling runs first, then the owner's (the signals below).
//
// Frames: Chromium tells the embedder when a frame's navigation is asked for, but not when a frame
// has committed or finished loading. The old engine did, and its checks after a late frame (one
// that loads after the page) were what noticed the page had changed. Here a script of the
// program's own (in its own script world, in every frame) reports both moments on the console, and
// the component handles them as the old engine's frame events: a check and the timer running at
// the commit, a check and the timer stopped at the end. The owner hears nothing of frames.
//
// Reading the page is asynchronous in this engine. Each check (CheckIfNewHTML) takes one snapshot
// of the page with a script: the rendered HTML (the root element's inner HTML serialised in the
// old engine's style, see rendered_html_serialiser.h) and the document's HTML as the engine
// serialises it. GetBrowserHtml2, GetBrowserHtml1_EWB and GetBrowserHtml_Inner return the texts of
// the latest snapshot, so a NewHTML handler reads exactly the page state that raised the event,
// without waiting. requestSnapshot takes a fresh one for callers that can wait for a callback.
//
// A check whose answer never comes (the page's renderer died with the script running) is given up
// after checkTimeoutMs, so the checks after it still run.
//
// Text: the snapshot is already UTF-16 (the engine decoded the page's bytes), which is how the
// parsers take their input.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QTimer;
class QWebEngineProfile;

namespace pictavo {

// One reading of the page, taken by a single script run.
struct BrowserSnapshot {
  bool hasDocument = false;    // a document exists
  bool hasRootElement = false; // and has a root element
  QString inner;               // rendered HTML of the root element (GetBrowserHtml_Inner)
  QString source;              // the document's HTML as the engine serialises it (GetBrowserHtml1_EWB)
  QString location;            // the browser's address when the snapshot was taken
};

// The page behind TWebBrowserK: it turns navigation requests into the before-navigate event.
class TWebBrowserKPage : public QWebEnginePage {
  Q_OBJECT
public:
  explicit TWebBrowserKPage(QWebEngineProfile *profile, QObject *parent = nullptr);

  // Called for every request; true cancels it.
  std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)> beforeNavigate;
  // A frame (not the page itself) committed its document (loaded false) or finished loading (true).
  std::function<void(bool loaded)> frameEvent;

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
  // Console output of the sites' scripts is not the program's business; only the frame reports are
  // read from it.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                const QString &source) override;
};

class TWebBrowserK : public QWebEngineView {
  Q_OBJECT
public:
  // profile: the browser profile (BrowserProfile, browser_cookie_bridge.h); nullptr: the default
  // profile, which keeps nothing on disk.
  explicit TWebBrowserK(QWebEngineProfile *profile = nullptr, QWidget *parent = nullptr);
  ~TWebBrowserK() override;

  // The check timer: interval 1000 ms, created disabled.
  QTimer *timer1 = nullptr;
  QDateTime last_html_check_dt; // when the last check that got a non-empty HTML ran
  QString last_url;             // the browser's address as of the last detected change
  QString last_html_ajax;       // the rendered HTML as of the last detected change
  QString original_url;         // address of the latest navigation start
  QString current_url;          // the same, overwritten by CheckIfNewHTML

  TWebBrowserKPage *browserPage() const { return page_; }

  void Navigate(const QString &url);
  void GoBack() { back(); }
  void GoForward() { forward(); }
  // The browser's current address (the automation property LocationURL).
  QString LocationURL() const;

  // Texts of the latest snapshot (see above). GetBrowserHtml2: empty without a root element.
  QString GetBrowserHtml2() const;
  QString GetBrowserHtml1_EWB() const;
  QString GetBrowserHtml_Inner() const;
  const BrowserSnapshot &lastSnapshot() const { return snapshot_; }
  QString Get_LastUrl() const { return last_url; }
  QString Get_LastHtmlAjax() const { return last_html_ajax; }

  // Takes a fresh snapshot; done runs on this object's thread when the script has answered (not
  // at all when the browser is destroyed first). Also becomes the latest snapshot.
  void requestSnapshot(std::function<void(const BrowserSnapshot &)> done);

  // The engine's major version: Chromium's (e.g. 102).
  static int GetIEVersionMajor();

  // Compares a fresh snapshot with the last one and raises NewHTML when the address or the
  // rendered HTML is new. Asynchronous: a call while a check is running makes that check run
  // once more when it ends, so no change is lost and no two checks overlap.
  void CheckIfNewHTML();
  bool checkRunning() const { return checkRunning_; }
  // How long a check waits for the page's answer before it is given up.
  static constexpr int kCheckTimeoutMs = 10000;
  void setCheckTimeoutMs(int ms);

signals:
  // The owner's handlers. cancel starts false; set it to stop the navigation.
  void BeforeNavigate2(const QString &url, bool isMainFrame, bool *cancel);
  void NavigateComplete2(const QString &url);
  void DocumentComplete(const QString &url, bool ok);
  void DownloadComplete();
  // command 2: navigate back, command 1: navigate forward.
  void CommandStateChange(int command, bool enable);
  void TitleChange(const QString &title);
  void NewHTML();
  // Every finished check (after NewHTML when it raised one): for waiting callers and tests.
  void checkDone(bool raisedNewHtml);
  // A check was given up: its answer did not come within the time-out.
  void checkTimedOut();

protected:
  // Runs the snapshot script in the page; answer gets its result. Tests replace it to lose answers.
  virtual void runSnapshotScript(const std::function<void(const QVariant &)> &answer);

private:
  bool WebBrowser_BeforeNavigate2(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
  void WebBrowser_NavigateComplete2(const QUrl &url);
  void WebBrowser_DocumentComplete(bool ok);
  void TimerChecKHTML();
  void WebBrowser_FrameEvent(bool loaded);
  // A snapshot for done, without making it the latest.
  void readSnapshot(std::function<void(const BrowserSnapshot &)> done);
  void finishCheck(const BrowserSnapshot &snapshot, bool stale);
  void checkTimeout();

  TWebBrowserKPage *page_ = nullptr;
  BrowserSnapshot snapshot_;
  bool checkRunning_ = false;
  bool checkAgain_ = false;
  // Numbers the checks, so the late answer of a check given up is not taken for a newer one's.
  quint64 checkNumber_ = 0;
  QTimer *checkTimer_ = nullptr;
  // Main-frame navigations let through, and whether the latest has not committed yet: a check
  // whose snapshot predates the latest one compares nothing.
  quint64 navigationGeneration_ = 0;
  bool navigationPending_ = false;
};

} // namespace pictavo
