/*
 * Sets up the browser profile, which keeps its data in an owner-only folder under the data folder,
 * and mirrors the browser's cookies into the shared jar. JarCookieFromNetworkCookie converts each
 * cookie, and BrowserCookieBridge applies every add or remove reported by the profile's cookie
 * store. The store's signals are connected before the saved cookies are loaded, so those are
 * copied too.
 */
#include "recognition/browser_cookie_bridge.h"

#include <QDir>
#include <QFile>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace pictavo {

QWebEngineProfile *CreateBrowserProfile(const QString &dataFolder, QObject *parent)
{
  // The folder is dataFolder/browser; mkpath also creates missing parents, and its result is not
  // checked.
  const QString folder = QDir(dataFolder).filePath(QString::fromUtf16(kBrowserStorageName));
  QDir().mkpath(folder);
  // The browser's cookies are the user's sessions: readable by the owner only.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A profile with a non-empty storage name is disk-based; the same name is used for the folder.
  auto *profile = new QWebEngineProfile(QString::fromUtf16(kBrowserStorageName), parent);
  profile->setPersistentStoragePath(folder);
  profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
  profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  // Session cookies are written to disk as well, so they survive a restart.
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  return profile;
}

JarCookie JarCookieFromNetworkCookie(const QNetworkCookie &cookie, const QUrl &origin)
{
  JarCookie c;
  c.domain = cookie.domain();
  // The bridge passes no origin, so a cookie without a domain gets an empty one here and is then
  // dropped by the bridge's check.
  if (c.domain.isEmpty())
    c.domain = origin.host();
  c.path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
  c.name = QString::fromUtf8(cookie.name());
  c.value = QString::fromUtf8(cookie.value());
  c.secure = cookie.isSecure();
  c.httpOnly = cookie.isHttpOnly();
  // An expiry of 0 marks a session cookie; any other value is seconds since the epoch.
  c.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  return c;
}

BrowserCookieBridge::BrowserCookieBridge(QWebEngineProfile *profile, CookieJarPtr jar, QObject *parent)
    : QObject(parent), profile_(profile), jar_(std::move(jar))
{
  QWebEngineCookieStore *store = profile->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &BrowserCookieBridge::cookieAdded);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &BrowserCookieBridge::cookieRemoved);
  // The cookies kept on disk from earlier runs arrive through cookieAdded as well.
  store->loadAllCookies();
}

void BrowserCookieBridge::cookieAdded(const QNetworkCookie &cookie)
{
  if (!jar_)
    return;
  const JarCookie c = JarCookieFromNetworkCookie(cookie);
  // Cookies without a domain or a name are neither copied nor signalled.
  if (c.domain.isEmpty() || c.name.isEmpty())
    return;
  jar_->setCookie(c);
  emit cookieCopied(c.name, true);
}

void BrowserCookieBridge::cookieRemoved(const QNetworkCookie &cookie)
{
  if (!jar_)
    return;
  const JarCookie c = JarCookieFromNetworkCookie(cookie);
  if (c.domain.isEmpty() || c.name.isEmpty())
    return;
  // Removal matches on domain, path and name only; the value plays no part.
  jar_->removeCookie(c.domain, c.path, c.name);
  emit cookieCopied(c.name, false);
}

} // namespace pictavo
