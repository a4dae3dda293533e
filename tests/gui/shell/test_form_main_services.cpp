// The Help menu's services on the main window: the silent check a moment after start opens the Live
// Update window for a newer build on the demo site, "Check for Updates...", "Feedback" and "About"
// open their windows, and closing the main window takes the update windows with it.

#include "demo_site.h"
#include "form_test_support.h"
#include "platform/program_folders.h"
#include "services/form_about.h"
#include "services/form_feedback.h"
#include "services/orvane_upgrade.h"
#include "support/file_markers.h"
#include "support/message_boxes.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace pictavo;
using namespace std::chrono_literals;

namespace {

QList<TFormUpgrade *> updateWindows()
{
  QList<TFormUpgrade *> out;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *u = qobject_cast<TFormUpgrade *>(w))
      out << u;
  }
  return out;
}

// Runs check on the next modal window once it is up, then presses Escape on it, as a user would.
template <typename Window> void onModal(std::function<void(Window *)> check, bool *seen)
{
  QTimer::singleShot(0, [check, seen] {
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Window *>(QApplication::activeModalWidget()), 10000);
    auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
    check(w);
    *seen = true;
    QTest::keyClick(w, Qt::Key_Escape);
  });
}

} // namespace

class TestFormMainServices : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void silentCheckShowsTheWindowForANewerBuild();
  void helpMenuOpensTheServicesWindows();

private:
  std::unique_ptr<TFormMain> open(TFormMain::Config config);

  DemoSite site_;
  std::unique_ptr<ShellTestEnv> env_;
};

void TestFormMainServices::initTestCase()
{
  QVERIFY(site_.start());
  InstallMessageBoxes();
}

void TestFormMainServices::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  site_.clearReceived();
}

void TestFormMainServices::cleanup()
{
  env_.reset();
}

std::unique_ptr<TFormMain> TestFormMainServices::open(TFormMain::Config config)
{
  config.options.services = site_.servicesPrefix();
  auto form = std::make_unique<TFormMain>(config);
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get()))
    qWarning("main window not exposed");
  return form;
}

void TestFormMainServices::silentCheckShowsTheWindowForANewerBuild()
{
  TFormMain::Config config = formConfig(*env_);
  config.updateCheckDelay = 0ms;
  auto form = open(config);
  // The demo service names build 57; this program is older.
  QTRY_COMPARE_WITH_TIMEOUT(updateWindows().size(), 1, 30000);
  TFormUpgrade *w = updateWindows().first();
  QTRY_VERIFY(w->isVisible());
  QCOMPARE(w->findChild<QLabel *>(u"labelStatus"_qs)->text(), u"New version available"_qs);
  QCOMPARE(w->findChild<QLabel *>(u"labelYourVersion"_qs)->text(), FileVersionText(ExeFilePath()));
  QCOMPARE(site_.received().size(), 1);
  QCOMPARE(site_.received().first().path, u"/CheckUpdates.aspx"_qs);
  QVERIFY(form->upgrade()->NewVersionFound);

  // The main window goes, and the update window with it.
  form->close();
  QTRY_VERIFY(updateWindows().isEmpty());
}

void TestFormMainServices::helpMenuOpensTheServicesWindows()
{
  auto form = open(formConfig(*env_));
  QMenu *help = nullptr;
  for (QAction *a : form->menuBar()->actions()) {
    if (a->text() == u"&Help"_qs)
      help = a->menu();
  }
  QVERIFY(help);
  QStringList items;
  for (QAction *a : help->actions()) {
    if (!a->isSeparator())
      items << a->text();
  }
  QCOMPARE(items, (QStringList{u"Check for Updates..."_qs, u"Feedback"_qs, u"About"_qs}));

  // No silent check in this window: only the menu asks.
  QTest::qWait(200);
  QVERIFY(site_.received().isEmpty());
  form->miCheckUpdates->trigger();
  QCOMPARE(updateWindows().size(), 1);
  QVERIFY(updateWindows().first()->isVisible());
  QTRY_COMPARE(updateWindows().first()->findChild<QLabel *>(u"labelStatus"_qs)->text(), u"New version available"_qs);
  QTest::mouseClick(updateWindows().first()->findChild<QPushButton *>(u"bClose"_qs), Qt::LeftButton);
  QTRY_VERIFY(updateWindows().isEmpty());

  bool aboutSeen = false;
  onModal<TFormAbout>([](TFormAbout *w) {
    QCOMPARE(w->findChild<QLabel *>(u"labelVersion"_qs)->text(), FileVersionText(ExeFilePath()));
  }, &aboutSeen);
  form->miAbout->trigger();
  QVERIFY(aboutSeen);

  bool feedbackSeen = false;
  onModal<TFormFeedback>([](TFormFeedback *w) {
    QCOMPARE(w->windowTitle(), u"Orvane Software Feedback"_qs);
    QCOMPARE(w->currentPageName(), u"form"_qs);
  }, &feedbackSeen);
  form->miFeedback->trigger();
  QVERIFY(feedbackSeen);
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestFormMainServices>(argc, argv);
}

#include "test_form_main_services.moc"
