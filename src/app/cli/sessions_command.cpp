// pictavo-cli sessions: the download sessions that were left with unfinished lines (a crash, a
// stop), listed, resumed or discarded.
// --resume takes every such session over, one after another, and runs its lines to the end like
// save does (same exit statuses). Sessions of a running instance are listed as such and left alone.

#include "cli_commands.h"
#include "command_options.h"
#include "pipeline/download_session.h"
#include "pipeline_command_run.h"
#include "platform/named_mutex.h"
#include "support/file_listing.h"
#include "support/file_paths.h"
#include "support/text_files.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace pictavo::cli {

namespace {

const char kCommand[] = "sessions";

// The queue files of one session, oldest first, as the resume reads them.
QStringList queueFiles(const QString &folder, const QString &session)
{
  QStringList names = ListFilesByDate(folder, session + u"_*.*"_qs);
  names.removeIf([](const QString &n) { return !n.endsWith(u".txt", Qt::CaseInsensitive); });
  return names;
}

int listSessions(const PipelineSetup &setup)
{
  DownloadSession probe(setup.dataFolder);
  static const QRegularExpression marker(u"^flickrsession_([1-9][0-9]*)\\.session$"_qs);
  QStringList markers = ListFiles(probe.sessionFolder(), u"*.session"_qs);
  std::sort(markers.begin(), markers.end(), [](const QString &a, const QString &b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  QTextStream out(stdout);
  int found = 0;
  for (const QString &m : markers) {
    const QRegularExpressionMatch match = marker.match(m);
    if (!match.hasMatch())
      continue;
    const QString name = m.left(m.size() - int(qstrlen(".session")));
    const QStringList q1 = queueFiles(probe.queueFolder(QueueId::Q1), name);
    const QStringList q2 = queueFiles(probe.queueFolder(QueueId::Q2), name);
    if (q1.isEmpty() && q2.isEmpty())
      continue;
    ++found;
    out << name << ": " << q1.size() << " picture line(s), " << q2.size() << " page line(s)";
    if (MutexExists(name))
      out << " (in use by a running instance)";
    out << '\n';
    for (const auto &[folder, names] :
         {std::pair{probe.queueFolder(QueueId::Q1), q1}, std::pair{probe.queueFolder(QueueId::Q2), q2}}) {
      for (const QString &n : names) {
        const std::optional<QString> line = TryReadTextFile(JoinPath(folder, n));
        out << "  " << (line ? line->trimmed() : QStringLiteral("(unreadable)")) << '\n';
      }
    }
  }
  if (found == 0)
    out << "No incomplete session.\n";
  return kExitDone;
}

int discardSessions(const PipelineSetup &setup)
{
  // No slot of its own: every session nobody runs is someone else's, and is only looked at.
  DownloadSession session(setup.dataFolder, CommandTiming(),
                          [](const QString &notice) { QTextStream(stderr) << notice << '\n'; });
  QTextStream out(stdout);
  QSet<QString> seen;
  int discarded = 0;
  while (const std::optional<FoundSession> found = session.FindIncompleteSession()) {
    if (seen.contains(found->name)) {
      QTextStream(stderr) << "pictavo-cli sessions: could not delete every file of " << found->name << '\n';
      return kExitSomeFailed;
    }
    seen.insert(found->name);
    out << "Discarded " << found->name << ": " << found->q1.size() + found->q2.size() << " line(s)\n";
    session.DiscardFoundSession();
    ++discarded;
  }
  if (discarded == 0)
    out << "No incomplete session.\n";
  return kExitDone;
}

// The first page address queued in any session: where the photo site is when --site is not given
// (the page worker puts it in front of the site-relative addresses of a listing). Picture lines name
// the picture servers, not the site.
QString firstQueuedPageAddress(const QString &dataFolder)
{
  DownloadSession probe(dataFolder);
  const QString folder = probe.queueFolder(QueueId::Q2);
  for (const QString &m : ListFiles(probe.sessionFolder(), u"*.session"_qs)) {
    const QString name = m.left(m.size() - int(qstrlen(".session")));
    for (const QString &n : queueFiles(folder, name)) {
      const std::optional<QString> line = TryReadTextFile(JoinPath(folder, n));
      if (line && !SitePrefixOf(QueueLineAddress(line->trimmed())).isEmpty())
        return QueueLineAddress(line->trimmed());
    }
  }
  return QString();
}

int resumeSessions(PipelineSetup setup)
{
  InstallStopSignals();
  if (setup.sitePrefix.isEmpty())
    setup.sitePrefix = SitePrefixOf(firstQueuedPageAddress(setup.dataFolder));
  RunningPipeline run = StartPipeline(setup, kCommand);
  if (!run.pipeline)
    return kExitBusy;
  Pipeline &pipeline = *run.pipeline;
  ConsoleHost &host = *run.host;
  QSet<QString> seen;
  int resumed = 0;
  while (const std::optional<FoundSession> found = pipeline.FindIncompleteSession()) {
    if (StopRequested())
      return StopRun(run, kCommand);
    // Another session's lines become this one's and the own earlier run's join this run, so a session
    // is met once; met again, its files could not be taken over: stop rather than loop.
    if (seen.contains(found->name)) {
      host.message(QStringLiteral("could not take over every line of ") + found->name);
      break;
    }
    seen.insert(found->name);
    host.message(QStringLiteral("Incomplete session found: ") + found->name +
                 QStringLiteral(" (%1 line(s))").arg(found->q1.size() + found->q2.size()));
    const QStringList notices =
        host.withList([&](QueueListModel &list) { return pipeline.ResumeIncompleteSession(list); });
    for (const QString &n : notices)
      host.message(n);
    ++resumed;
    if (RunUntilIdle(run))
      return StopRun(run, kCommand);
  }
  if (resumed == 0) {
    run.pipeline->Close();
    QTextStream(stdout) << "No incomplete session.\n";
    return kExitDone;
  }
  return FinishRun(run, {}, kCommand);
}

} // namespace

int runSessions(const QStringList &args)
{
  CommandLine command({kCommand, "",
                       "Lists the download sessions left with unfinished lines (a crash, a stop), runs them "
                       "to their end (--resume, as save does) or deletes their lines (--discard). Sessions "
                       "of a running instance are listed as such and left alone."});
  command.add({u"resume"_qs, u"Run every incomplete session to its end."_qs});
  command.add({u"discard"_qs, u"Delete the queue files of every incomplete session."_qs});
  AddPipelineOptions(command);
  if (const std::optional<int> status = command.parse(args))
    return *status;
  if (!command.positionalArguments().isEmpty())
    return command.usageError(QStringLiteral("unexpected argument ") + command.positionalArguments().first());
  if (command.isSet(u"resume"_qs) && command.isSet(u"discard"_qs))
    return command.usageError(QStringLiteral("--resume and --discard exclude each other"));
  QString error;
  // Listing only reads: a read-only data folder can still be looked at.
  const std::optional<PipelineSetup> setup =
      ReadPipelineOptions(command, error, command.isSet(u"resume"_qs) || command.isSet(u"discard"_qs));
  if (!setup)
    return command.usageError(error);
  if (command.isSet(u"resume"_qs))
    return resumeSessions(*setup);
  if (command.isSet(u"discard"_qs))
    return discardSessions(*setup);
  return listSessions(*setup);
}

} // namespace pictavo::cli
