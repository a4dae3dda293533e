#pragma once
// The cookies every transfer of the program shares with the embedded browser.

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace pictavo {

// One cookie as the browser's cookie store hands it over.
struct JarCookie {
  QString domain; // "example.com" or ".example.com" (the dot: sent to subdomains too)
  QString path = QStringLiteral("/");
  QString name;
  QString value;
  bool secure = false;
  bool httpOnly = false;
  qint64 expires = 0; // seconds since 1970 (UTC); 0: a session cookie
};

// A thread-safe cookie store backed by libcurl's shared cookie engine: every TIEHttp and TWinHttpX
// attached to it sends the cookies that match their address and stores what replies set, and any
// thread may add or remove cookies at any time. It is kept on disk in the Netscape cookie-file format
// (the format of curl and wget), readable by the owner only.
//
// Cookie names and values are secrets of the user's sessions: nothing here ever writes them to a log.
class CookieJar {
public:
  CookieJar();
  ~CookieJar();
  CookieJar(const CookieJar &) = delete;
  CookieJar &operator=(const CookieJar &) = delete;

  // Adds or replaces (same domain, path and name) one cookie; an expiry in the past removes it.
  void setCookie(const JarCookie &cookie);
  void removeCookie(const QString &domain, const QString &path, const QString &name);
  void clear();
  // Every live cookie as a Netscape cookie-file line ("#HttpOnly_" prefix for http-only ones).
  QStringList netscapeLines() const;
  QList<JarCookie> cookies() const;

  // Replaces nothing: adds the cookies of a Netscape cookie file. False when the file cannot be read.
  bool load(const QString &path);
  // Writes the cookies that outlive the session (those with an expiry), atomically, mode 0600.
  bool save(const QString &path) const;

  // For the transfer components: the libcurl share their easy handles attach to.
  CURLSH *share() const { return share_; }

private:
  void addLine(const QByteArray &line);

  CURLSH *share_ = nullptr;
  // One lock per kind of data libcurl shares; libcurl asks for them by number.
  std::array<std::mutex, 8> shareLocks_;
  // The jar's own easy handle reads and writes the shared cookies for callers outside a transfer.
  CURL *handle_ = nullptr;
  mutable std::mutex handleLock_;

  friend struct CookieJarLocking;
};

using CookieJarPtr = std::shared_ptr<CookieJar>;

} // namespace pictavo
