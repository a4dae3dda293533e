// pictavo-demo-site: serves the demo photo site until interrupted.

#include "demo_site.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

// Because SIGINT and SIGTERM stay blocked for the whole run, they never end the process by
// themselves. The site's worker threads serve requests while this thread waits in sigwait, and the
// Qt event loop is never started.
int main(int argc, char **argv)
{
  // Blocked before any worker thread exists, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  QTextStream out(stdout);
  quint16 port = 0;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    bool ok = false;
    if (args[i] == u"--port" && i + 1 < args.size()) {
      port = quint16(args[++i].toUInt(&ok));
    } else if (args[i].startsWith(u"--port=")) {
      port = quint16(args[i].mid(7).toUInt(&ok));
    } else if (args[i] == u"--help" || args[i] == u"-h") {
      out << "usage: pictavo-demo-site [--port N]\n";
      return 0;
    }
    // ok is set only by a parsed --port value, so an unknown argument such as "-v" or a non-number
    // after --port ends the program with status 2.
    if (!ok) {
      err << "pictavo-demo-site: bad argument \"" << args[i] << "\"\nusage: pictavo-demo-site [--port N]\n";
      return 2;
    }
  }

  pictavo::DemoSite site;
  if (!site.start(port)) {
    err << "pictavo-demo-site: cannot listen on 127.0.0.1:" << port << '\n';
    return 1;
  }
  out << site.sitePrefix() << '\n';
  out << "services: " << site.servicesPrefix() << '\n';
  // The %1 of the host pattern is filled with a literal "N" to print a template, not the address
  // of any one farm.
  out << "pictures: http://" << site.pictureHostPattern().arg(QStringLiteral("N")) << '\n';
  out.flush();

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Reached only after SIGINT or SIGTERM, so stop() always runs before exit.
  site.stop();
  return 0;
}
