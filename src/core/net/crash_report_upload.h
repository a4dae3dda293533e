#pragma once
// Saved crash reports and their upload to the maker's service. The crash reporter appends each report
// to one file in the data folder; the report's second line says whether it went out yet:
//
//   ==== Pictavo crash report ====
//   upload: pending            <- overwritten in place by "upload: sent   " (same length)
//   what: SIGSEGV (invalid memory access)
//   ...
//
// Marking in place never moves a byte, so a report appended meanwhile (another copy of the program
// dying) is safe. A report from before the upload line existed has no mark and is never sent.
//
//   CrashReportUploader uploader(dataFolder + kCrashReportFile, servicesPrefix);
//   uploader.UploadPending(); // in the background; again after each new report

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pictavo {

inline constexpr char kCrashReportHeader[] = "==== Pictavo crash report ====";
inline constexpr char kCrashReportPending[] = "upload: pending";
inline constexpr char kCrashReportSent[] = "upload: sent   ";
static_assert(sizeof kCrashReportPending == sizeof kCrashReportSent, "the mark is overwritten in place");
inline const QString kCrashReportServicePath = QStringLiteral("/MadException.aspx");
// A report larger than this (a runaway stack or module list) goes out cut to this size.
inline constexpr qsizetype kCrashReportUploadLimit = 1024 * 1024;

struct SavedCrashReport {
  qint64 offset = 0;      // where its header starts in the file
  qint64 markOffset = -1; // where its upload line starts; -1: a report without one
  bool sent = false;
  QByteArray text;        // from the header to the next report or the end of the file
};

// The reports in a report file's bytes, oldest first.
QList<SavedCrashReport> ParseCrashReports(const QByteArray &fileBytes);

// The program version a report names on its "version: " line; empty when it names none.
QString CrashReportVersion(const QByteArray &report);

// Posts one report as the multipart fields app_version and report to servicesPrefix +
// kCrashReportServicePath, without cookies. True when the service took it (a reply below 400); false
// at once without a services address, and when abortFlag stops the transfer. Blocks; any thread.
bool SubmitCrashReport(const QString &servicesPrefix, const QString &appVersion, const QByteArray &report,
                       const std::atomic<bool> *abortFlag = nullptr);

// Sends every report of the file still marked pending, oldest first, and marks each one sent once the
// service took it; a report the service refused stays pending for the next try. Without a services
// address nothing is read or sent. Another process busy with the same file (it holds the file's lock)
// is left to it: then nothing is sent here. Each report goes with the version of the program that
// wrote it (CrashReportVersion), which after an update is not the one sending. Gives the number of
// reports sent.
int UploadPendingCrashReports(const QString &reportPath, const QString &servicesPrefix,
                              const std::atomic<bool> *abortFlag = nullptr);

// The uploads on a thread of their own, so neither the start nor an error box waits for the network.
class CrashReportUploader {
public:
  CrashReportUploader(QString reportPath, QString servicesPrefix);
  // Stop().
  ~CrashReportUploader();
  CrashReportUploader(const CrashReportUploader &) = delete;
  CrashReportUploader &operator=(const CrashReportUploader &) = delete;

  // Sends the pending reports in the background. A call while a run is going makes it look once more
  // when it ends, so a report written meanwhile is not left for the next start.
  void UploadPending();
  // Stops a transfer under way (its report stays pending) and ends the thread; later calls of
  // UploadPending do nothing.
  void Stop();
  // Waits until no run is asked for or going, at most timeoutMs; true when idle.
  bool WaitIdle(int timeoutMs);
  int sentCount() const { return sent_; }

private:
  void run();

  const QString reportPath_;
  const QString servicesPrefix_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool running_ = false;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

} // namespace pictavo
