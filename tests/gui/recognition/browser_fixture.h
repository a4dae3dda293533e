#pragma once
// One window for the browser tests: the address box, back and forward buttons, the page-kind
// panels and the main browser over a profile in a temporary data folder, wired to
// MainBrowserHandlers as the main window wires them, against the demo site on an ephemeral port.

#include "demo_site.h"
#include "net/cookie_jar.h"
#include "recognition/browser_cookie_bridge.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

namespace pictavo::testing {

constexpr int kLoadTimeoutMs = 30000;

struct BrowserWindow {
  QTemporaryDir dataFolder;
  DemoSite site;
  CookieJarPtr jar = std::make_shared<CookieJar>();
  QWebEngineProfile *profile = nullptr;
  BrowserCookieBridge *bridge = nullptr;
  QWidget *window = nullptr;
  QLineEdit *edURL = nullptr;
  QPushButton *bGoBack = nullptr;
  QPushButton *bGoForward = nullptr;
  PageKindPanels *panels = nullptr;
  TWebBrowserK *wb = nullptr;
  MainBrowserHandlers *handlers = nullptr;
  int parses = 0;
  QList<ListingRecognition> listings;
  QList<PaginatorResult> paginators;

  bool start()
  {
    if (!dataFolder.isValid() || !site.start())
      return false;
    profile = CreateBrowserProfile(dataFolder.path());
    bridge = new BrowserCookieBridge(profile, jar, profile);
    window = new QWidget;
    window->resize(1000, 700);
    edURL = new QLineEdit;
    edURL->setObjectName(QStringLiteral("edURL"));
    bGoBack = new QPushButton(QStringLiteral("Go back"));
    bGoForward = new QPushButton(QStringLiteral("Go forward"));
    panels = new PageKindPanels;
    wb = new TWebBrowserK(profile);
    wb->setObjectName(QStringLiteral("wbMainBrowser"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(edURL);
    layout->addWidget(bGoBack);
    layout->addWidget(bGoForward);
    layout->addWidget(panels);
    layout->addWidget(wb, 1);
    handlers = new MainBrowserHandlers(wb, panels, edURL, bGoBack, bGoForward, window);
    handlers->setSitePrefix(site.sitePrefix());
    QObject::connect(handlers, &MainBrowserHandlers::pageParsed, [this] { ++parses; });
    QObject::connect(handlers, &MainBrowserHandlers::listingRecognised,
                     [this](const ListingRecognition &l) { listings << l; });
    QObject::connect(handlers, &MainBrowserHandlers::paginatorRead,
                     [this](const PaginatorResult &p) { paginators << p; });
    window->show();
    return true;
  }

  void stop()
  {
    // Pages go before their profile.
    delete window;
    window = nullptr;
    site.stop();
    delete profile;
    profile = nullptr;
  }

  QString url(const QString &path) const { return site.sitePrefix() + path; }

  // Runs checks until one finds nothing new: every event the last change raised has been handled.
  bool settle()
  {
    for (int i = 0; i < 8; ++i) {
      QSignalSpy done(wb, &TWebBrowserK::checkDone);
      wb->CheckIfNewHTML();
      if (!done.wait(kLoadTimeoutMs))
        return false;
      if (!done.last().at(0).toBool())
        return true;
    }
    return false;
  }

  // Opens the address ("Go" when go is true, else a plain navigation) and waits until the page
  // finished loading and settled.
  bool open(const QString &address, bool go = true)
  {
    QSignalSpy loaded(wb, &TWebBrowserK::DocumentComplete);
    if (go)
      handlers->Go(address);
    else
      wb->Navigate(address);
    if (!loaded.wait(kLoadTimeoutMs))
      return false;
    return settle();
  }

  // Runs a script in the page and waits for it.
  bool run(const QString &script)
  {
    bool done = false;
    wb->page()->runJavaScript(script, [&done](const QVariant &) { done = true; });
    return QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs);
  }
};

} // namespace pictavo::testing
