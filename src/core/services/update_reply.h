#pragma once
// The update service's reply and what the Live Update window makes of it: the sections, the build
// numbers compared, the size as the user reads it, and the address the check asks.
//
// The reply is INI-style text, CR LF, one section a name in brackets:
//   [latest version]  1.0.3 build:57
//   [size]            2,500,000            (bytes of the update package; "," groups thousands)
//   [url]             http://.../pictavo-1.0.3-linux-amd64.tar.gz
//   [sha256]          64 hex digits of the package's SHA-256
//   [release notes]   free text, several lines
// A package is installed only when its size and SHA-256 are the announced ones, so a reply without
// [sha256] can be shown but its package never installed.

#include <QString>
#include <QStringList>

namespace pictavo {

inline const QString kUpdateServicePath = QStringLiteral("/CheckUpdates.aspx");
inline const QString kUpdateWindowTitle = QStringLiteral("Orvane Pictavo");
inline const QString kLatestVersionMarker = QStringLiteral("latest version");

// The update service address for a services address: path and "app=orvane_pictavo"; empty when
// there is no services address.
QString UpgradeUrlFor(const QString &servicesPrefix);

// The text after the first "build:", trimmed, as a number; 0 when it is none.
int BuildNumber(const QString &versionText);

// The address of one check: "&" (or "?" when the address has none yet), "build=" and the version
// text, every blank written as %20.
QString UpdateCheckAddress(const QString &upgradeUrl, const QString &versionText);

// Whether a reply is worth reading at all: it holds "latest version" somewhere.
bool IsUpdateReply(const QString &reply);

enum class BuildComparison { PreRelease, Latest, Newer };

struct UpdateReply {
  QString latestVersion; // the "latest version" section; empty: no usable reply
  qint64 size = 0;       // bytes; 0 when the section is missing or no number
  QString url;           // the first line of "url"
  QString sha256;        // lower-case hex; empty when the reply has none
  QString releaseNotes;  // lines joined by CR LF

  bool valid() const { return !latestVersion.isEmpty(); }
  int build() const { return BuildNumber(latestVersion); }
  bool operator==(const UpdateReply &) const = default;
};

UpdateReply ReadUpdateReply(const QString &reply);

// "2.38 MB" above 1048575 bytes, else "684 KB".
QString UpdateSizeText(qint64 bytes);

BuildComparison CompareBuilds(int localBuild, int remoteBuild);

// The name the downloaded package gets in the temp folder: the address's text after its last "/", at
// most 50 characters, made a safe file name (the address comes from outside: no "/" and no ".." get
// through); "pictavo-update.tar.gz" when nothing usable is left.
QString UpdatePackageFileName(const QString &url);

} // namespace pictavo
