#include "support/command_line.h"

#include <QFile>

#include <mutex>

namespace pictavo {

namespace {

// A std::mutex, which ThreadSanitizer sees in full: a contended QMutex is taken inside the system's
// Qt, which it does not see.
std::mutex argsMutex;
bool argsOverridden = false;
QStringList overriddenArgs;

QStringList readProcessArguments()
{
  // The kernel's copy of argv works before (and without) any QCoreApplication.
  QFile f(QStringLiteral("/proc/self/cmdline"));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QList<QByteArray> raw = f.readAll().split('\0');
  QStringList args;
  for (qsizetype i = 1; i < raw.size(); ++i) {
    // A trailing NUL leaves one empty piece at the end; a real empty argument is kept.
    if (i == raw.size() - 1 && raw[i].isEmpty())
      break;
    args << QString::fromLocal8Bit(raw[i]);
  }
  return args;
}

QString withoutSlash(const QString &s) { return s.startsWith(u'/') ? s.mid(1) : s; }
QString withSlash(const QString &s) { return s.startsWith(u'/') ? s : u'/' + s; }

} // namespace

void SetProgramArguments(const QStringList &args)
{
  std::lock_guard lock(argsMutex);
  argsOverridden = true;
  overriddenArgs = args;
}

QStringList ProgramArguments()
{
  std::lock_guard lock(argsMutex);
  return argsOverridden ? overriddenArgs : readProcessArguments();
}

int ParamIndex(const QString &name)
{
  const QStringList args = ProgramArguments();
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == name)
      return i + 1;
  }
  const QString slashed = withSlash(name);
  for (int i = 0; i < args.size(); ++i) {
    if (withSlash(args[i]) == slashed)
      return i + 1;
  }
  return -1;
}

bool HasParam(const QString &name) { return ParamIndex(name) != -1; }

QString ParamValue(const QString &name)
{
  const QString key = withoutSlash(name);
  for (const QString &raw : ProgramArguments()) {
    const QString arg = withoutSlash(raw);
    const qsizetype eq = arg.indexOf(u'=');
    const qsizetype colon = arg.indexOf(u':');
    const qsizetype sep = (colon >= 0 && (eq < 0 || colon < eq)) ? colon : eq;
    if (sep >= 0 && sep == key.size() && arg.startsWith(key))
      return arg.mid(sep + 1);
  }
  return {};
}

} // namespace pictavo
