// Crash reports from end to end: a child process dies through the real crash handler; its report has
// the sections and nothing of the user's; the window's next start sends it to the services once (and
// nothing without a services address); a caught exception's report goes out at once.

#include "demo_site.h"
#include "form_test_support.h"
#include "net/cookie_jar.h"
#include "net/crash_report_upload.h"
#include "shell/crash_reporter.h"
#include "support/user_messages.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace pictavo;

namespace {

const QByteArray kSecretSetting = "settings-value-4d1f";
const QByteArray kSecretCookie = "cookie-value-93ab";
const QByteArray kSecretHeader = "header-value-7c2e";
const QByteArray kSecretEnvironment = "environment-value-51d0";
const QByteArray kSecretArgument = "command-line-value-e8f3";

QByteArray readAll(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name this process (and a child forked from it) goes by in the process list.
QByteArray ownProcessName() { return readAll(u"/proc/self/comm"_qs).trimmed(); }

} // namespace

class TestCrashReports : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void reportHoldsTheSectionsAndNothingOfTheUsers();
  void nextStartSendsTheReportOnce_data();
  void nextStartSendsTheReportOnce();
  void exceptionReportGoesOutAtOnce();

private:
  // A child that dies of SIGSEGV through the crash handler, holding a cookie, a request header and an
  // environment value of the user's. True when it died so.
  bool crashChild();
  QString reportPath() const { return env_->dataFolder() + kCrashReportFile; }
  QList<DemoReceivedRequest> reportsReceived() const;
  std::unique_ptr<TFormMain> startWindow(bool withServices);

  DemoSite site_;
  std::unique_ptr<ShellTestEnv> env_;
};

void TestCrashReports::initTestCase()
{
  QVERIFY(site_.start());
}

void TestCrashReports::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  site_.clearReceived();
  SetMessageHandler([](MessageKind, const QString &) {});
}

void TestCrashReports::cleanup()
{
  SetCrashReportUploads(false);
  SetMessageHandler({});
  env_.reset();
}

bool TestCrashReports::crashChild()
{
  // The user's session in memory when the program dies.
  CookieJar jar;
  JarCookie cookie;
  cookie.domain = u"photos.localhost"_qs;
  cookie.name = u"session"_qs;
  cookie.value = QString::fromLatin1(kSecretCookie);
  jar.setCookie(cookie);
  const QByteArray header = "Authorization: Bearer " + kSecretHeader;
  const QString folder = env_->dataFolder();
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    ::setenv("PICTAVO_TEST_TOKEN", kSecretEnvironment.constData(), 1);
    InstallCrashReporter(folder);
    ::raise(SIGSEGV);
    _exit(header.size()); // not reached
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

QList<DemoReceivedRequest> TestCrashReports::reportsReceived() const
{
  QList<DemoReceivedRequest> out;
  for (const DemoReceivedRequest &r : site_.received()) {
    if (r.path == kCrashReportServicePath)
      out << r;
  }
  return out;
}

std::unique_ptr<TFormMain> TestCrashReports::startWindow(bool withServices)
{
  TFormMain::Config config = formConfig(*env_);
  if (withServices)
    config.runServicesPrefix = site_.servicesPrefix();
  return std::make_unique<TFormMain>(config);
}

void TestCrashReports::reportHoldsTheSectionsAndNothingOfTheUsers()
{
  // A settings file with a value of the user's, and a process whose command line holds one.
  QFile settings(env_->dataFolder() + u"pictavo.ini"_qs);
  QVERIFY(settings.open(QIODevice::WriteOnly));
  settings.write("[pictavo]\r\nedOutputPath.Text=/home/" + kSecretSetting + "\r\n");
  settings.close();
  QProcess other;
  other.start(u"sh"_qs, {u"-c"_qs, u"sleep 60"_qs, QString::fromLatin1(kSecretArgument)});
  QVERIFY(other.waitForStarted());

  QVERIFY(crashChild());
  other.kill();
  other.waitForFinished();
  const QByteArray text = readAll(reportPath());
  const QList<SavedCrashReport> reports = ParseCrashReports(text);
  QCOMPARE(reports.size(), 1);
  QVERIFY(!reports[0].sent);
  const QByteArray &r = reports[0].text;
  for (const char *part : {"what: SIGSEGV", "version: ", "stack:\r\n", "instructions around 0x", "modules:\r\n",
                           "processes:\r\n", "hardware:\r\n  system: "})
    QVERIFY2(r.contains(part), part);
  QVERIFY(r.contains("libc"));
  // Process names, one a line.
  const QByteArray processes = r.mid(r.indexOf("processes:\r\n"), r.indexOf("hardware:") - r.indexOf("processes:"));
  QVERIFY2(processes.contains("\r\n  " + ownProcessName() + "\r\n"), processes.constData());
  for (const QByteArray &secret : {kSecretSetting, kSecretCookie, kSecretHeader, kSecretEnvironment, kSecretArgument})
    QVERIFY2(!text.contains(secret), secret.constData());
}

void TestCrashReports::nextStartSendsTheReportOnce_data()
{
  QTest::addColumn<bool>("withServices");
  QTest::newRow("services address") << true;
  QTest::newRow("no services address") << false;
}

void TestCrashReports::nextStartSendsTheReportOnce()
{
  QFETCH(bool, withServices);
  QVERIFY(crashChild());
  const QByteArray saved = ParseCrashReports(readAll(reportPath())).value(0).text;
  QVERIFY(saved.contains("what: SIGSEGV"));
  {
    auto form = startWindow(withServices);
    QVERIFY(form->initialized());
    QCOMPARE(CrashReportUploads(), withServices);
    QVERIFY(WaitForCrashReportUploads(30000));
    form.reset();
  }
  const QList<DemoReceivedRequest> got = reportsReceived();
  QCOMPARE(got.size(), withServices ? 1 : 0);
  QCOMPARE(site_.received().size(), got.size()); // and nothing else went anywhere
  const SavedCrashReport after = ParseCrashReports(readAll(reportPath())).value(0);
  QCOMPARE(after.sent, withServices);
  if (withServices) {
    QCOMPARE(got[0].field(u"report"_qs).toUtf8(), saved);
    QCOMPARE(got[0].fieldNames(), (QStringList{u"app_version"_qs, u"report"_qs}));
  }

  // The start after that sends nothing more.
  auto form = startWindow(withServices);
  QVERIFY(WaitForCrashReportUploads(30000));
  form.reset();
  QCOMPARE(reportsReceived().size(), got.size());
}

void TestCrashReports::exceptionReportGoesOutAtOnce()
{
  // This process's own reporter writes into the test's data folder.
  InstallCrashReporter(env_->dataFolder());
  auto form = startWindow(true);
  QVERIFY(WaitForCrashReportUploads(30000));
  QCOMPARE(reportsReceived().size(), 0);
  QCOMPARE(WriteExceptionReport(u"boom in a handler"_qs), reportPath());
  QVERIFY(site_.waitForReceived(1, 30000));
  QVERIFY(WaitForCrashReportUploads(30000));
  QCOMPARE(reportsReceived().size(), 1);
  QVERIFY(reportsReceived()[0].field(u"report"_qs).contains(u"what: exception: boom in a handler"_qs));
  QVERIFY(ParseCrashReports(readAll(reportPath())).value(0).sent);
  form.reset();
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestCrashReports>(argc, argv);
}

#include "test_crash_reports.moc"
