/*
 * Writes crash reports to a file from fatal-signal handlers and from std::terminate, and hands the
 * reports to an uploader. InstallCrashReporter must run first: it fixes the report path, prepares
 * the version and hardware text with Qt, warms up backtrace and installs the handlers. The
 * handlers themselves use only raw system calls, fixed buffers and those prepared strings. A
 * report is a head, an optional signal line and then the body: version, time, process id, stack,
 * code bytes, executable modules, process names and hardware. The reporting flag lets only the
 * first fatal event write; WriteExceptionReport writes for caught exceptions and asks for an
 * upload at once.
 */
#include "shell/crash_reporter.h"

#include "net/crash_report_upload.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace pictavo {

namespace {

constexpr int kPathMax = 4096;
constexpr int kMaxFrames = 64;
// Code bytes written on each side of the faulting instruction.
constexpr int kCodeBytesAround = 32;
// Left empty, it makes openReport refuse, so no report is written.
char reportPath[kPathMax] = {0};
// "version: ...\r\n" and the hardware section, made at install time: the handler cannot ask Qt.
char versionLine[256] = {0};
char hardwareSection[1024] = {0};
// Used only to warm up backtrace at install time.
void *frames[kMaxFrames];
// Set by the first handler to run. A later fatal event, from another thread or during reporting,
// skips writing and only ends the process.
std::atomic<bool> reporting{false};
QString reportPathText;
// Null while uploads are off; CrashReportUploads reports exactly this.
std::unique_ptr<CrashReportUploader> uploader;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void writeBytes(int fd, const char *bytes, size_t left)
{
  // Short writes are continued and EINTR is retried. Any other failure or a zero-byte write ends
  // the loop silently, because there is nowhere left to report it.
  while (left > 0) {
    const ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    bytes += n;
    left -= size_t(n);
  }
}

void writeText(int fd, const char *text) { writeBytes(fd, text, strlen(text)); }

// Decimal digits without printf, which is not async-signal-safe.
void writeNumber(int fd, long long value)
{
  char buffer[24];
  int i = sizeof buffer;
  buffer[--i] = 0;
  const bool negative = value < 0;
  // The negation is done unsigned so the smallest long long does not overflow:
  // -9223372036854775808 becomes 9223372036854775808.
  unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  do {
    buffer[--i] = char('0' + v % 10);
    v /= 10;
  } while (v && i > 1);
  if (negative && i > 0)
    buffer[--i] = '-';
  writeText(fd, buffer + i);
}

void writeHex(int fd, uintptr_t value, int digits)
{
  static const char hex[] = "0123456789abcdef";
  char buffer[2 * sizeof(uintptr_t) + 1];
  // The width is clamped to 1..2*sizeof(uintptr_t). Only the low digits are kept: 0x1ab with 2
  // digits gives "ab".
  digits = digits < 1 ? 1 : (digits > int(2 * sizeof(uintptr_t)) ? int(2 * sizeof(uintptr_t)) : digits);
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = hex[value & 0xf];
    value >>= 4;
  }
  buffer[digits] = 0;
  writeText(fd, buffer);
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

uintptr_t faultingInstruction(void *context)
{
  // A null context or an unknown architecture gives 0, which writeInstructions takes as no
  // address.
  if (!context)
    return 0;
  const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return uintptr_t(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// The code bytes around the instruction, the one at ip marked with ">". They are copied through a
// pipe: the kernel refuses an unreadable address with EFAULT where reading it here would fault again.
void writeInstructions(int fd, uintptr_t ip)
{
  if (!ip)
    return;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return;
  // Within 32 bytes of address zero the window starts at ip, so the subtraction cannot wrap.
  uintptr_t start = ip >= uintptr_t(kCodeBytesAround) ? ip - kCodeBytesAround : ip;
  ssize_t n = ::write(pipeFds[1], reinterpret_cast<const void *>(start), 2 * kCodeBytesAround);
  // When the window from 32 bytes before cannot be read, it falls back to the 32 bytes from ip on.
  if (n <= 0) {
    start = ip;
    n = ::write(pipeFds[1], reinterpret_cast<const void *>(ip), kCodeBytesAround);
  }
  unsigned char code[2 * kCodeBytesAround];
  // At most 64 bytes sit in the pipe, so the write above returns before this read.
  const ssize_t got = n > 0 ? ::read(pipeFds[0], code, size_t(n)) : 0;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  writeText(fd, "instructions around 0x");
  writeHex(fd, ip, 2 * sizeof(uintptr_t));
  writeText(fd, ":\r\n ");
  if (got <= 0)
    writeText(fd, " (unreadable)");
  for (ssize_t i = 0; i < got; ++i) {
    // With start = ip - 32 the 33rd byte carries the ">" mark; a line break follows every 16 bytes
    // except after the last.
    writeText(fd, start + uintptr_t(i) == ip ? ">" : " ");
    writeHex(fd, code[i], 2);
    if (i % 16 == 15 && i + 1 < got)
      writeText(fd, "\r\n ");
  }
  writeText(fd, "\r\n");
}

// Each line of a text source handed to onLine without its line end, read with plain reads into
// fixed buffers. A line longer than the buffer is cut.
template <typename OnLine> void forEachLine(const char *path, OnLine onLine)
{
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return;
  char chunk[4096];
  char line[1024];
  size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\n') {
        line[length] = 0;
        onLine(line, length);
        length = 0;
      } else if (length < sizeof line - 1) {
        line[length++] = chunk[i];
      }
    }
  }
  // A last line without a newline still reaches onLine.
  if (length > 0) {
    line[length] = 0;
    onLine(line, length);
  }
  ::close(in);
}

// The files mapped executable into the process: the program and its libraries, each once.
void writeModules(int fd)
{
  writeText(fd, "modules:\r\n");
  char last[1024] = {0};
  forEachLine("/proc/self/maps", [fd, &last](const char *line, size_t) {
    // address perms offset dev inode path: perms is the second field, "r-xp" for code.
    const char *perms = strchr(line, ' ');
    const char *path = strchr(line, '/');
    // perms points at the blank before the permissions, so perms[3] is their third letter, the 'x'
    // of "r-xp". Lines without a '/' are skipped, such as anonymous or bracketed mappings.
    if (!perms || !path || perms[1] == 0 || perms[2] == 0 || perms[3] != 'x')
      return;
    // Only the previous path is compared, so consecutive mappings of one file print once.
    if (strcmp(path, last) == 0)
      return;
    strncpy(last, path, sizeof last - 1);
    writeText(fd, "  ");
    writeText(fd, path);
    writeText(fd, "\r\n");
  });
}

// The name of every process (/proc/<pid>/comm): never a command line, which may hold addresses or
// passwords given on it.
void writeProcesses(int fd)
{
  writeText(fd, "processes:\r\n");
  const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return;
  // The kernel's record of getdents64; opendir/readdir may allocate.
  struct Entry {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0)
      break;
    for (long at = 0; at < n;) {
      const auto *e = reinterpret_cast<const Entry *>(buffer + at);
      // The offset moves on before any skip, so continue goes to the next record.
      at += e->reclen;
      const char *name = e->name;
      bool digits = name[0] != 0;
      for (const char *c = name; *c; ++c)
        digits = digits && *c >= '0' && *c <= '9';
      // Only all-digit names are process ids. Longer than 20 is refused, which keeps "/proc/" +
      // name + "/comm" within path[48].
      if (!digits || strlen(name) > 20)
        continue;
      char path[48] = "/proc/";
      strcat(path, name);
      strcat(path, "/comm");
      const int comm = ::open(path, O_RDONLY | O_CLOEXEC);
      if (comm < 0)
        continue; // ended meanwhile
      char text[64];
      ssize_t got = ::read(comm, text, sizeof text - 1);
      ::close(comm);
      // Trailing line ends are removed, and an empty name is skipped.
      while (got > 0 && (text[got - 1] == '\n' || text[got - 1] == '\r'))
        --got;
      if (got <= 0)
        continue;
      writeText(fd, "  ");
      writeBytes(fd, text, size_t(got));
      writeText(fd, "\r\n");
    }
  }
  ::close(dir);
}

// Everything after the "what" line: the same for a signal and for a caught exception.
void writeReportBody(int fd, uintptr_t ip)
{
  writeText(fd, versionLine);
  writeText(fd, "time (seconds since 1970, UTC): ");
  writeNumber(fd, (long long)::time(nullptr));
  writeText(fd, "\r\nprocess: ");
  writeNumber(fd, (long long)::getpid());
  writeText(fd, "\r\nstack:\r\n");
  void *stack[kMaxFrames];
  // backtrace_symbols_fd writes the frames straight to the file instead of returning allocated
  // strings.
  const int n = ::backtrace(stack, kMaxFrames);
  ::backtrace_symbols_fd(stack, n, fd);
  writeInstructions(fd, ip);
  writeModules(fd);
  writeProcesses(fd);
  writeText(fd, hardwareSection);
}

int openReport()
{
  if (!reportPath[0])
    return -1;
  // Append lets several reports build up in one file. 0600 limits a newly created file to its
  // owner.
  return ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void writeReportHead(int fd, const char *what)
{
  // A blank line and the header open every report, so reports appended to one file stay apart.
  writeText(fd, "\r\n");
  writeText(fd, kCrashReportHeader);
  writeText(fd, "\r\n");
  writeText(fd, kCrashReportPending);
  writeText(fd, "\r\nwhat: ");
  writeText(fd, what);
  writeText(fd, "\r\n");
}

void writeSignalReport(const char *kind, int sig, uintptr_t ip)
{
  const int fd = openReport();
  if (fd < 0)
    return;
  writeReportHead(fd, kind);
  if (sig) {
    writeText(fd, "signal: ");
    writeNumber(fd, sig);
    writeText(fd, "\r\n");
  }
  writeReportBody(fd, ip);
  ::fsync(fd);
  ::close(fd);
}

// Runs for each signal in kSignals. With SA_RESETHAND the handler is already reset; setting
// SIG_DFL again makes sure the raise ends the process.
void onFatalSignal(int sig, siginfo_t *, void *context)
{
  if (!reporting.exchange(true))
    writeSignalReport(signalName(sig), sig, faultingInstruction(context));
  // Die of the same signal, as without the reporter, so a debugger or core dump sees the real cause.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void onTerminate()
{
  // SIGABRT is reset first, so abort ends the process without passing through onFatalSignal.
  if (!reporting.exchange(true))
    writeSignalReport("std::terminate (an exception nobody caught, or a broken promise of noexcept)", 0, 0);
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void copyInto(char *target, size_t size, const QByteArray &text)
{
  // The text is cut to size - 1 bytes and always terminated: a 300-byte version line in
  // versionLine[256] keeps 255.
  const size_t n = qMin(size - 1, size_t(text.size()));
  memcpy(target, text.constData(), n);
  target[n] = 0;
}

QByteArray firstValue(const char *file, const QByteArray &key)
{
  QFile f(QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  while (!f.atEnd()) {
    // Only the first line that starts with the key counts. "model name\t: Some CPU\n" gives "Some
    // CPU", and a line with no colon gives empty.
    const QByteArray line = f.readLine(4096);
    if (line.startsWith(key)) {
      const qsizetype colon = line.indexOf(':');
      return colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
    }
  }
  return {};
}

void prepareFixedLines()
{
  copyInto(versionLine, sizeof versionLine,
           "version: " + QCoreApplication::applicationVersion().toUtf8() + "\r\n");
  QByteArray hw = "hardware:\r\n  system: " + QSysInfo::prettyProductName().toUtf8() + ", " +
                  QSysInfo::kernelType().toUtf8() + ' ' + QSysInfo::kernelVersion().toUtf8() + ", " +
                  QSysInfo::currentCpuArchitecture().toUtf8() + "\r\n";
  const QByteArray cpu = firstValue("/proc/cpuinfo", "model name");
  // An unreadable or missing model name is written as "unknown"; the memory line is left out when
  // none is found.
  hw += "  processor: " + (cpu.isEmpty() ? QByteArray("unknown") : cpu) + ", " +
        QByteArray::number(QThread::idealThreadCount()) + " logical\r\n";
  const QByteArray memory = firstValue("/proc/meminfo", "MemTotal");
  if (!memory.isEmpty())
    hw += "  memory: " + memory + "\r\n";
  copyInto(hardwareSection, sizeof hardwareSection, hw);
}

} // namespace

void InstallCrashReporter(const QString &folder)
{
  QString f = folder;
  // An empty folder leaves the bare file name, which is relative to the working directory.
  if (!f.isEmpty() && !f.endsWith(u'/'))
    f += u'/';
  reportPathText = f + kCrashReportFile;
  const QByteArray path = QFile::encodeName(reportPathText);
  // A path too long for the buffer clears reportPath, so no report is written; the +1 in the copy
  // takes the terminating zero.
  if (path.size() >= kPathMax)
    reportPath[0] = 0;
  else
    memcpy(reportPath, path.constData(), size_t(path.size()) + 1);
  prepareFixedLines();

  // backtrace() loads libgcc on its first call, which allocates: do it now, not in the handler.
  ::backtrace(frames, 1);

  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER keeps the signal unblocked inside the handler, so its own raise is delivered at
  // once, with the default action.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  for (int sig : kSignals)
    ::sigaction(sig, &action, nullptr);
  std::set_terminate(onTerminate);
}

QString CrashReportPath() { return reportPathText; }

QString WriteExceptionReport(const QString &what)
{
  const int fd = openReport();
  if (fd < 0)
    return {};
  // The text is prefixed with "exception: ". The body gets ip 0, so it has no code bytes.
  writeReportHead(fd, ("exception: " + what.toUtf8()).constData());
  writeReportBody(fd, 0);
  ::fsync(fd);
  ::close(fd);
  // This sends nothing unless StartCrashReportUploads made an uploader.
  UploadCrashReportsNow();
  return reportPathText;
}

void StartCrashReportUploads(const QString &reportPath, const QString &servicesPrefix)
{
  // The old uploader is dropped first, so an empty prefix or path leaves uploads off.
  uploader.reset();
  if (servicesPrefix.trimmed().isEmpty() || reportPath.isEmpty())
    return;
  uploader = std::make_unique<CrashReportUploader>(reportPath, servicesPrefix);
  uploader->UploadPending();
}

void UploadCrashReportsNow()
{
  if (uploader)
    uploader->UploadPending();
}

void SetCrashReportUploads(bool on)
{
  // Only turning off is done here; turning on needs StartCrashReportUploads.
  if (!on)
    uploader.reset();
}

bool CrashReportUploads() { return uploader != nullptr; }

bool WaitForCrashReportUploads(int timeoutMs)
{
  // No uploader counts as idle, so the result is true at once.
  return !uploader || uploader->WaitIdle(timeoutMs);
}

} // namespace pictavo
