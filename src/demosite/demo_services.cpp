// The maker's services: page reports, ratings, feedback, crash reports and the update check.
// Every request is recorded before it is answered.

#include "demo_site_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace pictavo {
namespace {

DemoReply text(const QByteArray &body)
{
  DemoReply r;
  r.contentType = "text/plain; charset=utf-8";
  r.body = body;
  return r;
}

QByteArray updateReply(const DemoSite::State &s, const DemoPageContext &ctx)
{
  const QString lines[] = {
    QStringLiteral("[latest version]"),
    QStringLiteral("%1 build:%2").arg(s.latestVersion).arg(s.latestBuild),
    QStringLiteral("[size]"),
    QLocale(QLocale::English).toString(s.installerSize),
    QStringLiteral("[url]"),
    QStringLiteral("%1/downloads/pictavo-setup-%2.bin").arg(ctx.servicesPrefix).arg(s.latestBuild),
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

QByteArray installerBytes(qint64 size)
{
  QByteArray out(size, Qt::Uninitialized);
  quint32 x = 2463534242u;
  for (qint64 i = 0; i < size; ++i) {  // xorshift: same bytes every time
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = char(x & 0xff);
  }
  return out;
}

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

DemoReply demoRouteServices(const DemoRequest &r, DemoSite::State &s, const DemoPageContext &ctx)
{
  std::unique_lock lock(s.mutex);
  if (r.path == u"/_demo/received") {
    DemoReply reply = text(receivedJson(s.received));
    reply.contentType = "application/json";
    return reply;
  }
  s.received.append(DemoReceivedRequest{r.method, r.path, r.query, r.contentType, r.fields, r.body});
  s.changed.notify_all();

  const QString &p = r.path;
  if (p == u"/FlickrSubmitPage.aspx" || p == u"/FlickrImageVote.aspx" || p == u"/MadException.aspx")
    return text("OK");
  if (p == u"/upgrades/feedback.aspx")
    return text(s.feedbackReply);
  if (p == u"/CheckUpdates.aspx")
    return text(s.updateReply.isEmpty() ? updateReply(s, ctx) : s.updateReply);
  if (p == QStringLiteral("/downloads/pictavo-setup-%1.bin").arg(s.latestBuild)) {
    const qint64 size = s.installerSize;
    lock.unlock();
    DemoReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = installerBytes(size);
    return reply;
  }
  return DemoReply::notFound(QStringLiteral("No such service."));
}

} // namespace pictavo
