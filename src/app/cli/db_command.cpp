// pictavo-cli db: the pictures database's two menu commands.
//   db check  [--data DIR]                 "Check database": drops damaged lines of pd_images.db
//   db rescan [--data DIR] [--pictures DIR] "Rescan Output Path": rebuilds pd_files.db
// Without --pictures the rescan takes the pictures folder the window's settings files name (or the
// window's default folder). It never creates the folder it scans: a folder that is not there is an
// error, and pd_files.db stays as it was.
// The repair refuses while a pictavo instance runs (its queues may still hold pictures whose lines
// it would write), as the window refuses while its own queues are not empty.

#include "cli_commands.h"
#include "command_options.h"
#include "library/pictures_db.h"
#include "library/pictures_folder_setting.h"
#include "pipeline/download_session.h"
#include "platform/named_mutex.h"
#include "platform/program_folders.h"
#include "support/file_listing.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace pictavo::cli {

namespace {

// Whether a pictavo instance holds a session of this data folder: its queues may hold lines.
bool instanceRunning(const QString &dataFolder)
{
  DownloadSession probe(dataFolder);
  for (const QString &m : ListFiles(probe.sessionFolder(), u"*.session"_qs))
    if (MutexExists(m.left(m.size() - int(qstrlen(".session")))))
      return true;
  return false;
}

// The folder the window would use, as it stands on disk: trailing dots and blanks dropped as the
// window drops them; its default folder when the settings name none.
QString configuredPicturesFolder(const QString &dataFolder)
{
  QString folder = PicturesFolderFromSettingsFiles(dataFolder).trimmed();
  while (folder.endsWith(u'.'))
    folder = folder.chopped(1).trimmed();
  if (folder.isEmpty())
    folder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/flickr_images");
  return QFileInfo(folder).absoluteFilePath();
}

} // namespace

int runDb(const QStringList &args)
{
  CommandLine command({"db", "check|rescan",
                       "check: \"Check database\", drops the damaged lines of pd_images.db (refused while a "
                       "pictavo instance runs on the data folder). rescan: \"Rescan Output Path\", rebuilds "
                       "pd_files.db from the pictures folder."});
  command.add({u"data"_qs, u"Data folder."_qs, u"DIR"_qs});
  command.add({u"pictures"_qs, u"Pictures folder."_qs, u"DIR"_qs});
  if (const std::optional<int> status = command.parse(args))
    return *status;
  const QCommandLineParser &parser = command.parser();
  const auto usageError = [&](const QString &message) { return command.usageError(message); };
  const QStringList words = parser.positionalArguments();
  if (words.size() != 1 || (words[0] != u"check" && words[0] != u"rescan"))
    return usageError(QStringLiteral("say check or rescan"));
  const QString data = parser.isSet(u"data"_qs) ? parser.value(u"data"_qs) : DataFolder();
  if (!QFileInfo(data).isDir())
    return usageError(QStringLiteral("no such folder: ") + data);
  const QString pictures =
      parser.isSet(u"pictures"_qs) ? QFileInfo(parser.value(u"pictures"_qs)).absoluteFilePath() : QString();

  QTextStream out(stdout);
  QTextStream err(stderr);
  PicturesDb db(data, pictures);
  PicturesDb::Hooks hooks;
  hooks.showInfo = [&err](const QString &text) { err << text << '\n'; };
  hooks.logMessage = [&err](const QString &text) { err << text << '\n'; };
  db.SetHooks(hooks);

  if (words[0] == u"rescan") {
    const QString folder = pictures.isEmpty() ? configuredPicturesFolder(data) : pictures;
    if (!QFileInfo(folder).isDir()) {
      err << "pictavo-cli db: no pictures folder " << QDir::toNativeSeparators(folder)
          << "; pd_files.db is left as it was\n";
      return kExitSomeFailed;
    }
    db.SetPicturesFolder(folder);
    db.RescanPicturesFolder();
    out << db.RescanReport() << '\n';
    return kExitDone;
  }
  const PicturesDb::CheckResult result = db.CheckDatabase([&] { return !instanceRunning(data); });
  err.flush();
  switch (result.outcome) {
  case PicturesDb::CheckOutcome::NoFile:
    out << "No database in " << QDir::toNativeSeparators(data) << '\n';
    return 0;
  case PicturesDb::CheckOutcome::NoProblems:
  case PicturesDb::CheckOutcome::Repaired:
    out << result.message << '\n';
    return 0;
  case PicturesDb::CheckOutcome::QueueNotEmpty:
    out << result.message << '\n';
    return kExitBusy;
  case PicturesDb::CheckOutcome::Failed:
    out << result.message << '\n';
    return kExitSomeFailed;
  }
  return kExitSomeFailed;
}

} // namespace pictavo::cli
