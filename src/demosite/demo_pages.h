#pragma once
// Page markup of the demo photo site. Every function returns the whole reply for one address;
// the site object decides which one an address gets.

#include "demo_catalogue.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace pictavo {

// What a page needs to know about the server and the visitor.
struct DemoPageContext {
  QString sitePrefix;       // "http://www.photos.localhost:PORT"
  QString servicesPrefix;   // "http://services.photos.localhost:PORT"
  quint16 port = 0;
  QString userName;         // signed-in visitor, empty when not signed in
  QSet<QString> approved;   // private pictures this visitor has approved
  bool omitAlt = false;     // listing thumbnails without their alt text

  // Absolute address of a picture file on its farm host.
  QString pictureUrl(const DemoPicture &picture, const QString &size) const;
  QString buddyIconUrl(const DemoAccount &account) const;
};

struct DemoReply {
  int status = 200;
  QByteArray contentType = "text/html; charset=utf-8";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;

  static DemoReply html(const QString &text);
  static DemoReply notFound(const QString &what);
  static DemoReply redirect(const QString &location);
};

// Escapes &, <, >, " for text and attribute values; the apostrophe stays as typed.
QString demoHtmlEscape(const QString &text);
// A single-quoted script literal: backslash, apostrophe and double quote escaped.
QString demoScriptString(const QString &text);
// A whole document with the site's header (search form, sign-in link) and footer.
QString demoPageFrame(const DemoPageContext &ctx, const QString &title, const QString &head,
                      const QString &body);

// Picture pages, the approval page, zoom and sizes pages.
DemoReply demoPicturePage(const DemoPageContext &ctx, const DemoPicture &picture);
DemoReply demoZoomPage(const DemoPageContext &ctx, const DemoPicture &picture, const QString &sizeParam);
DemoReply demoSizesPage(const DemoPageContext &ctx, const DemoPicture &picture, const QString &sizeLetter);

// Listings; page numbers start at 1, a page past the end has no thumbnails and no paginator.
DemoReply demoPhotostreamPage(const DemoPageContext &ctx, const DemoAccount &account, int page);
DemoReply demoSetPage(const DemoPageContext &ctx, const DemoSet &set, int page);
DemoReply demoFavoritesPage(const DemoPageContext &ctx, const DemoAccount &account, int page);
DemoReply demoTagPage(const DemoPageContext &ctx, const DemoAccount &account, const QString &tag, int page);
DemoReply demoPoolPage(const DemoPageContext &ctx, const DemoGroup &group, int page);
DemoReply demoSearchPage(const DemoPageContext &ctx, const QString &query, int page);

// Home page with links to every page kind, set list, sign-in form.
DemoReply demoHomePage(const DemoPageContext &ctx);
DemoReply demoSetListPage(const DemoPageContext &ctx, const DemoAccount &account);
DemoReply demoSignInPage(const DemoPageContext &ctx);


} // namespace pictavo
