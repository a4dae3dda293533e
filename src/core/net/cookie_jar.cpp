#include "net/cookie_jar.h"

#include "net/curl_global.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace pictavo {

struct CookieJarLocking {
  static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
  {
    static_cast<CookieJar *>(user)->shareLocks_.at(static_cast<size_t>(data)).lock();
  }
  static void unlock(CURL *, curl_lock_data data, void *user)
  {
    static_cast<CookieJar *>(user)->shareLocks_.at(static_cast<size_t>(data)).unlock();
  }
};

namespace {

const char kFileHeader[] = "# Netscape HTTP Cookie File\n"
                           "# Written by Pictavo; cookies of the sessions it shares with its browser.\n\n";
const char kHttpOnlyPrefix[] = "#HttpOnly_";

QString boolField(bool value)
{
  return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Tabs and line breaks would split a line of the file format into other fields or other cookies.
bool fitsOneLine(const QString &text)
{
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return false;
  return true;
}

// libcurl takes a line that begins with "Set-Cookie:" for a reply's header, and lists a domain that
// begins with two dots with one: such a cookie could never be found again by the names it was
// stored under, nor removed. Neither is a host name.
bool storableDomain(const QString &domain)
{
  return !domain.isEmpty() && fitsOneLine(domain) && !domain.contains(u' ') && !domain.startsWith(u"..") &&
         !domain.startsWith(u"Set-Cookie:", Qt::CaseInsensitive);
}

bool parseLine(QString line, JarCookie *cookie)
{
  if (line.startsWith(QLatin1String(kHttpOnlyPrefix))) {
    cookie->httpOnly = true;
    line.remove(0, int(sizeof kHttpOnlyPrefix) - 1);
  }
  const QStringList f = line.split(u'\t');
  if (f.size() < 7 || f[0].startsWith(u'#'))
    return false;
  cookie->domain = f[0];
  if (f[1] == u"TRUE" && !cookie->domain.startsWith(u'.'))
    cookie->domain.prepend(u'.');
  cookie->path = f[2];
  cookie->secure = f[3] == u"TRUE";
  cookie->expires = f[4].toLongLong();
  cookie->name = f[5];
  cookie->value = f[6];
  return true;
}

bool expired(const JarCookie &c, qint64 now)
{
  return c.expires != 0 && c.expires <= now;
}

} // namespace

CookieJar::CookieJar()
{
  EnsureCurlGlobalInit();
  share_ = curl_share_init();
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieJarLocking::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieJarLocking::unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  handle_ = curl_easy_init();
  curl_easy_setopt(handle_, CURLOPT_SHARE, share_);
}

CookieJar::~CookieJar()
{
  curl_easy_cleanup(handle_);
  curl_share_cleanup(share_);
}

void CookieJar::addLine(const QByteArray &line)
{
  std::lock_guard guard(handleLock_);
  curl_easy_setopt(handle_, CURLOPT_COOKIELIST, line.constData());
}

void CookieJar::setCookie(const JarCookie &c)
{
  if (c.name.isEmpty() || !storableDomain(c.domain) || !fitsOneLine(c.path) || !fitsOneLine(c.name) ||
      !fitsOneLine(c.value))
    return;
  const bool subdomains = c.domain.startsWith(u'.');
  const QString line = (c.httpOnly ? QLatin1String(kHttpOnlyPrefix) : QLatin1String()) + c.domain + u'\t' +
                       boolField(subdomains) + u'\t' + (c.path.isEmpty() ? QStringLiteral("/") : c.path) +
                       u'\t' + boolField(c.secure) + u'\t' + QString::number(c.expires) + u'\t' + c.name +
                       u'\t' + c.value;
  addLine(line.toUtf8());
}

void CookieJar::removeCookie(const QString &domain, const QString &path, const QString &name)
{
  JarCookie gone;
  gone.domain = domain;
  gone.path = path;
  gone.name = name;
  gone.expires = 1; // long past: replaces the cookie and is dropped at the next look-up
  setCookie(gone);
}

void CookieJar::clear()
{
  addLine("ALL");
}

QStringList CookieJar::netscapeLines() const
{
  QStringList lines;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  std::lock_guard guard(handleLock_);
  curl_slist *list = nullptr;
  if (curl_easy_getinfo(handle_, CURLINFO_COOKIELIST, &list) != CURLE_OK)
    return lines;
  for (curl_slist *item = list; item; item = item->next) {
    const QString line = QString::fromUtf8(item->data);
    JarCookie c;
    if (parseLine(line, &c) && !expired(c, now))
      lines << line;
  }
  curl_slist_free_all(list);
  return lines;
}

QList<JarCookie> CookieJar::cookies() const
{
  QList<JarCookie> out;
  for (const QString &line : netscapeLines()) {
    JarCookie c;
    if (parseLine(line, &c))
      out << c;
  }
  return out;
}

bool CookieJar::load(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    // Only the line break goes: a blank at the end is the value's own, as save wrote it.
    while (line.endsWith('\n') || line.endsWith('\r'))
      line.chop(1);
    JarCookie c;
    // Stored as setCookie stores any cookie, not as the file spells it: a field the format cannot
    // hold is refused here too, and bytes that are no UTF-8 are kept as the cookie's text names
    // them, so the cookie can later be found and removed by that text.
    if (!line.isEmpty() && parseLine(QString::fromUtf8(line), &c) && !expired(c, now))
      setCookie(c);
  }
  return true;
}

bool CookieJar::save(const QString &path) const
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // Before the first byte, so the cookies are never readable by others, not even for a moment.
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  file.write(kFileHeader);
  for (const QString &line : netscapeLines()) {
    JarCookie c;
    if (parseLine(line, &c) && c.expires != 0)
      file.write(line.toUtf8() + '\n');
  }
  return file.commit();
}

} // namespace pictavo
