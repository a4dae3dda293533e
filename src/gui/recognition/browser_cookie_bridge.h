#pragma once
// The browser's cookies for every transfer of the program. The browser profile keeps its cookies,
// cache and site data in a folder under the data folder; BrowserCookieBridge copies each cookie
// the browser adds or removes into the core CookieJar, to which every TIEHttp and TWinHttpX is
// attached, so the workers' transfers carry the user's session (signed in, approved pictures).
//
// Cookie values are secrets of the user's sessions: nothing here logs them.

#include "net/cookie_jar.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace pictavo {

// The folder under the data folder where the browser keeps its data.
inline constexpr char16_t kBrowserStorageName[] = u"browser";

// A profile that keeps its cookies (session cookies too, so a sign-in survives a restart, as it
// did in the old browser), cache and site data in dataFolder/"browser" (created, owner-only).
QWebEngineProfile *CreateBrowserProfile(const QString &dataFolder, QObject *parent = nullptr);

// The jar's form of a browser cookie; a cookie without domain takes the host of originUrl.
JarCookie JarCookieFromNetworkCookie(const QNetworkCookie &cookie, const QUrl &origin = {});

class BrowserCookieBridge : public QObject {
  Q_OBJECT
public:
  // Starts copying at once, including the cookies the profile loads from disk.
  BrowserCookieBridge(QWebEngineProfile *profile, CookieJarPtr jar, QObject *parent = nullptr);

  CookieJarPtr jar() const { return jar_; }

signals:
  // After each copied change (for tests and for a caller that saves the jar).
  void cookieCopied(const QString &name, bool added);

private:
  void cookieAdded(const QNetworkCookie &cookie);
  void cookieRemoved(const QNetworkCookie &cookie);

  QPointer<QWebEngineProfile> profile_;
  CookieJarPtr jar_;
};

} // namespace pictavo
