#pragma once
// What the About window shows, read from a program file: its version text, its build time and its
// last-write time (when it was installed), and the address of the maker's website.

#include <QDateTime>
#include <QString>

namespace pictavo {

inline const QString kProductTitle = QStringLiteral("Orvane Pictavo");

struct AboutInfo {
  QString productTitle;
  QString versionText;      // FileVersionText
  QString programDate;      // "Program Date : " and the build time, or "-" when the file has none
  QString installationDate; // "Installation Date : " and the file's last-write time
  QString websiteUrl;       // empty: no website to offer
};

// "dd/MMM/yy hh:nn:ss" with English month names, in local time: 06/May/10 14:03:09.
QString AboutDateText(const QDateTime &t);

// The maker's website is the host of its services: servicesPrefix + "/?ref=" + programId ("pictavo"
// in the About window).
QString MakerWebsiteUrl(const QString &servicesPrefix, const QString &programId);

AboutInfo ReadAboutInfo(const QString &exeFilePath, const QString &servicesPrefix);

} // namespace pictavo
