/*
 * Builds the update check address and parses the service's INI-style reply into an UpdateReply.
 * From that reply it derives what the update window shows: the build comparison, a readable size
 * and a file name for the download.
 */
#include "services/update_reply.h"

#include "support/delimited_text.h"
#include "support/file_names.h"
#include "support/ini_text.h"
#include "support/stamps_numbers.h"
#include "support/text_search.h"

namespace pictavo {

QString UpgradeUrlFor(const QString &servicesPrefix)
{
  QString prefix = servicesPrefix.trimmed();
  // Trailing slashes go so that appending the service path does not leave a doubled slash.
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  if (prefix.isEmpty())
    return QString();
  return prefix + kUpdateServicePath + QStringLiteral("?app=orvane_pictavo");
}

int BuildNumber(const QString &versionText)
{
  const qsizetype at = versionText.indexOf(QStringLiteral("build:"));
  if (at < 0)
    return 0;
  bool ok = false;
  // Six is the length of "build:"; "1.0.3 build:57" gives 57, and "build:" followed by no digits
  // gives 0.
  const int n = Trim(QStringView(versionText).mid(at + 6)).toInt(&ok);
  return ok ? n : 0;
}

QString UpdateCheckAddress(const QString &upgradeUrl, const QString &versionText)
{
  // A version "1.0.3 build:57" on an address already holding "?" appends
  // "&build=1.0.3%20build:57"; only blanks are encoded.
  QString address = upgradeUrl + (upgradeUrl.contains(u'?') ? u'&' : u'?') + QStringLiteral("build=") + versionText;
  return address.replace(u' ', QStringLiteral("%20"));
}

bool IsUpdateReply(const QString &reply)
{
  return reply.contains(kLatestVersionMarker);
}

UpdateReply ReadUpdateReply(const QString &reply)
{
  const QStringList lines = SplitLines(reply);
  auto section = [&](const QString &name) { return ReadIniSectionText(lines, name, false); };
  UpdateReply r;
  r.latestVersion = section(kLatestVersionMarker);
  bool ok = false;
  // "2,500,000" loses its commas and becomes 2500000; a missing, zero or unparsable size ends up
  // 0.
  const qint64 size = DigitsOnly(section(QStringLiteral("size")).remove(u',')).toLongLong(&ok);
  r.size = ok && size > 0 ? size : 0;
  r.url = Trim(SplitLines(section(QStringLiteral("url"))).value(0));
  r.sha256 = LowerAscii(Trim(section(QStringLiteral("sha256"))));
  r.releaseNotes = section(QStringLiteral("release notes"));
  return r;
}

QString UpdateSizeText(qint64 bytes)
{
  if (bytes > 1048575)
    return FormatNumber(2, double(bytes) / 1048576.0) + QStringLiteral(" MB");
  return FormatNumber(0, double(bytes) / 1024.0) + QStringLiteral(" KB");
}

BuildComparison CompareBuilds(int localBuild, int remoteBuild)
{
  if (remoteBuild < localBuild)
    return BuildComparison::PreRelease;
  if (remoteBuild == localBuild)
    return BuildComparison::Latest;
  return BuildComparison::Newer;
}

QString UpdatePackageFileName(const QString &url)
{
  const QString name = SafeFileName(url.mid(url.lastIndexOf(u'/') + 1).left(50));
  // SafeFileName turns "/" into "_" but keeps dots, so "." and ".." are caught here; an address
  // ending in "/" leaves an empty name.
  if (name.isEmpty() || name == u"." || name == u"..")
    return QStringLiteral("pictavo-update.tar.gz");
  return name;
}

} // namespace pictavo
