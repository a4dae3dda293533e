// pictavo-cli rate: rates a picture as a star click does.
//   rate --data DIR [--services URL] [--key N] [--page URL] [--account NAME] [--picture-url URL]
//        [--title TEXT] KEY N
// The rating is stored in the data folder's "pd_ratings.db". A rating equal to the stored one
// changes and sends nothing. With --services the vote goes to that rating service and the command
// waits for the answer; without it nothing is sent.

#include "cli_commands.h"
#include "command_options.h"
#include "library/ratings.h"
#include "library/vote_thread.h"

#include <QFileInfo>
#include <QTextStream>
#include <condition_variable>
#include <mutex>

namespace pictavo::cli {

int runRate(const QStringList &args)
{
  CommandLine command({"rate", "KEY N",
                       "Rates the picture KEY (id_secret) with N stars (1 to 5) as a star click does. A rating "
                       "equal to the stored one changes and sends nothing."});
  command.add({u"data"_qs, u"The data folder holding pd_ratings.db (required)."_qs, u"DIR"_qs});
  command.add({u"services"_qs, u"Send the vote to this rating service and wait for its answer."_qs, u"URL"_qs});
  command.add({u"key"_qs, u"The rating service's key for the account name."_qs, u"N"_qs});
  command.add({u"page"_qs, u"The picture's page address, sent with the vote."_qs, u"URL"_qs});
  command.add({u"account"_qs, u"The site account name, sent scrambled."_qs, u"NAME"_qs});
  command.add({u"picture-url"_qs, u"The picture file's address, sent with the vote."_qs, u"URL"_qs});
  command.add({u"title"_qs, u"The picture's title, sent with the vote."_qs, u"TEXT"_qs});
  if (const std::optional<int> status = command.parse(args))
    return *status;
  const QString data = command.value(u"data"_qs);
  VoteSettings settings;
  settings.pollMs = 50; // one vote only: no pause is needed between votes
  settings.servicesAddress = command.value(u"services"_qs);
  if (command.isSet(u"key"_qs)) {
    bool ok = false;
    settings.serviceKey = command.value(u"key"_qs).toInt(&ok);
    if (!ok)
      return command.usageError(QStringLiteral("--key takes a whole number"));
  }
  VoteFields vote;
  vote.pageUrl = command.value(u"page"_qs);
  vote.accountName = command.value(u"account"_qs);
  vote.imageUrl = command.value(u"picture-url"_qs);
  vote.imageName = command.value(u"title"_qs);
  const QStringList positional = command.positionalArguments();
  if (data.isEmpty())
    return command.usageError(QStringLiteral("--data is required"));
  if (!QFileInfo(data).isDir())
    return command.usageError(QStringLiteral("no such folder: ") + data);
  if (positional.size() != 2)
    return command.usageError(QStringLiteral("give the picture key and the stars"));
  vote.imageIdX = positional[0];
  bool ok = false;
  vote.stars = positional[1].toInt(&ok);
  if (!ok || vote.stars < kMinRating || vote.stars > kMaxRating)
    return command.usageError(QStringLiteral("the stars are a whole number from 1 to 5"));
  if (vote.imageIdX.isEmpty() || vote.imageIdX.contains(u'=') || vote.imageIdX.contains(u'|'))
    return command.usageError(QStringLiteral("a picture key holds no \"=\" or \"|\""));

  QTextStream out(stdout), err(stderr);
  if (ReadRating(data, vote.imageIdX) == vote.stars) {
    out << vote.imageIdX << '=' << vote.stars << " (unchanged, nothing sent)\n";
    return 0;
  }
  if (!WriteRating(data, vote.imageIdX, vote.stars)) {
    err << "pictavo-cli rate: cannot write " << RatingsDbPath(data) << '\n';
    return kExitSomeFailed;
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
    return kExitSomeFailed;
  }
  out << "vote sent\n";
  return 0;
}

} // namespace pictavo::cli
