// The main browser when pages misbehave: a frame that finishes loading after its page still leads
// to a check (and the page is read again), and a check whose answer never comes is given up after
// its time-out, so the checks after it still run.

#include "browser_fixture.h"
#include "webengine_test_env.h"

#include "demo_catalogue.h"

#include <QVariant>

using namespace pictavo;

namespace {

const DemoPicture &pictureOf(const QString &account, int index)
{
  const DemoCatalogue &c = demoCatalogue();
  return c.pictures[c.account(account)->pictures[index]];
}

// A browser whose next snapshot answers are held back, as if the renderer had died with them.
class HoldingBrowser : public TWebBrowserK {
public:
  using TWebBrowserK::TWebBrowserK;
  int holdNext = 0;
  QList<std::function<void(const QVariant &)>> held;

protected:
  void runSnapshotScript(const std::function<void(const QVariant &)> &answer) override
  {
    if (holdNext > 0) {
      --holdNext;
      held << answer;
      return;
    }
    TWebBrowserK::runSnapshotScript(answer);
  }
};

} // namespace

class TestBrowserRobustness : public QObject {
  Q_OBJECT
  testing::BrowserWindow w;

private slots:
  void initTestCase() { QVERIFY(w.start()); }
  void cleanupTestCase() { w.stop(); }
  void lateFrameStillLeadsToACheck();
  void lostAnswerDoesNotStopLaterChecks();
};

void TestBrowserRobustness::lateFrameStillLeadsToACheck()
{
  const DemoPicture &p = pictureOf(QStringLiteral("harbourlight"), 2);
  QVERIFY(w.open(w.site.picturePageUrl(p)));
  QCOMPARE(w.panels->edImageID->text(), p.id);
  QVERIFY(!w.wb->timer1->isActive());

  // Long after the page, a frame of the site comes, slowly: its start resets the picture panel (a
  // navigation of the site), and only a check after it has loaded reads the page again.
  const DemoPicture &framed = pictureOf(QStringLiteral("mira_k"), 0);
  const QString framePath = QStringLiteral("/photos/%1/%2/").arg(framed.account, framed.id);
  w.site.setFault(framePath, DemoFault::slow(1024, 300));
  QSignalSpy before(w.wb, &TWebBrowserK::BeforeNavigate2);
  QSignalSpy newHtml(w.wb, &TWebBrowserK::NewHTML);
  const int parsed = w.parses;
  QVERIFY(w.run(QStringLiteral("var f = document.createElement('iframe');"
                               "f.onload = function () {"
                               "  var p = document.createElement('p'); p.id = 'late'; p.textContent = 'frame loaded';"
                               "  document.body.appendChild(p); };"
                               "f.src = '%1'; document.body.appendChild(f);")
                    .arg(w.url(framePath))));
  QTRY_VERIFY_WITH_TIMEOUT(!before.isEmpty(), testing::kLoadTimeoutMs);
  QCOMPARE(before.last().at(1).toBool(), false);
  QCOMPARE(w.panels->status(), PageKindPanels::Status::Red);

  // No check is asked for here: the frame's own end must lead to one.
  QTRY_VERIFY_WITH_TIMEOUT(w.wb->GetBrowserHtml_Inner().contains(u"frame loaded"_qs), testing::kLoadTimeoutMs);
  QVERIFY(!newHtml.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(w.panels->status(), PageKindPanels::Status::Blue, testing::kLoadTimeoutMs);
  QVERIFY(w.parses > parsed);
  QCOMPARE(w.panels->edImageID->text(), p.id);
  // Stopped with the frame's end, as after the page's.
  QTRY_VERIFY(!w.wb->timer1->isActive());
  w.site.clearFault(framePath);
}

void TestBrowserRobustness::lostAnswerDoesNotStopLaterChecks()
{
  auto *b = new HoldingBrowser(w.profile);
  b->resize(400, 300);
  b->setCheckTimeoutMs(300);
  b->show();
  QSignalSpy loaded(b, &TWebBrowserK::DocumentComplete);
  b->Navigate(w.url(QStringLiteral("/")));
  QVERIFY(loaded.wait(testing::kLoadTimeoutMs));
  QTRY_VERIFY_WITH_TIMEOUT(!b->checkRunning() && !b->GetBrowserHtml_Inner().isEmpty(), testing::kLoadTimeoutMs);
  b->timer1->stop();

  QSignalSpy timedOut(b, &TWebBrowserK::checkTimedOut);
  QSignalSpy done(b, &TWebBrowserK::checkDone);
  QSignalSpy newHtml(b, &TWebBrowserK::NewHTML);
  b->holdNext = 1;
  b->CheckIfNewHTML();
  QVERIFY(b->checkRunning());
  // The page changes, and the next check is asked for while the first still waits for its answer.
  bool changed = false;
  b->page()->runJavaScript(QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<p>changed</p>');"),
                           [&changed](const QVariant &) { changed = true; });
  QTRY_VERIFY(changed);
  b->CheckIfNewHTML();
  QVERIFY(done.isEmpty());

  // Given up after its time-out; the waiting check runs and sees the change.
  QTRY_COMPARE_WITH_TIMEOUT(timedOut.size(), 1, testing::kLoadTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, testing::kLoadTimeoutMs);
  QCOMPARE(done[0].at(0).toBool(), false);
  QCOMPARE(done[1].at(0).toBool(), true);
  QCOMPARE(newHtml.size(), 1);
  QVERIFY(b->GetBrowserHtml_Inner().contains(u"changed"_qs));
  QVERIFY(!b->checkRunning());

  // The lost answer turning up after all changes nothing.
  QCOMPARE(b->held.size(), 1);
  b->held.takeFirst()(QVariantMap{{QStringLiteral("hasDocument"), true}, {QStringLiteral("hasRoot"), true},
                                  {QStringLiteral("inner"), QStringLiteral("<BODY>stale</BODY>")}});
  QCOMPARE(done.size(), 2);
  QCOMPARE(newHtml.size(), 1);

  // And the checks go on as ever.
  b->CheckIfNewHTML();
  QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, testing::kLoadTimeoutMs);
  QCOMPARE(timedOut.size(), 1);
  delete b;
}

PICTAVO_WEBENGINE_TEST_MAIN(TestBrowserRobustness)
#include "test_browser_robustness.moc"
