/*
 * Finds the reports in a crash-report file, posts each one still marked pending, and flips its
 * mark to sent in place. UploadPendingCrashReports opens and locks the file, reads it whole and
 * splits it with ParseCrashReports. It posts each pending report through SubmitCrashReport with
 * the version CrashReportVersion finds in it, then overwrites the mark with pwrite.
 * CrashReportUploader runs that on one background thread, and UploadPending, Stop and WaitIdle
 * reach it through one mutex and condition variable guarding the asked, running and stopping
 * flags.
 */
#include "net/crash_report_upload.h"

#include "net/ie_http.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pictavo {

namespace {

// Reads from the descriptor's current offset to the end; an interrupted read is retried, and end
// of file or an error returns whatever was read so far.
QByteArray readWholeFd(int fd)
{
  QByteArray out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return out;
    out.append(buffer, n);
  }
}

// Writes at an absolute offset with pwrite, so the descriptor's own offset is untouched; loops
// over partial writes and fails on an error or a write of zero bytes.
bool overwriteAt(int fd, qint64 offset, const char *bytes, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, off_t(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes += n;
    offset += n;
    size -= size_t(n);
  }
  return true;
}

// Closes the descriptor (and so drops its lock) however the upload ends.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

} // namespace

QList<SavedCrashReport> ParseCrashReports(const QByteArray &fileBytes)
{
  const QByteArray header(kCrashReportHeader);
  const QByteArray pending(kCrashReportPending);
  const QByteArray sent(kCrashReportSent);
  QList<SavedCrashReport> out;
  qsizetype at = fileBytes.indexOf(header);
  while (at >= 0) {
    const qsizetype next = fileBytes.indexOf(header, at + header.size());
    // Each report runs up to the next header: with a header at 0, the next at 120 and bytes 118
    // and 119 being CR LF, the text is bytes 0 to 117.
    qsizetype end = next < 0 ? fileBytes.size() : next;
    // The blank line the writer puts before each header belongs to the next report.
    if (next >= 0 && fileBytes.mid(end - 2, 2) == "\r\n")
      end -= 2;
    SavedCrashReport r;
    r.offset = at;
    r.text = fileBytes.mid(at, end - at);
    // The mark is the line right after the header.
    const qsizetype lineStart = r.text.indexOf('\n') + 1;
    // lineStart is 0 when the report has no line break at all; its markOffset then stays -1 and
    // the uploader skips it.
    if (lineStart > 0) {
      const QByteArray line = r.text.mid(lineStart, pending.size());
      // Pending and sent marks have the same length, so one slice of that length tells them apart;
      // anything else leaves the report unmarked.
      if (line == pending || line == sent) {
        r.markOffset = at + lineStart;
        r.sent = line == sent;
      }
    }
    out << r;
    at = next;
  }
  return out;
}

QString CrashReportVersion(const QByteArray &report)
{
  static const QByteArray key("\r\nversion: ");
  const qsizetype at = report.indexOf(key);
  if (at < 0)
    return QString();
  const qsizetype from = at + key.size();
  // A version line at the very end of the text, without CR LF, runs to the end.
  const qsizetype end = report.indexOf("\r\n", from);
  return QString::fromUtf8(report.mid(from, end < 0 ? -1 : end - from)).trimmed();
}

bool SubmitCrashReport(const QString &servicesPrefix, const QString &appVersion, const QByteArray &report,
                       const std::atomic<bool> *abortFlag)
{
  // Trailing slashes go so the service path, which starts with one, joins without doubling it.
  QString prefix = servicesPrefix.trimmed();
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  if (prefix.isEmpty() || (abortFlag && abortFlag->load()))
    return false;
  TIEHttp http; // no cookie jar: a report carries nothing of the user's sessions
  if (abortFlag)
    http.SetAbortFlag(abortFlag);
  http.URL = prefix + kCrashReportServicePath;
  http.RequestMethod = QStringLiteral("POST");
  http.MultipartPOST = true;
  http.AddMultipartVar(QStringLiteral("app_version"), appVersion);
  http.AddMultipartVar(QStringLiteral("report"), QString::fromUtf8(report.left(kCrashReportUploadLimit)));
  // An EIEHttpError from Execute counts as not taken, and a transfer stopped through the abort
  // flag gives false through Canceled.
  try {
    http.Execute();
  } catch (const EIEHttpError &) {
    return false;
  }
  return !http.Canceled;
}

int UploadPendingCrashReports(const QString &reportPath, const QString &servicesPrefix,
                              const std::atomic<bool> *abortFlag)
{
  if (servicesPrefix.trimmed().isEmpty() || reportPath.isEmpty())
    return 0;
  // Opened read-write because marks are overwritten in place; O_CLOEXEC keeps the descriptor, and
  // so its lock, out of child processes.
  const int fd = ::open(QFile::encodeName(reportPath).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return 0;
  FdCloser closer{fd};
  // One uploader per file at a time, or two copies of the program would both send the same report.
  // The crash handler does not take the lock: it only appends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return 0;
  int sent = 0;
  for (const SavedCrashReport &r : ParseCrashReports(readWholeFd(fd))) {
    if (r.sent || r.markOffset < 0)
      continue;
    if (abortFlag && abortFlag->load())
      break;
    // A report that was not taken stays pending, and the loop goes on to the next one.
    if (!SubmitCrashReport(servicesPrefix, CrashReportVersion(r.text), r.text, abortFlag))
      continue;
    // Counted only once the sent mark is written; fdatasync pushes the mark to disk before the
    // next report is posted.
    if (overwriteAt(fd, r.markOffset, kCrashReportSent, sizeof kCrashReportSent - 1)) {
      ::fdatasync(fd);
      ++sent;
    }
  }
  return sent;
}

// thread_ is declared last, so the paths, mutex and flags are built before run() starts using
// them.
CrashReportUploader::CrashReportUploader(QString reportPath, QString servicesPrefix)
    : reportPath_(std::move(reportPath)), servicesPrefix_(std::move(servicesPrefix)), thread_([this] { run(); })
{
}

CrashReportUploader::~CrashReportUploader()
{
  Stop();
}

void CrashReportUploader::UploadPending()
{
  std::lock_guard lock(mutex_);
  if (stopping_)
    return;
  asked_ = true;
  changed_.notify_all();
}

void CrashReportUploader::Stop()
{
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    abort_ = true;
    changed_.notify_all();
  }
  // Joining from the uploader's own thread would never return, so that case only sets the flags.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

bool CrashReportUploader::WaitIdle(int timeoutMs)
{
  std::unique_lock lock(mutex_);
  // Also true once stopping, so a caller never waits out the whole time-out after Stop.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return stopping_ || (!asked_ && !running_); });
}

void CrashReportUploader::run()
{
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return asked_ || stopping_; });
    if (stopping_)
      break;
    // asked_ is cleared before the run, so an UploadPending during it sets it again and the loop
    // goes once more.
    asked_ = false;
    running_ = true;
    // The lock is released for the network, so UploadPending, Stop and WaitIdle never wait on a
    // transfer.
    lock.unlock();
    sent_ += UploadPendingCrashReports(reportPath_, servicesPrefix_, &abort_);
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
  running_ = false;
  changed_.notify_all();
}

} // namespace pictavo
