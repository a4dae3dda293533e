/*
 * Loads a demo-site photostream page in a bare web view, with none of the recognition code, checks
 * that the serialised HTML carries the listing's thumbnail class, and reports the HTML size and
 * the engine's Chromium version.
 */
#include "demo_site.h"
#include "webengine_test_env.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace pictavo;

class TestProbe : public QObject {
  Q_OBJECT
private slots:
  void loads()
  {
    DemoSite site;
    QVERIFY(site.start());
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy spy(&view, &QWebEngineView::loadFinished);
    view.load(QUrl(site.sitePrefix() + QStringLiteral("/photos/harbourlight/")));
    QVERIFY(spy.wait(30000));
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QString html;
    // toHtml answers asynchronously, so html stays empty until the callback runs; the QTRY below
    // keeps the event loop turning until it does.
    view.page()->toHtml([&](const QString &h) { html = h; });
    QTRY_VERIFY_WITH_TIMEOUT(!html.isEmpty(), 10000);
    QVERIFY(html.contains(QStringLiteral("photo_container pc_m")));
    qInfo() << html.size() << qWebEngineChromiumVersion();
  }
};

PICTAVO_WEBENGINE_TEST_MAIN(TestProbe)
#include "test_webengine_probe.moc"
