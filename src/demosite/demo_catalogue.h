#pragma once
// The demo site's fixed catalogue: accounts, their pictures, sets, tags, favorites and groups.
// Built once per process from fixed rules, so every start serves the same ids, secrets and titles.

#include <QList>
#include <QString>
#include <QStringList>

namespace pictavo {

struct DemoPicture {
  int index = 0;            // position in the owner's photostream, 0 = newest
  QString id;               // numeric, 10 digits
  QString secret;           // 10 lower-case hex digits
  QString server;           // folder on the picture server
  int farm = 1;             // picture host farmN
  QString account;          // owner's account name (path part of /photos/<account>/)
  QString title;            // UTF-8 text as the owner typed it
  QStringList tags;
  bool hasLarge = true;     // size "b", 1024 px
  bool hasOriginal = true;  // size "o", 2048 px
  QString originalExt;      // "jpg" or "png"
  bool portrait = false;
  int markup = 1;           // picture page markup: 1 script variables, 2 link and meta tags
  bool isPrivate = false;   // its page asks for approval first
};

struct DemoAccount {
  QString name;             // account name in addresses
  QString displayName;
  QString nsid;
  QList<int> pictures;      // indexes into DemoCatalogue::pictures, photostream order
  QList<int> favorites;     // pictures of other accounts
};

struct DemoSet {
  QString id;               // numeric; addresses use /sets/<id>/ and /in/set-<id>/
  QString account;
  QString title;
  QList<int> pictures;
};

struct DemoGroup {
  QString slug;             // /groups/<slug>/pool/
  QString name;
  bool extraPoolAttribute = false;  // its pool div carries an id after the class
  QList<int> pictures;
};

struct DemoCatalogue {
  QList<DemoPicture> pictures;
  QList<DemoAccount> accounts;
  QList<DemoSet> sets;
  QList<DemoGroup> groups;
  QStringList tagNames;

  const DemoPicture *pictureById(const QString &id) const;
  const DemoAccount *account(const QString &name) const;
  const DemoSet *set(const QString &id) const;
  const DemoGroup *group(const QString &slug) const;
  QList<int> picturesWithTag(const QString &account, const QString &tag) const;
  // Public pictures whose title or tags contain every word of the query (ASCII case folded).
  QList<int> search(const QString &query) const;
};

// The one catalogue of the process (built on first use, thread-safe).
const DemoCatalogue &demoCatalogue();

// Adds to the catalogue an account "bulk" of count small pictures (medium size only, all public), in
// no set, group or favourites list, so a benchmark can save a thousand pictures while every other
// listing stays as the tests know it. Only a call before the catalogue's first use counts.
void demoCatalogueAddBulkAccount(int count);

// Picture sizes the picture servers know: "t" thumbnail 100 px, "m" small 240 px,
// "" medium 500 px, "b" large 1024 px, "o" original 2048 px (longest side).
int demoSizeLongSide(const QString &size);
bool demoPictureHasSize(const DemoPicture &picture, const QString &size);
QString demoPictureExt(const DemoPicture &picture, const QString &size);
// "/<server>/<id>_<secret>[_<size>].<ext>"
QString demoPicturePath(const DemoPicture &picture, const QString &size);

// Thumbnails per page of each listing kind.
constexpr int kDemoPhotostreamPerPage = 18;
constexpr int kDemoSetPerPage = 24;
constexpr int kDemoFavoritesPerPage = 20;
constexpr int kDemoTagPerPage = 15;
constexpr int kDemoPoolPerPage = 24;
constexpr int kDemoSearchPerPage = 12;

} // namespace pictavo
