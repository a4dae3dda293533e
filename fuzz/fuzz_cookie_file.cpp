// The cookie file holding anything (it lies in the data folder, where any program of the user can
// write): the jar loads it, hands out its cookies, saves them and loads the saved file again. What
// outlives the session must survive that round unchanged, and a removed cookie must be gone.

#include "fuzz_support.h"

#include "net/cookie_jar.h"

#include <QDateTime>
#include <algorithm>

using namespace pictavo;

namespace {

QString describe(const JarCookie &c)
{
  return c.domain + u'\t' + c.path + u'\t' + c.name + u'\t' + c.value + u'\t' + QString::number(c.expires) +
         (c.secure ? u"\tsecure"_qs : QString()) + (c.httpOnly ? u"\thttponly"_qs : QString());
}

QStringList described(const QList<JarCookie> &cookies, bool persistentOnly)
{
  QStringList out;
  for (const JarCookie &c : cookies) {
    if (!persistentOnly || c.expires != 0)
      out << describe(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QString path = fuzz::ScratchFolder() + QStringLiteral("/cookies.txt");
  const QString saved = fuzz::ScratchFolder() + QStringLiteral("/cookies-saved.txt");
  fuzz::PlantFile(path, fuzz::BytesOf(bytes, size));

  CookieJar jar;
  FUZZ_CHECK(jar.load(path), path);
  const QList<JarCookie> cookies = jar.cookies();
  FUZZ_CHECK(jar.netscapeLines().size() == cookies.size(), QString::number(cookies.size()));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const JarCookie &c : cookies)
    FUZZ_CHECK(c.expires == 0 || c.expires > now, describe(c));

  FUZZ_CHECK(jar.save(saved), saved);
  CookieJar again;
  FUZZ_CHECK(again.load(saved), saved);
  FUZZ_CHECK(described(again.cookies(), false) == described(cookies, true),
             described(cookies, true).join(u'\n') + u"\n--- after a save and a load:\n"_qs +
                 described(again.cookies(), false).join(u'\n'));

  if (!cookies.isEmpty()) {
    const JarCookie gone = cookies.first();
    jar.removeCookie(gone.domain, gone.path, gone.name);
    for (const JarCookie &c : jar.cookies())
      FUZZ_CHECK(!(c.domain == gone.domain && c.path == gone.path && c.name == gone.name), describe(c));
  }
  return 0;
}
