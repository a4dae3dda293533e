#pragma once
// The request and reply header objects and the proxy settings of TWinHttpX.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace pictavo {

// The standard request headers by index, a list of custom "name=value" lines and cookie lines.
class TWinHTTPRequestHeader {
public:
  static constexpr int kCount = 38;
  static constexpr int kUserAgent = 35;
  static const std::array<const char *, kCount> &Names();
  static QString DefaultUserAgent();

  TWinHTTPRequestHeader();

  QString Header(int index) const { return values_.at(size_t(index)); }
  // Fires OnChange with the index.
  void SetHeader(int index, const QString &value);
  // By name, without case; -1 for a name outside the standard set.
  static int IndexOf(const QString &name);
  QString Header(const QString &name) const;
  void SetHeader(const QString &name, const QString &value);

  QStringList CustomHeaders;
  QStringList Cookies;
  std::function<void(int index)> OnChange;

private:
  std::array<QString, kCount> values_;
};

// The headers of one reply.
class TWinHTTPResponseHeader {
public:
  static const std::array<const char *, 28> &Names();

  // Reads a raw header block: the status line, then "name: value" lines.
  void Parse(const QString &raw);
  void Clear();
  // A standard header's value (first occurrence; name without case), else empty.
  QString Header(const QString &name) const;

  QStringList CustomHeaders; // "name=value" lines of the headers outside the standard set
  QStringList Cookies;       // one entry per "Set-Cookie" line
  int StatusCode = 0;
  QString HttpProtocolVersion;
  QString ReasonPhrase;
  QString RawHeaderText;

private:
  QHash<QString, QString> standard_; // lower-case name -> value
};

struct TWinHTTPClientProxyParams {
  QString ProxyServer;
  int ProxyPort = 0;
  QString ProxyBypass;
  QString ProxyUserName;
  QString ProxyPassword;
};

} // namespace pictavo
