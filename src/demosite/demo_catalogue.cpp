/*
 * Builds the demo site's catalogue from fixed rules and answers lookups on it. build() derives
 * each picture's id, secret, server, farm, title, tags and sizes from its account and position. It
 * then derives sets, favorites and groups from those pictures, and adds the optional bulk account
 * last, so bulk pictures land in no set, favorites list or group. demoCatalogue() runs build()
 * once and keeps the result, so a count passed to demoCatalogueAddBulkAccount() counts only when
 * it comes before that first call.
 */
#include "demo_catalogue.h"

#include <QCryptographicHash>

#include <atomic>

namespace pictavo {
namespace {

// One account's generation rule: count is its number of pictures, markup the picture page markup
// given to all of them, privateIndex the photostream position of its one private picture.
struct AccountRule {
  const char *name;
  const char *displayName;
  const char *nsid;
  int count;
  int markup;        // 0: alternate by picture
  int privateIndex;  // -1: none
};

// Two accounts use one markup throughout and have one private picture each; northwind alternates
// markup by picture and has none.
const AccountRule kAccounts[] = {
  {"harbourlight", "Harbour Light", "41000001@N01", 64, 1, 4},
  {"mira_k", "Mira K.", "41000002@N01", 61, 2, 7},
  {"northwind", "Northwind", "41000003@N01", 66, 0, -1},
};

// Titles carry the characters the file-naming rules must cope with: non-ASCII letters in
// several scripts, an apostrophe, a double quote, "|", "/" and ":".
const char16_t *const kTitleStems[] = {
  u"Harbour at dusk", u"Café crème à l'aube", u"The \"blue\" door", u"North | South",
  u"Before/After", u"Time: 5 pm", u"夕焼けの港", u"Zürich Straße", u"Fishing boats",
  u"Winter light", u"Mira's boat", u"Old lighthouse", u"Night market", u"Ελληνικό νησί",
  u"Rainy street", u"Крыши города", u"Morning fog", u"Red kite", u"Waves", u"Family picnic",
};

const char *const kTags[] = {"harbour", "night", "boats", "winter", "family", "city", "sea", "light"};

// Atomic so that the write in demoCatalogueAddBulkAccount() and the one read in build() need no
// lock.
std::atomic<int> bulkPictureCount{0};

// First length lower-case hex digits of the MD5 of seed; the same seed gives the same digits in
// every run, which keeps secrets and servers stable across starts.
QString hexOf(const QString &seed, int length)
{
  return QString::fromLatin1(
      QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex().left(length));
}

DemoCatalogue build()
{
  DemoCatalogue c;
  for (const char *t : kTags)
    c.tagNames << QString::fromLatin1(t);
  const int stemCount = int(std::size(kTitleStems));

  for (int a = 0; a < int(std::size(kAccounts)); ++a) {
    const AccountRule &rule = kAccounts[a];
    DemoAccount account;
    account.name = QString::fromLatin1(rule.name);
    account.displayName = QString::fromLatin1(rule.displayName);
    account.nsid = QString::fromLatin1(rule.nsid);
    for (int i = 0; i < rule.count; ++i) {
      DemoPicture p;
      p.index = i;
      p.account = account.name;
      // The newest picture (i = 0) gets the highest id: for harbourlight (a = 0, count 64), i = 0
      // gives 4100000000 + 1000000 + 64 × 1013 = 4101064832, and i = 63 gives 4101001013. At most
      // 66 steps of 1013 stay below 1000000, so two accounts never share an id.
      p.id = QString::number(4100000000LL + (a + 1) * 1000000LL + qint64(rule.count - i) * 1013LL);
      p.secret = hexOf(QStringLiteral("secret:") + p.id, 10);
      // h is at most 0xFFFFFF, so server lands in 1000..9998 and farm in 1..9.
      const uint h = hexOf(QStringLiteral("server:") + p.id, 6).toUInt(nullptr, 16);
      p.server = QString::number(1000 + h % 8999);
      p.farm = 1 + int(h % 9);
      // 7 and 20 share no factor, so every 20 consecutive pictures of an account use each stem
      // once; for mira_k (a = 1), i = 2 picks stem (14 + 3) % 20 = 17, giving "Red kite 3".
      p.title = QString::fromUtf16(kTitleStems[(i * 7 + a * 3) % stemCount]) + u' '
                + QString::number(i + 1);
      p.tags << c.tagNames[i % c.tagNames.size()];
      const QString second = c.tagNames[(i * 3 + 1) % c.tagNames.size()];
      if (!p.tags.contains(second))
        p.tags << second;
      // The original is missing when i % 5 == 3; the i % 11 == 7 case below clears both flags, so
      // i = 18 keeps only t, m and medium.
      p.hasOriginal = i % 5 != 3;
      p.hasLarge = true;
      if (i % 11 == 7) {  // only the medium size exists
        p.hasLarge = false;
        p.hasOriginal = false;
      }
      p.originalExt = (i % 6 == 2) ? QStringLiteral("png") : QStringLiteral("jpg");
      p.portrait = i % 4 == 1;
      p.markup = rule.markup != 0 ? rule.markup : 1 + i % 2;
      p.isPrivate = i == rule.privateIndex;
      account.pictures << int(c.pictures.size());
      c.pictures << p;
    }
    c.accounts << account;
  }

  for (int a = 0; a < c.accounts.size(); ++a) {
    DemoAccount &account = c.accounts[a];
    for (int k = 0; k < 2; ++k) {
      DemoSet set;
      // The id is 10 fixed digits plus a*10+k+1 padded to 4, so mira_k's second set is
      // 72157600000012. Set 0 holds the first 30 photostream pictures and set 1 positions 0, 3, 6
      // and so on; neither skips private pictures.
      set.id = QStringLiteral("7215760000%1").arg(a * 10 + k + 1, 4, 10, QLatin1Char('0'));
      set.account = account.name;
      set.title = k == 0 ? QStringLiteral("Best of ") + account.displayName : QStringLiteral("Every third frame");
      for (int n = 0; n < account.pictures.size(); ++n) {
        if ((k == 0 && n < 30) || (k == 1 && n % 3 == 0))
          set.pictures << account.pictures[n];
      }
      c.sets << set;
    }
    // Favorites are every public picture at a position divisible by 4 of each other account, in
    // account order.
    for (int b = 0; b < c.accounts.size(); ++b) {
      if (b == a)
        continue;
      for (int idx : c.accounts[b].pictures) {
        if (c.pictures[idx].index % 4 == 0 && !c.pictures[idx].isPrivate)
          account.favorites << idx;
      }
    }
  }

  DemoGroup harbours{QStringLiteral("harbours"), QStringLiteral("Harbours of the world"), false, {}};
  DemoGroup nightSky{QStringLiteral("night_sky"), QStringLiteral("Night sky"), true, {}};
  // Groups take public pictures only: even positions for harbours, multiples of 5 for night_sky.
  for (int idx = 0; idx < c.pictures.size(); ++idx) {
    const DemoPicture &p = c.pictures[idx];
    if (p.isPrivate)
      continue;
    if (p.index % 2 == 0)
      harbours.pictures << idx;
    if (p.index % 5 == 0)
      nightSky.pictures << idx;
  }
  c.groups << harbours << nightSky;

  // Bulk pictures reuse the id, secret and server rules under base 4900000000, with one tag,
  // medium sizes only and markup alternating by position.
  if (const int bulk = bulkPictureCount.load(); bulk > 0) {
    DemoAccount account;
    account.name = QStringLiteral("bulk");
    account.displayName = QStringLiteral("Bulk");
    account.nsid = QStringLiteral("41000009@N01");
    for (int i = 0; i < bulk; ++i) {
      DemoPicture p;
      p.index = i;
      p.account = account.name;
      p.id = QString::number(4900000000LL + qint64(bulk - i) * 1013LL);
      p.secret = hexOf(QStringLiteral("secret:") + p.id, 10);
      const uint h = hexOf(QStringLiteral("server:") + p.id, 6).toUInt(nullptr, 16);
      p.server = QString::number(1000 + h % 8999);
      p.farm = 1 + int(h % 9);
      p.title = QStringLiteral("Bulk picture ") + QString::number(i + 1);
      p.tags << c.tagNames[i % c.tagNames.size()];
      p.hasLarge = false;
      p.hasOriginal = false;
      p.originalExt = QStringLiteral("jpg");
      p.markup = 1 + i % 2;
      account.pictures << int(c.pictures.size());
      c.pictures << p;
    }
    c.accounts << account;
  }
  return c;
}

} // namespace

// These lookups are linear scans; the pointer points into the catalogue's own list, or is null
// when nothing matches.
const DemoPicture *DemoCatalogue::pictureById(const QString &id) const
{
  for (const DemoPicture &p : pictures) {
    if (p.id == id)
      return &p;
  }
  return nullptr;
}

const DemoAccount *DemoCatalogue::account(const QString &name) const
{
  for (const DemoAccount &a : accounts) {
    if (a.name == name)
      return &a;
  }
  return nullptr;
}

const DemoSet *DemoCatalogue::set(const QString &id) const
{
  for (const DemoSet &s : sets) {
    if (s.id == id)
      return &s;
  }
  return nullptr;
}

const DemoGroup *DemoCatalogue::group(const QString &slug) const
{
  for (const DemoGroup &g : groups) {
    if (g.slug == slug)
      return &g;
  }
  return nullptr;
}

// Exact, case-sensitive tag match over the account's photostream, private pictures included; an
// unknown account gives an empty list.
QList<int> DemoCatalogue::picturesWithTag(const QString &accountName, const QString &tag) const
{
  QList<int> out;
  if (const DemoAccount *a = account(accountName)) {
    for (int idx : a->pictures) {
      if (pictures[idx].tags.contains(tag))
        out << idx;
    }
  }
  return out;
}

// Each word must occur as a case-insensitive substring of the title or of the tags joined by
// blanks, so "boat" finds "Fishing boats"; a query of only blanks gives no results.
QList<int> DemoCatalogue::search(const QString &query) const
{
  const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
  QList<int> out;
  if (words.isEmpty())
    return out;
  for (int idx = 0; idx < pictures.size(); ++idx) {
    const DemoPicture &p = pictures[idx];
    if (p.isPrivate)
      continue;
    const QString haystack = p.title + u' ' + p.tags.join(u' ');
    bool all = true;
    for (const QString &w : words)
      all = all && haystack.contains(w, Qt::CaseInsensitive);
    if (all)
      out << idx;
  }
  return out;
}

void demoCatalogueAddBulkAccount(int count)
{
  bulkPictureCount = count;
}

// Function-local static: built on the first call, and C++ runs that initialisation once even when
// threads race.
const DemoCatalogue &demoCatalogue()
{
  static const DemoCatalogue catalogue = build();
  return catalogue;
}

int demoSizeLongSide(const QString &size)
{
  if (size == u"t")
    return 100;
  if (size == u"m")
    return 240;
  if (size.isEmpty())
    return 500;
  if (size == u"b")
    return 1024;
  if (size == u"o")
    return 2048;
  return 0;
}

// t, m and medium exist for every picture; b and o follow the picture's flags; letters
// demoSizeLongSide doesn't know give false.
bool demoPictureHasSize(const DemoPicture &picture, const QString &size)
{
  if (size == u"b")
    return picture.hasLarge;
  if (size == u"o")
    return picture.hasOriginal;
  return demoSizeLongSide(size) > 0;
}

QString demoPictureExt(const DemoPicture &picture, const QString &size)
{
  return size == u"o" ? picture.originalExt : QStringLiteral("jpg");
}

// Medium has no size suffix ("/<server>/<id>_<secret>.jpg"), while the original of a png picture
// ends in "_o.png".
QString demoPicturePath(const DemoPicture &picture, const QString &size)
{
  QString name = u'/' + picture.server + u'/' + picture.id + u'_' + picture.secret;
  if (!size.isEmpty())
    name += u'_' + size;
  return name + u'.' + demoPictureExt(picture, size);
}

} // namespace pictavo
