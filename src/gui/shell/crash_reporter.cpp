#include "shell/crash_reporter.h"

#include "support/stamps_numbers.h"

#include <QDateTime>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace pictavo {

namespace {

constexpr int kPathMax = 4096;
constexpr int kMaxFrames = 64;
char reportPath[kPathMax] = {0};
void *frames[kMaxFrames];
std::atomic<bool> uploads{true};
std::atomic<bool> reporting{false};
QString reportPathText;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void writeText(int fd, const char *text)
{
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0)
      return;
    text += n;
    left -= size_t(n);
  }
}

// Decimal digits without printf, which is not async-signal-safe.
void writeNumber(int fd, long long value)
{
  char buffer[24];
  int i = sizeof buffer;
  buffer[--i] = 0;
  const bool negative = value < 0;
  unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  do {
    buffer[--i] = char('0' + v % 10);
    v /= 10;
  } while (v && i > 1);
  if (negative && i > 0)
    buffer[--i] = '-';
  writeText(fd, buffer + i);
}

const char *signalName(int sig)
{
  switch (sig) {
  case SIGSEGV: return "SIGSEGV (invalid memory access)";
  case SIGBUS: return "SIGBUS (bus error)";
  case SIGILL: return "SIGILL (illegal instruction)";
  case SIGFPE: return "SIGFPE (arithmetic fault)";
  case SIGABRT: return "SIGABRT (aborted)";
  default: return "signal";
  }
}

void writeReport(const char *kind, int sig)
{
  if (!reportPath[0])
    return;
  const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  writeText(fd, "\r\n==== Pictavo crash report ====\r\nwhat: ");
  writeText(fd, kind);
  if (sig) {
    writeText(fd, "\r\nsignal: ");
    writeNumber(fd, sig);
  }
  writeText(fd, "\r\ntime (seconds since 1970, UTC): ");
  writeNumber(fd, (long long)::time(nullptr));
  writeText(fd, "\r\nprocess: ");
  writeNumber(fd, (long long)::getpid());
  writeText(fd, "\r\nstack:\r\n");
  const int n = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, n, fd);
  ::fsync(fd);
  ::close(fd);
}

void onFatalSignal(int sig)
{
  if (!reporting.exchange(true))
    writeReport(signalName(sig), sig);
  // Die of the same signal, as without the reporter, so a debugger or core dump sees the real cause.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void onTerminate()
{
  if (!reporting.exchange(true))
    writeReport("std::terminate (an exception nobody caught, or a broken promise of noexcept)", 0);
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

} // namespace

void InstallCrashReporter(const QString &folder)
{
  QString f = folder;
  if (!f.isEmpty() && !f.endsWith(u'/'))
    f += u'/';
  reportPathText = f + kCrashReportFile;
  const QByteArray path = QFile::encodeName(reportPathText);
  if (path.size() >= kPathMax)
    reportPath[0] = 0;
  else
    memcpy(reportPath, path.constData(), size_t(path.size()) + 1);

  // backtrace() loads libgcc on its first call, which allocates: do it now, not in the handler.
  ::backtrace(frames, 1);

  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kSignals)
    ::sigaction(sig, &action, nullptr);
  std::set_terminate(onTerminate);
}

QString CrashReportPath() { return reportPathText; }

QString WriteExceptionReport(const QString &what)
{
  if (reportPathText.isEmpty())
    return {};
  QFile f(reportPathText);
  if (!f.open(QIODevice::Append))
    return {};
  const QByteArray text = "\r\n==== Pictavo crash report ====\r\nwhat: exception: " + what.toUtf8() +
                          "\r\ntime: " + FormatStamp(QDateTime::currentDateTime()).toUtf8() + "\r\nstack:\r\n";
  f.write(text);
  f.flush();
  void *stack[kMaxFrames];
  const int n = ::backtrace(stack, kMaxFrames);
  ::backtrace_symbols_fd(stack, n, f.handle());
  f.close();
  return reportPathText;
}

void SetCrashReportUploads(bool on) { uploads = on; }
bool CrashReportUploads() { return uploads; }

} // namespace pictavo
