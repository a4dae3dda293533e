#pragma once
// Command-line switches. They read the process's real arguments (without the program name);
// tests and embedders may replace them with SetProgramArguments.

#include <QString>
#include <QStringList>

namespace pictavo {

void SetProgramArguments(const QStringList &args);
QStringList ProgramArguments();

// 1-based index of the first argument equal to name, or equal once both carry a leading "/"; -1 when none.
int ParamIndex(const QString &name);
bool HasParam(const QString &name);
// The value of "name=value" or "name:value" (the earlier of "=" and ":" separates); "/" optional.
QString ParamValue(const QString &name);

} // namespace pictavo
