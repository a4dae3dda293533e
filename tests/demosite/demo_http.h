#pragma once
// A small HTTP client for the demo site's tests: every request goes to 127.0.0.1 with the
// Host header naming the host the test means (www., farmN.static., services.photos.localhost).

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace pictavo::test {

struct Fetched {
  bool ok = false;          // a complete reply arrived
  int status = 0;
  QByteArray body;
  httplib::Headers headers;
  int pieces = 0;           // body pieces as the client received them

  // Returns an empty array both for a missing header and for an empty one; hasHeader tells the two
  // apart. If a name occurs more than once, only one of its values comes back.
  QByteArray header(const char *name) const
  {
    auto it = headers.find(name);
    return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
  }
  bool hasHeader(const char *name) const { return headers.find(name) != headers.end(); }
};

inline httplib::Headers hostHeaders(const QString &host, quint16 port, const QByteArray &cookie)
{
  httplib::Headers h{{"Host", QStringLiteral("%1:%2").arg(host).arg(port).toStdString()}};
  if (!cookie.isEmpty())
    h.emplace("Cookie", cookie.toStdString());
  return h;
}

inline Fetched demoGet(quint16 port, const QString &host, const QString &target,
                       const QByteArray &cookie = {})
{
  httplib::Client cli("127.0.0.1", port);
  // Any wait for data longer than 20 seconds ends the request with ok false.
  cli.set_read_timeout(20, 0);
  cli.set_url_encode(false);  // the target goes out as written, like a browser's
  Fetched f;
  const auto headers = hostHeaders(host, port, cookie);
  auto res = cli.Get(target.toStdString(), headers,
                     [&](const httplib::Response &r) {
                       // The head is recorded as soon as it arrives, so a body that is cut short
                       // or cancelled still leaves status and headers filled even though res is an
                       // error.
                       f.status = r.status;
                       f.headers = r.headers;
                       return true;
                     },
                     [&](const char *data, size_t n) {
                       // With a content receiver the body is gathered here rather than in
                       // res->body, and pieces counts callback calls, not bytes.
                       f.body.append(data, qsizetype(n));
                       ++f.pieces;
                       return true;
                     });
  f.ok = bool(res);
  if (res) {
    // On success the final status and headers replace what the response callback saw.
    f.status = res->status;
    f.headers = res->headers;
  }
  return f;
}

inline Fetched demoPage(quint16 port, const QString &target, const QByteArray &cookie = {})
{
  return demoGet(port, QStringLiteral("www.photos.localhost"), target, cookie);
}

inline Fetched toFetched(const httplib::Result &res)
{
  Fetched f;
  f.ok = bool(res);
  if (res) {
    f.status = res->status;
    f.headers = res->headers;
    // No receiver is used for these requests, so the whole body is in res->body.
    f.body = QByteArray::fromStdString(res->body);
  }
  return f;
}

inline Fetched demoPostForm(quint16 port, const QString &host, const QString &path,
                            const QList<QPair<QString, QString>> &fields)
{
  httplib::Client cli("127.0.0.1", port);
  httplib::Params params;
  for (const auto &f : fields)
    params.emplace(f.first.toStdString(), f.second.toStdString());
  // httplib sends Params as a URL-encoded form body. No cookie is sent.
  return toFetched(cli.Post(path.toStdString(), hostHeaders(host, port, {}), params));
}

inline Fetched demoPostMultipart(quint16 port, const QString &host, const QString &path,
                                 const QList<QPair<QString, QString>> &fields)
{
  httplib::Client cli("127.0.0.1", port);
  httplib::MultipartFormDataItems items;
  for (const auto &f : fields)
    items.push_back({f.first.toStdString(), f.second.toUtf8().toStdString(), "", ""});
  return toFetched(cli.Post(path.toStdString(), hostHeaders(host, port, {}), items));
}

} // namespace pictavo::test
