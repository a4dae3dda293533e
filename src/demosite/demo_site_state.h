#pragma once
// Inside the demo site: the shared state behind DemoSite and the three host routers.

#include "demo_pages.h"
#include "demo_site.h"

#include <QHash>

#include <condition_variable>
#include <mutex>

namespace pictavo {

struct DemoSiteServer;

struct DemoRequest {
  QString method;
  QString host;        // lower case, without port
  QString path;        // decoded, repeated slashes folded
  QString query;       // raw
  QByteArray contentType;
  QByteArray cookieHeader;
  QList<QPair<QString, QString>> fields;  // multipart parts or url-encoded body fields
  QByteArray body;

  QString param(const QString &name) const;  // from the query, then from the fields
};

struct DemoSite::State {
  quint16 port = 0;
  std::unique_ptr<DemoSiteServer> server;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  QList<DemoReceivedRequest> received;
  QHash<QString, DemoFault> faults;
  QHash<QString, int> hits;
  int latestBuild = 57;
  QString latestVersion = QStringLiteral("1.0.3");
  QByteArray updatePackage;        // set by the owner; empty: the generated one
  QByteArray generatedPackage;     // for generatedPackageKey (version and build)
  QString generatedPackageKey;
  QByteArray updateReply;
  QByteArray feedbackReply = "feedback_ok";

  // Sleeps up to ms; true when the site is stopping.
  bool pauseOrStop(int ms);
};

DemoReply demoRoutePages(const DemoRequest &request, const DemoPageContext &ctx);
DemoReply demoRoutePictures(const DemoRequest &request);
DemoReply demoRouteServices(const DemoRequest &request, DemoSite::State &state,
                            const DemoPageContext &ctx);

} // namespace pictavo
