#pragma once
// The vote line: what a new rating sends to the rating service, queued in votesQueue as six fields
// joined by "|".

#include <QString>
#include <QStringList>
#include <optional>

namespace pictavo {

struct VoteFields {
  QString imageIdX; // picture id "_" secret
  int stars = 0;
  QString pageUrl;     // the browser's current address
  QString accountName; // siteUserName; empty when none
  QString imageUrl;    // the source address the saver would pick, or empty
  QString imageName;   // the picture's title
};

// The six fields joined by "|"; a "|" in the title becomes ".", line breaks anywhere become blanks
// (a queue line is one line). A "|" left in another field makes the line unsendable, as it is
// meant to be: SplitVoteLine refuses it.
QString BuildVoteLine(const VoteFields &vote);

// The six pieces of a vote line; nothing when it does not split into exactly six.
std::optional<QStringList> SplitVoteLine(const QString &line);

} // namespace pictavo
