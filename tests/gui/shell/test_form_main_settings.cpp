// What the window keeps between starts and how it answers when the desktop cannot help: the
// photo site's address given as a switch survives a restart while a demo run's does not; a demo
// run on another port takes the last page and the queued lines with it; the folder commands say
// so when no program can open a folder.

#include "demo_addresses.h"
#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "library/pictures_db.h"
#include "pipeline/pipeline.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_lines.h"
#include "platform/shell_commands.h"
#include "recognition/page_kind_panels.h"
#include "settings/settings_panel.h"
#include "support/messages_panel.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace pictavo;

class TestFormMainSettings : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void siteSwitchSurvivesARestartAndDemoRunsLeaveIt();
  void demoOnAnotherPortReopensTheLastPageAndFinishesQueuedLines();
  void folderCommandsSayWhenNothingOpensAFolder_data();
  void folderCommandsSayWhenNothingOpensAFolder();

private:
  std::unique_ptr<TFormMain> start(TFormMain::Config config);

  std::unique_ptr<ShellTestEnv> env_;
  QStringList messages_;
};

void TestFormMainSettings::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  messages_.clear();
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
}

void TestFormMainSettings::cleanup()
{
  SetMessageHandler({});
  env_.reset();
}

std::unique_ptr<TFormMain> TestFormMainSettings::start(TFormMain::Config config)
{
  auto form = std::make_unique<TFormMain>(std::move(config));
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get()) ||
      !QTest::qWaitFor([&] { return form->programInitialized(); }, 10000))
    return nullptr;
  return form;
}

void TestFormMainSettings::siteSwitchSurvivesARestartAndDemoRunsLeaveIt()
{
  const QString site = u"http://127.0.0.1:1"_qs;
  const QString services = u"http://127.0.0.1:2"_qs;
  {
    TFormMain::Config config = formConfig(*env_, site);
    config.options.services = services;
    auto form = start(config);
    QVERIFY(form);
    QCOMPARE(form->sitePrefix(), site);
    form->close();
  }
  // No switch now: the saved site and services hold.
  {
    auto form = start(formConfig(*env_, QString()));
    QVERIFY(form);
    QCOMPARE(form->sitePrefix(), site);
    QCOMPARE(form->servicesPrefix(), services);
    form->close();
  }
  // A demo run points at the demo site for the run only.
  {
    TFormMain::Config config = formConfig(*env_, QString());
    config.runSitePrefix = u"http://www.photos.localhost:9"_qs;
    config.runServicesPrefix = u"http://services.photos.localhost:9"_qs;
    auto form = start(config);
    QVERIFY(form);
    QCOMPARE(form->sitePrefix(), config.runSitePrefix);
    form->close();
  }
  QVERIFY(!filesUnder(env_->dataFolder()).isEmpty());
  auto form = start(formConfig(*env_, QString()));
  QVERIFY(form);
  QCOMPARE(form->sitePrefix(), site);
  QCOMPARE(form->servicesPrefix(), services);
}

void TestFormMainSettings::demoOnAnotherPortReopensTheLastPageAndFinishesQueuedLines()
{
  const QList<DemoPicture> &all = demoCatalogue().pictures;
  const DemoPicture &shown = all.at(0);
  const DemoPicture &queued = all.at(1);
  const QString pictures = env_->path(u"pictures"_qs);
  quint16 firstPort = 0;
  {
    // The first demo run: a picture page shown, a picture queued that cannot come (paused), closed.
    DemoSite site;
    firstPort = StartDemoSite(site, 0);
    QVERIFY(firstPort);
    TFormMain::Config config = formConfig(*env_, QString());
    config.runSitePrefix = site.sitePrefix();
    config.samplePagePath = QUrl(site.picturePageUrl(shown)).path();
    auto form = std::make_unique<TFormMain>(config);
    QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(parsed.count() > 0, 30000);
    QTest::mouseClick(form->panelSettings->captionButton(), Qt::LeftButton);
    QTest::mouseClick(form->bPauseQueue, Qt::LeftButton);
    Pipeline &pipeline = *form->pipeline();
    const PictureLine line{site.pictureUrl(queued, u"o"_qs), queued.id + u'_' + queued.secret + u" queued"_qs,
                           u"O"_qs, site.picturePageUrl(queued), pictures};
    QVERIFY(EnqueueLine(pipeline.queues(), &pipeline.session(), QueueId::Q1, SessionFileKind::SavedPicture,
                        FormatPictureLine(line)));
    form->close();
  }
  // The next run finds the first port taken and serves elsewhere.
  QTcpServer squatter;
  QVERIFY(squatter.listen(QHostAddress::LocalHost, firstPort));
  DemoSite site;
  const quint16 port = StartDemoSite(site, firstPort);
  QVERIFY(port && port != firstPort);
  QVERIFY(MoveDemoAddressesInDataFolder(env_->dataFolder(), port) >= 2);

  TFormMain::Config config = formConfig(*env_, QString());
  config.runSitePrefix = site.sitePrefix();
  auto form = std::make_unique<TFormMain>(config);
  QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
  form->show();
  // The last page opens again, on the new port, and is read.
  QTRY_VERIFY_WITH_TIMEOUT(parsed.count() > 0, 30000);
  QCOMPARE(form->edURL->text(), site.picturePageUrl(shown));
  QTRY_COMPARE(form->pageKindPanels->edImageID->text(), shown.id);
  // The queued line is offered; the user resumes it and it finishes.
  QTRY_VERIFY_WITH_TIMEOUT(form->panelQueueMessage2->isVisible(), 10000);
  const QString offered =
      form->panelQueueMessage2->findChild<QListWidget *>(u"lbResumeSession"_qs)->item(0)->text();
  QVERIFY2(offered.contains(site.sitePrefix()), qPrintable(offered));
  QTest::mouseClick(form->panelQueueMessage2->findChild<QPushButton *>(u"bSessionResume"_qs), Qt::LeftButton);
  const auto rows = [&] {
    QStringList out;
    for (const QueueRow &row : form->queueList().rows())
      out << row.caption + u" ["_qs + row.status + u"] "_qs + row.details;
    return (out + messages_ + form->panelMessages->Lines()).join(u'\n');
  };
  QTRY_VERIFY2_WITH_TIMEOUT(picturesUnder(pictures).size() == 1 && form->pipeline()->Idle(), qPrintable(rows()),
                            60000);
  QVERIFY(QFileInfo(picturesUnder(pictures).constFirst()).fileName().startsWith(queued.id));
  // The worker drops the line's session file after the window has taken the saved picture (and its
  // preview), a moment after the queue itself is empty.
  QTRY_VERIFY(filesUnder(env_->sessionFolder() + u"q1"_qs).isEmpty());
}

void TestFormMainSettings::folderCommandsSayWhenNothingOpensAFolder_data()
{
  QTest::addColumn<QString>("command");
  QTest::newRow("Ctrl+Shift+F12: the data folder") << u"data folder"_qs;
  QTest::newRow("settings: Open") << u"pictures folder"_qs;
  QTest::newRow("subfolder ...") << u"subfolder"_qs;
}

void TestFormMainSettings::folderCommandsSayWhenNothingOpensAFolder()
{
  QFETCH(QString, command);
  // No xdg-open anywhere on the path (nor any other program).
  const QByteArray path = qgetenv("PATH");
  const QString emptyBin = env_->path(u"empty-bin"_qs);
  QDir().mkpath(emptyBin);
  qputenv("PATH", emptyBin.toLocal8Bit());
  const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

  auto form = start(formConfig(*env_));
  QVERIFY(form);
  QVERIFY(form->panelSettings->isVisible()); // the first start opens it
  const QString pictures = form->panelSettings->edOutputPath->text();
  QString folder;
  if (command == u"data folder") {
    folder = env_->dataFolder();
    QTest::keyClick(form->edURL, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
  } else if (command == u"pictures folder") {
    folder = pictures;
    QTest::mouseClick(form->panelSettings->bOpenOutputFolder, Qt::LeftButton);
  } else {
    QTest::mouseClick(form->panelSettings->captionButton(), Qt::LeftButton);
    QTest::keyClicks(form->findChild<QLineEdit *>(u"edOutputPathInner"_qs), u"trip"_qs);
    folder = QDir(pictures).filePath(u"trip"_qs);
    QTest::mouseClick(form->findChild<QToolButton *>(u"btnOpenSubfolder"_qs), Qt::LeftButton);
    QVERIFY(QFileInfo(folder).isDir()); // made, as the command does, before it is shown
  }
  QTRY_COMPARE(messages_.size(), 1);
  QVERIFY2(messages_.constFirst().contains(QDir::cleanPath(folder)) ||
               messages_.constFirst().contains(folder),
           qPrintable(messages_.constFirst()));
  QCOMPARE(messages_.constFirst(), FolderNotOpenedMessage(messages_.constFirst().section(u'"', 1, 1)));
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestFormMainSettings>(argc, argv);
}
#include "test_form_main_settings.moc"
