/*
 * Turns the process's switches into StartupOptions at start-up, checking numeric values and
 * reducing invalid ones to 0.
 */
#include "shell/startup_options.h"

#include "support/command_line.h"

namespace pictavo {

QStringList NormaliseSwitches(const QStringList &args)
{
  QStringList out;
  out.reserve(args.size());
  for (const QString &a : args)
    out << (a.startsWith(u"--") && a.size() > 2 ? a.mid(2) : a);
  return out;
}

StartupOptions StartupOptions::FromArguments()
{
  StartupOptions o;
  o.noInstall = HasParam(QStringLiteral("noinstall"));
  o.forceInstall = HasParam(QStringLiteral("forceinstall"));
  o.uninstall = HasParam(QStringLiteral("uninstall"));
  o.isAdmin = HasParam(QStringLiteral("is_admin"));
  o.noMutex = HasParam(QStringLiteral("nomutex"));
  o.debug = HasParam(QStringLiteral("debug"));
  o.demo = HasParam(QStringLiteral("demo"));
  bool portOk = false;
  const uint port = ParamValue(QStringLiteral("demo_port")).toUInt(&portOk);
  // Non-numbers and values above 65535 give 0; for example, demo_port=70000 leaves the demo site
  // on its default port.
  o.demoPort = portOk && port <= 65535 ? quint16(port) : 0;
  o.url = ParamValue(QStringLiteral("url"));
  o.site = ParamValue(QStringLiteral("site"));
  o.services = ParamValue(QStringLiteral("services"));
  o.screenshot = ParamValue(QStringLiteral("screenshot"));
  o.screenshotWindow = ParamValue(QStringLiteral("screenshot_window"));
  o.search = ParamValue(QStringLiteral("search"));
  o.favorites = HasParam(QStringLiteral("favorites"));
  o.dataFolder = ParamValue(QStringLiteral("data"));
  bool pidOk = false;
  const qint64 pid = ParamValue(QStringLiteral("restart_of")).toLongLong(&pidOk);
  // Zero, negative or unreadable ids give 0, which WaitForProcessToEnd takes as nothing to wait
  // for.
  o.restartOf = pidOk && pid > 0 ? pid : 0;
  return o;
}

} // namespace pictavo
