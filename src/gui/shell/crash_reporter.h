#pragma once
// The crash reporter: when the program dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or std::terminate, a report (what happened, when, and a stack trace) is appended to
// "pictavo-bugreport.txt" in the data folder before the process ends as it would have. An exception
// that reaches the event loop is reported the same way, and the user chooses "Continue", "Restart" or
// "Close program" (see PictavoApplication).
//
// The signal handler only uses async-signal-safe calls on memory prepared at install time: the
// report's path, the signal names and the frame buffer exist before any fault.

#include <QString>

namespace pictavo {

inline const QString kCrashReportFile = QStringLiteral("pictavo-bugreport.txt");

// Installs the handlers; reports go to folder (the data folder). Calling it again moves the reports.
void InstallCrashReporter(const QString &folder);
QString CrashReportPath();
// Appends a report for a caught exception (not from a signal handler). Gives the report's path, or
// empty when it could not be written.
QString WriteExceptionReport(const QString &what);

// Uploads of reports to the maker's service are allowed until the window goes (the window switches
// them off while it is destroyed). Nothing here uploads yet; the flag is what an uploader reads.
void SetCrashReportUploads(bool on);
bool CrashReportUploads();

} // namespace pictavo
