// pictavo-cli rate: rates a picture as a star click does.
//   rate --data DIR [--services URL] [--key N] [--page URL] [--account NAME] [--picture-url URL]
//        [--title TEXT] KEY N
// The rating is stored in the data folder's "pd_ratings.db". A rating equal to the stored one
// changes and sends nothing. With --services the vote goes to that rating service and the command
// waits for the answer; without it nothing is sent.

#include "cli_commands.h"
#include "library/ratings.h"
#include "library/vote_thread.h"

#include <QFileInfo>
#include <QTextStream>
#include <condition_variable>
#include <mutex>

namespace pictavo::cli {

namespace {

int usageError(const QString &message)
{
  QTextStream(stderr) << "pictavo-cli rate: " << message
                      << "\nusage: pictavo-cli rate --data DIR [--services URL] [--key N] [--page URL]"
                         " [--account NAME] [--picture-url URL] [--title TEXT] KEY N\n";
  return 2;
}

} // namespace

int runRate(const QStringList &args)
{
  QString data;
  VoteSettings settings;
  settings.pollMs = 50; // one vote only: no pause is needed between votes
  VoteFields vote;
  QStringList positional;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i], value;
    if (!name.startsWith(u"--")) {
      positional.append(name);
      continue;
    }
    if (!TakeOptionValue(args, i, name, value)) {
      return usageError(name + QStringLiteral(" needs a value"));
    }
    if (name == u"--data") {
      data = value;
    } else if (name == u"--services") {
      settings.servicesAddress = value;
    } else if (name == u"--key") {
      bool ok = false;
      settings.serviceKey = value.toInt(&ok);
      if (!ok)
        return usageError(QStringLiteral("--key takes a whole number"));
    } else if (name == u"--page") {
      vote.pageUrl = value;
    } else if (name == u"--account") {
      vote.accountName = value;
    } else if (name == u"--picture-url") {
      vote.imageUrl = value;
    } else if (name == u"--title") {
      vote.imageName = value;
    } else {
      return usageError(QStringLiteral("unknown option ") + name);
    }
  }
  if (data.isEmpty())
    return usageError(QStringLiteral("--data is required"));
  if (!QFileInfo(data).isDir())
    return usageError(QStringLiteral("no such folder: ") + data);
  if (positional.size() != 2)
    return usageError(QStringLiteral("give the picture key and the stars"));
  vote.imageIdX = positional[0];
  bool ok = false;
  vote.stars = positional[1].toInt(&ok);
  if (!ok || vote.stars < kMinRating || vote.stars > kMaxRating)
    return usageError(QStringLiteral("the stars are a whole number from 1 to 5"));
  if (vote.imageIdX.isEmpty() || vote.imageIdX.contains(u'=') || vote.imageIdX.contains(u'|'))
    return usageError(QStringLiteral("a picture key holds no \"=\" or \"|\""));

  QTextStream out(stdout), err(stderr);
  if (ReadRating(data, vote.imageIdX) == vote.stars) {
    out << vote.imageIdX << '=' << vote.stars << " (unchanged, nothing sent)\n";
    return 0;
  }
  if (!WriteRating(data, vote.imageIdX, vote.stars)) {
    err << "pictavo-cli rate: cannot write " << RatingsDbPath(data) << '\n';
    return 1;
  }
  out << vote.imageIdX << '=' << vote.stars << '\n';
  out.flush();
  if (settings.servicesAddress.isEmpty())
    return 0;

  std::mutex m;
  std::condition_variable cv;
  bool done = false, sent = false;
  VoteHooks hooks;
  hooks.voteDone = [&](const QString &, bool wasSent) {
    std::lock_guard<std::mutex> lock(m);
    done = true;
    sent = wasSent;
    cv.notify_all();
  };
  TThreadStringList votesQueue;
  votesQueue.Add(BuildVoteLine(vote));
  TThreadVote votingThread(votesQueue, settings, hooks);
  votingThread.Resume();
  {
    std::unique_lock<std::mutex> lock(m);
    // The request has its own time-out; this bound only guards against a thread that never ends.
    cv.wait_for(lock, std::chrono::seconds(settings.timeoutSeconds * 3), [&] { return done; });
  }
  votingThread.Close();
  if (!sent) {
    err << "pictavo-cli rate: the rating is stored; the vote was not sent\n";
    return 1;
  }
  out << "vote sent\n";
  return 0;
}

} // namespace pictavo::cli
