/*
 * Fills the About window's fields from the program file and the services address, formatting times
 * with AboutDateText.
 */
#include "services/about_info.h"

#include "support/file_markers.h"
#include "support/file_operations.h"

#include <QLocale>

namespace pictavo {

QString AboutDateText(const QDateTime &t)
{
  if (!t.isValid())
    return QStringLiteral("-");
  // The C locale keeps month names in English whatever the user's locale. An invalid time shows
  // "-".
  return QLocale::c().toString(t.toLocalTime(), QStringLiteral("dd/MMM/yy hh:mm:ss"));
}

QString MakerWebsiteUrl(const QString &servicesPrefix, const QString &programId)
{
  QString prefix = servicesPrefix.trimmed();
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  return prefix.isEmpty() ? QString() : prefix + QStringLiteral("/?ref=") + programId;
}

AboutInfo ReadAboutInfo(const QString &exeFilePath, const QString &servicesPrefix)
{
  AboutInfo info;
  info.productTitle = kProductTitle;
  info.versionText = FileVersionText(exeFilePath);
  info.programDate = QStringLiteral("Program Date : ") + AboutDateText(ExeLinkDate(exeFilePath));
  info.installationDate = QStringLiteral("Installation Date : ") + AboutDateText(FileDateTime(exeFilePath));
  info.websiteUrl = MakerWebsiteUrl(servicesPrefix, QStringLiteral("pictavo"));
  return info;
}

} // namespace pictavo
