/*
 * Builds the six-field "|"-joined vote line and splits it back into its fields.
 */
#include "library/ratings_vote_line.h"

namespace pictavo {

namespace {

QString oneLine(QString s)
{
  // CRLF is replaced first, so the pair becomes one blank rather than two.
  s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s;
}

} // namespace

QString BuildVoteLine(const VoteFields &vote)
{
  QString name = vote.imageName;
  // Only the title's "|" is replaced; a "|" in any other field yields more than six pieces.
  name.replace(u'|', u'.');
  return QStringList{oneLine(vote.imageIdX),    QString::number(vote.stars), oneLine(vote.pageUrl),
                     oneLine(vote.accountName), oneLine(vote.imageUrl),      oneLine(name)}
      .join(u'|');
}

std::optional<QStringList> SplitVoteLine(const QString &line)
{
  // An empty line splits into one piece and is refused.
  QStringList pieces = line.split(u'|');
  if (pieces.size() != 6)
    return std::nullopt;
  return pieces;
}

} // namespace pictavo
