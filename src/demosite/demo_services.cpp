// The maker's services: page reports, ratings, feedback, crash reports and the update check.
// Every request is recorded before it is answered.

#include "demo_pictures.h"
#include "demo_site_state.h"

#include "services/bundle_archive.h"
#include "services/update_package.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace pictavo {
namespace {

// Wraps a body as a UTF-8 plain-text reply with the default status.
DemoReply text(const QByteArray &body)
{
  DemoReply r;
  r.contentType = "text/plain; charset=utf-8";
  r.body = body;
  return r;
}

// The address embeds the latest build, so changing the build moves the package. For example, build
// 42 ends in "-42.tar.gz", and the old address then gives 404.
QString packagePath(const DemoSite::State &s)
{
  return QStringLiteral("/downloads/pictavo-update-%1.tar.gz").arg(s.latestBuild);
}

// A bundle as the packaging makes it, in small: the folder "pictavo" with a program that says which
// build it is, an icon (one of the demo pictures) and the manifest.
QByteArray demoPackage(const QString &version, int build)
{
  const QByteArray program = QStringLiteral("#!/bin/sh\necho \"Pictavo %1 build:%2 (the demo site's update)\"\n")
                                 .arg(version)
                                 .arg(build)
                                 .toUtf8();
  // The catalogue must hold at least one picture, because its first picture's "m" file is packed
  // as the icon.
  return PackBundleArchive(
      {{QStringLiteral("pictavo/pictavo"), program, true},
       {QStringLiteral("pictavo/icons/pictavo.jpg"), demoPictureBytes(demoCatalogue().pictures.first(), QStringLiteral("m")), false},
       {QStringLiteral("pictavo/pictavo.manifest"), "pictavo\nicons/pictavo.jpg\npictavo.manifest\n", false}});
}

// Under the state's lock.
const QByteArray &updatePackage(DemoSite::State &s)
{
  // A package set through setUpdatePackage always wins. Otherwise the generated package is rebuilt
  // only when the "version build" key changes, for example from "2.1 41" to "2.1 42".
  if (!s.updatePackage.isEmpty())
    return s.updatePackage;
  const QString key = s.latestVersion + u' ' + QString::number(s.latestBuild);
  if (s.generatedPackageKey != key) {
    s.generatedPackage = demoPackage(s.latestVersion, s.latestBuild);
    s.generatedPackageKey = key;
  }
  return s.generatedPackage;
}

// Lines are joined with CRLF. The size uses English digit grouping (1234567 becomes "1,234,567").
// The url and sha256 describe the same bytes that the package path serves, because both come from
// updatePackage.
QByteArray updateReply(DemoSite::State &s, const DemoPageContext &ctx)
{
  const QByteArray &package = updatePackage(s);
  const QString lines[] = {
    QStringLiteral("[latest version]"),
    QStringLiteral("%1 build:%2").arg(s.latestVersion).arg(s.latestBuild),
    QStringLiteral("[size]"),
    QLocale(QLocale::English).toString(package.size()),
    QStringLiteral("[url]"),
    ctx.servicesPrefix + packagePath(s),
    QStringLiteral("[sha256]"),
    BytesSha256(package),
    QStringLiteral("[release notes]"),
    QStringLiteral("Build %1 of the demo update.").arg(s.latestBuild),
    QStringLiteral("- Faster thumbnails"),
    QStringLiteral("- Fixes for long file names"),
  };
  QString out;
  for (const QString &l : lines)
    out += l + QStringLiteral("\r\n");
  return out.toUtf8();
}

// Fields keep their order and duplicates as name/value pairs. Each body is cut to its first 65536
// bytes and decoded as UTF-8.
QByteArray receivedJson(const QList<DemoReceivedRequest> &list)
{
  QJsonArray array;
  for (const DemoReceivedRequest &r : list) {
    QJsonArray fields;
    for (const auto &f : r.fields)
      fields.append(QJsonObject{{QStringLiteral("name"), f.first}, {QStringLiteral("value"), f.second}});
    array.append(QJsonObject{{QStringLiteral("method"), r.method},
                             {QStringLiteral("path"), r.path},
                             {QStringLiteral("query"), r.query},
                             {QStringLiteral("content_type"), QString::fromUtf8(r.contentType)},
                             {QStringLiteral("fields"), fields},
                             {QStringLiteral("body"), QString::fromUtf8(r.body.left(65536))}});
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace

// Returns the first field with that name, or an empty string when there is none.
QString DemoReceivedRequest::field(const QString &name) const
{
  for (const auto &f : fields) {
    if (f.first == name)
      return f.second;
  }
  return {};
}

QStringList DemoReceivedRequest::fieldNames() const
{
  QStringList out;
  for (const auto &f : fields)
    out << f.first;
  return out;
}

// The whole handler runs under the state's mutex, including package generation. /_demo/received is
// answered before anything is recorded, so reading the log never adds to it.
DemoReply demoRouteServices(const DemoRequest &r, DemoSite::State &s, const DemoPageContext &ctx)
{
  std::unique_lock lock(s.mutex);
  if (r.path == u"/_demo/received") {
    DemoReply reply = text(receivedJson(s.received));
    reply.contentType = "application/json";
    return reply;
  }
  // Every other request is logged first. notify_all then wakes waitForReceived.
  s.received.append(DemoReceivedRequest{r.method, r.path, r.query, r.contentType, r.fields, r.body});
  s.changed.notify_all();

  const QString &p = r.path;
  if (p == u"/FlickrSubmitPage.aspx" || p == u"/FlickrImageVote.aspx" || p == u"/MadException.aspx")
    return text("OK");
  if (p == u"/upgrades/feedback.aspx")
    return text(s.feedbackReply);
  // A reply set through setUpdateReply replaces the generated one whenever it is not empty.
  if (p == u"/CheckUpdates.aspx")
    return text(s.updateReply.isEmpty() ? updateReply(s, ctx) : s.updateReply);
  // The path is compared with the current build's address on each request.
  if (p == packagePath(s)) {
    DemoReply reply;
    reply.contentType = "application/gzip";
    reply.body = updatePackage(s);
    return reply;
  }
  if (p == u"/")
    return DemoReply::html(QStringLiteral("<html><head><title>Orvane Software</title></head><body><h1>Orvane "
                                          "Software</h1><p>The maker's site on the demo services host.</p></body></html>\n"));
  return DemoReply::notFound(QStringLiteral("No such service."));
}

} // namespace pictavo
