#include "recognition/web_browser_k.h"

#include "recognition/rendered_html_serialiser.h"

#include <QAction>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cmath>

namespace pictavo {

namespace {

constexpr int kCheckIntervalMs = 1000;

// What the frame script writes on the console: the prefix and "commit" or "loaded".
const QString kFrameEventPrefix = QStringLiteral("pictavo frame event: ");
const QString kFrameCommitted = kFrameEventPrefix + QStringLiteral("commit");
const QString kFrameLoaded = kFrameEventPrefix + QStringLiteral("loaded");

// Runs in every frame but the top one, in the program's own script world (the page's scripts can
// neither see nor change its console): at document creation (the frame committed) and once the
// frame has loaded.
QWebEngineScript frameEventScript(const QString &name, QWebEngineScript::InjectionPoint point,
                                  const QString &event)
{
  QWebEngineScript script;
  script.setName(name);
  script.setInjectionPoint(point);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QStringLiteral("if (window !== window.top) console.log('%1');").arg(event));
  return script;
}

bool isAboutBlank(const QUrl &url)
{
  return url.toString().compare(u"about:blank", Qt::CaseInsensitive) == 0;
}

BrowserSnapshot snapshotFrom(const QVariant &value)
{
  BrowserSnapshot s;
  const QVariantMap map = value.toMap();
  s.hasDocument = map.value(QStringLiteral("hasDocument")).toBool();
  s.hasRootElement = map.value(QStringLiteral("hasRoot")).toBool();
  s.inner = map.value(QStringLiteral("inner")).toString();
  s.source = map.value(QStringLiteral("source")).toString();
  return s;
}

} // namespace

TWebBrowserKPage::TWebBrowserKPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile ? profile : QWebEngineProfile::defaultProfile(), parent)
{
}

bool TWebBrowserKPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
  if (beforeNavigate && beforeNavigate(url, type, isMainFrame))
    return false;
  return true;
}

void TWebBrowserKPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                                const QString &)
{
  if (!frameEvent || !message.startsWith(kFrameEventPrefix))
    return;
  if (message == kFrameCommitted)
    frameEvent(false);
  else if (message == kFrameLoaded)
    frameEvent(true);
}

TWebBrowserK::TWebBrowserK(QWebEngineProfile *profile, QWidget *parent) : QWebEngineView(parent)
{
  page_ = new TWebBrowserKPage(profile, this);
  setPage(page_);

  timer1 = new QTimer(this);
  timer1->setInterval(kCheckIntervalMs);
  connect(timer1, &QTimer::timeout, this, &TWebBrowserK::TimerChecKHTML);
  checkTimer_ = new QTimer(this);
  checkTimer_->setSingleShot(true);
  checkTimer_->setInterval(kCheckTimeoutMs);
  connect(checkTimer_, &QTimer::timeout, this, &TWebBrowserK::checkTimeout);

  page_->scripts().insert(frameEventScript(QStringLiteral("pictavo-frame-commit"),
                                           QWebEngineScript::DocumentCreation, kFrameCommitted));
  page_->scripts().insert(
      frameEventScript(QStringLiteral("pictavo-frame-loaded"), QWebEngineScript::Deferred, kFrameLoaded));
  page_->frameEvent = [this](bool loaded) { WebBrowser_FrameEvent(loaded); };

  page_->beforeNavigate = [this](const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    return WebBrowser_BeforeNavigate2(url, type, isMainFrame);
  };
  connect(page_, &QWebEnginePage::urlChanged, this, &TWebBrowserK::WebBrowser_NavigateComplete2);
  connect(page_, &QWebEnginePage::loadFinished, this, &TWebBrowserK::WebBrowser_DocumentComplete);
  connect(page_, &QWebEnginePage::titleChanged, this, &TWebBrowserK::TitleChange);
  connect(page_->action(QWebEnginePage::Back), &QAction::enabledChanged, this,
          [this](bool on) { emit CommandStateChange(2, on); });
  connect(page_->action(QWebEnginePage::Forward), &QAction::enabledChanged, this,
          [this](bool on) { emit CommandStateChange(1, on); });
}

TWebBrowserK::~TWebBrowserK()
{
  // The page's navigation hook must not reach a half-destroyed view.
  page_->beforeNavigate = nullptr;
  page_->frameEvent = nullptr;
  timer1->stop();
  checkTimer_->stop();
  // The page goes while the view still exists, so neither refers to a half-destroyed other.
  delete page_;
  page_ = nullptr;
}

void TWebBrowserK::Navigate(const QString &url)
{
  load(QUrl(url));
}

QString TWebBrowserK::LocationURL() const
{
  return page_->url().toString();
}

QString TWebBrowserK::GetBrowserHtml2() const
{
  return snapshot_.hasRootElement ? snapshot_.source : QString();
}

QString TWebBrowserK::GetBrowserHtml1_EWB() const
{
  return snapshot_.hasDocument ? snapshot_.source : QString();
}

QString TWebBrowserK::GetBrowserHtml_Inner() const
{
  return snapshot_.hasRootElement ? snapshot_.inner : QString();
}

void TWebBrowserK::runSnapshotScript(const std::function<void(const QVariant &)> &answer)
{
  page_->runJavaScript(BrowserSnapshotScript(), QWebEngineScript::ApplicationWorld, answer);
}

void TWebBrowserK::readSnapshot(std::function<void(const BrowserSnapshot &)> done)
{
  QPointer<TWebBrowserK> self(this);
  runSnapshotScript([self, done = std::move(done)](const QVariant &value) {
    if (!self)
      return;
    BrowserSnapshot s = snapshotFrom(value);
    s.location = self->LocationURL();
    done(s);
  });
}

void TWebBrowserK::requestSnapshot(std::function<void(const BrowserSnapshot &)> done)
{
  readSnapshot([this, done = std::move(done)](const BrowserSnapshot &s) {
    snapshot_ = s;
    if (done)
      done(s);
  });
}

void TWebBrowserK::setCheckTimeoutMs(int ms)
{
  checkTimer_->setInterval(ms);
}

int TWebBrowserK::GetIEVersionMajor()
{
  const QString version = QString::fromLatin1(qWebEngineChromiumVersion());
  bool ok = false;
  const int major = version.section(u'.', 0, 0).toInt(&ok);
  return ok ? major : 0;
}

void TWebBrowserK::CheckIfNewHTML()
{
  if (checkRunning_) {
    checkAgain_ = true;
    return;
  }
  checkRunning_ = true;
  const quint64 number = ++checkNumber_;
  const quint64 generation = navigationGeneration_;
  checkTimer_->start();
  readSnapshot([this, number, generation](const BrowserSnapshot &s) {
    // Given up already: a newer check may be running, and this answer is not its.
    if (!checkRunning_ || number != checkNumber_)
      return;
    checkTimer_->stop();
    snapshot_ = s;
    // A main-frame navigation started since the snapshot was asked for (or is still on its way):
    // the snapshot shows the page being left, and pairing it with the new address would read
    // the old page as the new one. The old engine could not see this (its reads were immediate).
    finishCheck(s, generation != navigationGeneration_ || navigationPending_);
  });
}

void TWebBrowserK::checkTimeout()
{
  if (!checkRunning_)
    return;
  // The answer is lost (a renderer that died takes its pending answers with it). Waiting on would
  // turn every later check into a "check again" that never runs.
  checkRunning_ = false;
  emit checkTimedOut();
  emit checkDone(false);
  if (checkAgain_) {
    checkAgain_ = false;
    CheckIfNewHTML();
  }
}

void TWebBrowserK::finishCheck(const BrowserSnapshot &snapshot, bool stale)
{
  bool raised = false;
  const QString h = snapshot.hasRootElement ? snapshot.inner : QString();
  if (!stale && !h.isEmpty()) {
    last_html_check_dt = QDateTime::currentDateTimeUtc();
    if (current_url != last_url) {
      // The previous address goes into current_url, so the next check raises the event once more
      // (the addresses still differ then); the owner filters the repeat.
      current_url = last_url;
      last_url = snapshot.location;
      last_html_ajax = h;
      raised = true;
    } else if (h != last_html_ajax) {
      last_html_ajax = h;
      raised = true;
    }
  }
  checkRunning_ = false;
  if (raised)
    emit NewHTML();
  emit checkDone(raised);
  if (checkAgain_) {
    checkAgain_ = false;
    CheckIfNewHTML();
  }
}

bool TWebBrowserK::WebBrowser_BeforeNavigate2(const QUrl &url, QWebEnginePage::NavigationType type,
                                              bool isMainFrame)
{
  if (isAboutBlank(url))
    return false;
  // A server redirect continues a navigation already let through; it is no new start. A reload
  // is none either: the old engine raised no before-navigate for a refresh, so the panels keep
  // the page's reading, and an unchanged page is not read again.
  if (type == QWebEnginePage::NavigationTypeRedirect || type == QWebEnginePage::NavigationTypeReload)
    return false;
  const QString address = url.toString();
  original_url = address;
  current_url = address;
  timer1->stop();
  last_html_ajax.clear();
  bool cancel = false;
  emit BeforeNavigate2(address, isMainFrame, &cancel);
  if (isMainFrame && !cancel) {
    ++navigationGeneration_;
    navigationPending_ = true;
  }
  return cancel;
}

void TWebBrowserK::WebBrowser_NavigateComplete2(const QUrl &url)
{
  navigationPending_ = false;
  CheckIfNewHTML();
  timer1->start();
  emit NavigateComplete2(url.toString());
}

void TWebBrowserK::WebBrowser_DocumentComplete(bool ok)
{
  navigationPending_ = false;
  timer1->stop();
  CheckIfNewHTML();
  emit DocumentComplete(LocationURL(), ok);
  emit DownloadComplete();
}

void TWebBrowserK::WebBrowser_FrameEvent(bool loaded)
{
  // As the old engine's NavigateComplete2 and DocumentComplete of a frame, for the component only.
  if (loaded) {
    timer1->stop();
    CheckIfNewHTML();
  } else {
    CheckIfNewHTML();
    timer1->start();
  }
}

void TWebBrowserK::TimerChecKHTML()
{
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Absolute difference: a clock set back counts as time passed.
  if (last_html_check_dt.isValid() && std::llabs(last_html_check_dt.msecsTo(now)) < kCheckIntervalMs)
    return;
  timer1->stop();
  CheckIfNewHTML();
  timer1->start();
}

} // namespace pictavo
