// pictavo: the window program. Start-up order: the switches, the data folder as the current
// directory (moving data files out of /opt once), the crash reporter, the install decision (the
// installation wizard instead of the main window), the single-instance hand-over, then the main
// window and its event loop.

#include "demo_addresses.h"
#include "demo_catalogue.h"
#include "demo_site.h"
#include "install/form_install.h"
#include "install/install_decision.h"
#include "install/installer_parameters.h"
#include "pipeline/download_session.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "platform/special_folders.h"
#include "shell/crash_reporter.h"
#include "shell/form_main.h"
#include "shell/pictavo_application.h"
#include "shell/settings_transfer.h"
#include "shell/single_instance.h"
#include "recognition/webengine_environment.h"
#include "services/form_upgrade.h"
#include "services/orvane_upgrade.h"
#include "services/update_marker.h"
#include "services/update_package.h"
#include "support/message_boxes.h"
#include "shell/startup_options.h"
#include "support/command_line.h"
#include "support/file_paths.h"
#include "support/user_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>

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
  return MessageBoxText(nullptr, text, QStringLiteral("Pictavo"), QMessageBox::Ok | QMessageBox::Cancel,
                        DialogKind::Confirmation) == QMessageBox::Ok;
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

// The Live Update window as the menu's check shows it, as a PNG; then the program closes.
void ArmUpdateScreenshot(TFormMain &form, const QString &file)
{
  auto take = [&form, file](QWidget *window) {
    static bool taken = false;
    if (taken)
      return;
    taken = true;
    const QString target = QFileInfo(file).absoluteFilePath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    const bool saved = window->grab().save(target, "PNG");
    QTextStream(saved ? stdout : stderr) << (saved ? "screenshot saved: " : "screenshot failed: ") << target << '\n';
    form.close();
  };
  QObject::connect(form.upgrade(), &TOrvaneUpgrade::windowShown, &form, [take](TFormUpgrade *w) {
    // Painted once more at its final size before the shot.
    QTimer::singleShot(500, w, [take, w] { take(w); });
  });
  QObject::connect(&form, &TFormMain::shown, &form, [&form, take] {
    form.miCheckUpdates->trigger();
    QTimer::singleShot(30000, &form, [&form, take] { take(&form); });
  });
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

// The install decision: the wizard instead of the main window for a fresh download or "forceinstall",
// its removal page for "uninstall". Without the right to write where the files go, the program is
// started again through pkexec and this copy ends. A value: the program ends with it.
std::optional<int> RunInstallerIfAsked(const StartupOptions &options)
{
  InstallerParameters params = CurrentInstallerParameters();
  TFormInstall::Mode mode = TFormInstall::Mode::Install;
  if (options.uninstall) {
    mode = TFormInstall::Mode::Uninstall;
    params.installFolder = ExeFolder();
  } else {
    InstallDecisionInput in;
    in.programFolder = ExeFolder();
    in.exeFilePath = ExeFilePath();
    in.desktopFolder = params.user.desktopFolder;
    in.downloadFolder = DownloadFolder();
    in.buildFolder = QStringLiteral(PICTAVO_BUILD_FOLDER);
    in.noInstall = options.noInstall;
    in.forceInstall = options.forceInstall;
    const InstallDecision decision = DecideInstallation(in);
    if (!decision.install)
      return std::nullopt;
    if (decision.warnDesktop)
      ShowInfo(QStringLiteral("You cannot run this program from your desktop"));
  }
  const QString writeTarget = options.uninstall ? ExeFolder() : params.programFilesFolder;
  if (!options.isAdmin && !CanWriteFolder(writeTarget)) {
    // Without pkexec (or when it cannot start) the wizard opens all the same: the user may still
    // choose a folder of their own.
    const QStringList command = ElevatedWizardCommand(ExeFilePath(), options.uninstall);
    if (RunElevated(QStringLiteral("env"), JoinCommandLine(command)) > 0)
      return 0;
  }
  TFormInstall wizard(params, mode);
  if (!options.screenshot.isEmpty()) {
    QTimer::singleShot(1000, &wizard, [&wizard, file = options.screenshot] {
      QDir().mkpath(QFileInfo(file).absolutePath());
      const bool saved = wizard.grab().save(file, "PNG");
      QTextStream(saved ? stdout : stderr) << (saved ? "screenshot saved: " : "screenshot failed: ") << file << '\n';
      QTextStream(stdout) << "installation wizard page: " << wizard.currentPageName() << '\n';
      wizard.reject();
    });
  }
  wizard.exec();
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  QStringList raw;
  for (int i = 1; i < argc; ++i)
    raw << QString::fromLocal8Bit(argv[i]);
  SetProgramArguments(NormaliseSwitches(raw));
  // The update step the Live Update window runs through pkexec when the program's folder needs it:
  // no window, no data folder, just the package put in place.
  if (const std::optional<UpdateInstallRequest> update = ApplyUpdateRequestFromArguments()) {
    const QString failed = InstallUpdatePackage(*update);
    if (!failed.isEmpty()) {
      QTextStream(stderr) << "pictavo: " << failed << Qt::endl;
      return 1;
    }
    QTextStream(stdout) << "update installed in " << update->targetFolder << Qt::endl;
    return 0;
  }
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

  app.setWindowIcon(QIcon(QStringLiteral(":/icons/pictavo-256.png")));
  // A copy started by "Restart" lets the dying copy go first: its socket and instance mutex would
  // otherwise make this copy end silently.
  if (options.restartOf > 0) {
    QTextStream(stdout) << "waiting for the previous copy (" << options.restartOf << ") to end" << Qt::endl;
    if (!WaitForDyingCopy(options.restartOf, 10000))
      QTextStream(stdout) << "the previous copy did not let go within 10 s" << Qt::endl;
  }

  SettingsTransferUi ui;
  ui.info = [](const QString &t) { ShowInfo(t); };
  ui.askOkCancel = AskOkCancel;
  ui.restartElevated = [] { RunElevated(ExeFilePath()); };
  if (TransferSettingsFromProgramFilesToLocalSettings(ui, options.isAdmin) == SettingsTransferOutcome::EndProcess)
    return 0;

  InstallCrashReporter(DataFolder());
  // The update package a Live Update downloaded last time.
  CleanUpAfterUpdate(DataFolder());

  if (const std::optional<int> status = RunInstallerIfAsked(options))
    return *status;

  MutexHandle instanceMutex;
  if (!options.noMutex) {
    if (HandOverToRunningInstance()) {
      if (options.restartOf > 0)
        QTextStream(stdout) << "handed over to a running copy" << Qt::endl;
      return 0;
    }
    instanceMutex = TakeInstanceMutex();
    if (!instanceMutex) {
      if (options.restartOf > 0)
        QTextStream(stdout) << "another copy holds the instance mutex" << Qt::endl;
      return 0;
    }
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
    // The demo site's update is a small script: it goes beside the data, never over the program.
    config.updateInstallFolder = DataFolder() + QStringLiteral("demo-update/");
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
  if (options.favorites) {
    QObject::connect(form.get(), &TFormMain::firstPageParsed, form->bFavorites, &QToolButton::click,
                     Qt::SingleShotConnection);
  }
  if (!options.screenshot.isEmpty() && options.screenshotWindow == u"update")
    ArmUpdateScreenshot(*form, options.screenshot);
  else if (!options.screenshot.isEmpty())
    ArmScreenshot(*form, options.screenshot);
  QObject::connect(form.get(), &TFormMain::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  form->show();
  const int status = app.exec();
  form.reset(); // FormDestroy: the workers end before anything they use goes
  return status;
}
