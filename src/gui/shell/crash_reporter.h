#pragma once
// The crash reporter: when the program dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or std::terminate, a report is appended to "pictavo-bugreport.txt" in the data folder
// before the process ends as it would have. An exception that reaches the event loop is reported the
// same way, and the user chooses "Continue", "Restart" or "Close program" (see PictavoApplication).
//
// A report holds: what happened, the program's version, the time, the process id, the stack, the
// code bytes around the faulting instruction (signals only), and the sections "modules" (the files
// mapped executable), "processes" (the name of each running process, nothing of its command line)
// and "hardware". Nothing of the user's: no settings, cookies, headers, environment or screen.
//
// Saved reports go to the maker's service (crash_report_upload.h) in the background once the window
// knows the services address: those of a run that died at the next start, a caught exception's at
// once. Each is marked in the file once sent.
//
// The signal handler only uses async-signal-safe calls on memory prepared at install time: the
// report's path, the version and hardware lines and the frame buffer exist before any fault.

#include <QString>

namespace pictavo {

inline const QString kCrashReportFile = QStringLiteral("pictavo-bugreport.txt");

// Installs the handlers; reports go to folder (the data folder). Calling it again moves the reports.
void InstallCrashReporter(const QString &folder);
QString CrashReportPath();
// Appends a report for a caught exception (not from a signal handler) and, when uploads run, sends
// it at once. Gives the report's path, or empty when it could not be written.
QString WriteExceptionReport(const QString &what);

// Starts the uploads of the reports saved in reportPath to servicesPrefix, beginning with any an
// earlier run left. Without a services address nothing is ever sent. A second call replaces the first.
void StartCrashReportUploads(const QString &reportPath, const QString &servicesPrefix);
// Sends what is pending now, in the background (after a new report).
void UploadCrashReportsNow();
// Off: the window is going. A transfer under way stops (its report stays pending for the next start)
// and nothing more is sent until StartCrashReportUploads. On: nothing by itself.
void SetCrashReportUploads(bool on);
bool CrashReportUploads();
// Waits until no upload is asked for or going, at most timeoutMs. True when idle (or none runs).
bool WaitForCrashReportUploads(int timeoutMs);

} // namespace pictavo
