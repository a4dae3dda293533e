// pictavo: the window program. Start-up order: the switches, the data folder as the current
// directory (moving data files out of /opt once), the crash reporter, the installer switches, the
// single-instance hand-over, then the main window and its event loop.

#include "demo_addresses.h"
#include "demo_catalogue.h"
#include "demo_site.h"
#include "pipeline/download_session.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "shell/crash_reporter.h"
#include "shell/form_main.h"
#include "shell/pictavo_application.h"
#include "shell/settings_transfer.h"
#include "shell/single_instance.h"
#include "recognition/webengine_environment.h"
#include "support/message_boxes.h"
#include "shell/startup_options.h"
#include "support/command_line.h"
#include "support/file_paths.h"
#include "support/user_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>

#include <memory>

using namespace pictavo;

namespace {

// "data=FOLDER" keeps everything in that folder, as if the program lay there.
void UseDataFolder(const QString &folder)
{
  FolderEnvironment env = CurrentFolderEnvironment();
  env.programFolder = WithSlash(QFileInfo(folder).absoluteFilePath());
  env.noInstall = true;
  QDir().mkpath(env.programFolder);
  SetFolderEnvironmentOverride(env);
}

bool AskOkCancel(const QString &text)
{
  return QMessageBox::question(nullptr, QStringLiteral("Pictavo"), text, QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Ok;
}

// After the first page, the window as a PNG; then the program closes. A page that never comes (no
// site answers) does not keep the program open: after 30 s the window is taken as it is.
void ArmScreenshot(TFormMain &form, const QString &file)
{
  auto take = [&form, file] {
    static bool taken = false;
    if (taken)
      return;
    taken = true;
    // A few rounds of painting, so what was just laid out is on the picture, and a listing's
    // thumbnails (fetched in the background) have arrived.
    QTimer::singleShot(3000, &form, [&form, file] {
      const QString target = QFileInfo(file).absoluteFilePath();
      QDir().mkpath(QFileInfo(target).absolutePath());
      const bool saved = form.grab().save(target, "PNG");
      QTextStream(saved ? stdout : stderr) << (saved ? "screenshot saved: " : "screenshot failed: ") << target << '\n';
      form.close();
    });
  };
  QObject::connect(&form, &TFormMain::firstPageParsed, &form, take);
  QObject::connect(&form, &TFormMain::shown, &form, [&form, take] { QTimer::singleShot(30000, &form, take); });
}

// The demo site's address stays in sight in the status bar, for a browser outside the program too.
void ShowDemoAddress(TFormMain &form, const QString &sitePrefix)
{
  auto *label = new QLabel(QStringLiteral("demo site: ") + sitePrefix, &form);
  label->setObjectName(QStringLiteral("statusDemoSite"));
  label->setAccessibleName(QStringLiteral("Demo site address"));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form.statusBar()->addPermanentWidget(label);
}

} // namespace

int main(int argc, char **argv)
{
  QStringList raw;
  for (int i = 1; i < argc; ++i)
    raw << QString::fromLocal8Bit(argv[i]);
  SetProgramArguments(NormaliseSwitches(raw));
  StartupOptions options = StartupOptions::FromArguments();
  // Paths typed by the user are taken from the start-up directory: the data folder becomes the
  // current directory soon.
  if (!options.screenshot.isEmpty())
    options.screenshot = QFileInfo(options.screenshot).absoluteFilePath();
  if (!options.dataFolder.isEmpty())
    UseDataFolder(options.dataFolder);

  // Chromium (the embedded browser) takes its flags and shared OpenGL contexts before the
  // application exists; without a screen (offscreen) it renders in software.
  WebEngineEnvironmentOptions web;
  web.noGpu = qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen";
  PrepareWebEngineEnvironment(web);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  PictavoApplication app(argc, argv);
  app.setApplicationVersion(QStringLiteral(PICTAVO_VERSION));
  InstallMessageBoxes();

  const FolderEnvironment folders = CurrentFolderEnvironment();
  if (options.noInstall && RunningFromProgramFiles(folders.programFolder, folders.programFilesFolder))
    ShowInfo(QStringLiteral("You have specified \"noinstall\" while in \"%1\".\rSome settings will be created in %1")
                 .arg(folders.programFilesFolder));

  SettingsTransferUi ui;
  ui.info = [](const QString &t) { ShowInfo(t); };
  ui.askOkCancel = AskOkCancel;
  ui.restartElevated = [] { RunElevated(ExeFilePath()); };
  if (TransferSettingsFromProgramFilesToLocalSettings(ui, options.isAdmin) == SettingsTransferOutcome::EndProcess)
    return 0;

  InstallCrashReporter(DataFolder());

  if (options.uninstall || (options.forceInstall && !options.noInstall)) {
    QTextStream(stdout) << "The installer is not part of this build.\n";
    return 0;
  }

  MutexHandle instanceMutex;
  if (!options.noMutex) {
    if (HandOverToRunningInstance(1000))
      return 0;
    instanceMutex = TakeInstanceMutex();
    if (!instanceMutex)
      return 0;
  }

  std::unique_ptr<DemoSite> demo;
  TFormMain::Config config;
  if (options.demo) {
    demo = std::make_unique<DemoSite>();
    const quint16 port = StartDemoSite(*demo, options.demoPort ? options.demoPort : kDemoDefaultPort);
    if (port == 0) {
      ShowError(QStringLiteral("The demo site could not be started."));
      return 1;
    }
    // The last page, favorites and queued lines of earlier demo runs follow the site to its port.
    MoveDemoAddressesInDataFolder(DataFolder(), port);
    // For this run only: the settings file keeps the user's own site.
    config.runSitePrefix = demo->sitePrefix();
    config.runServicesPrefix = demo->servicesPrefix();
    // The demo site runs on this machine: no pace to keep for it.
    config.timing.pageFetchInterval = std::chrono::milliseconds(0);
    const DemoPicture &sample = demoCatalogue().pictures.first();
    config.samplePagePath = QStringLiteral("/photos/%1/%2/in/photostream").arg(sample.account, sample.id);
    QTextStream(stdout) << "demo site: " << demo->sitePrefix() << Qt::endl;
  }
  config.options = options;
  config.holdsInstanceMutex = instanceMutex.isValid();

  auto form = std::make_unique<TFormMain>(config);
  if (!form->initialized()) {
    ShowInfo(kCouldNotInitializeSession);
    return 1;
  }
  if (demo)
    ShowDemoAddress(*form, demo->sitePrefix());
  if (!options.search.isEmpty()) {
    // As the user would: "my library" chosen, the text in the search box, the search run.
    QObject::connect(form.get(), &TFormMain::firstPageParsed, form.get(),
                     [f = form.get(), text = options.search] { f->SearchLibraryFor(text); },
                     Qt::SingleShotConnection);
  }
  if (!options.screenshot.isEmpty())
    ArmScreenshot(*form, options.screenshot);
  QObject::connect(form.get(), &TFormMain::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  form->show();
  const int status = app.exec();
  form.reset(); // FormDestroy: the workers end before anything they use goes
  return status;
}
