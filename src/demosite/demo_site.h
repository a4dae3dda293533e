#pragma once
// The demo photo site: the photo site's pages, its picture servers and the maker's services,
// served on 127.0.0.1 and told apart by the Host header (names in the .localhost domain).
//
//   DemoSite site;
//   site.start();                         // ephemeral port
//   site.sitePrefix();                    // "http://www.photos.localhost:41234"
//   site.setFault(path, DemoFault::failTimes(2));
//
// Requests with any other Host (127.0.0.1:PORT) get the pages site.

#include "demo_catalogue.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace pictavo {

// One request received by the services host, as it arrived.
struct DemoReceivedRequest {
  QString method;
  QString path;                             // decoded, without the query
  QString query;                            // raw query text after "?"
  QByteArray contentType;
  QList<QPair<QString, QString>> fields;    // multipart parts or form fields, in order
  QByteArray body;                          // raw body when not multipart

  QString field(const QString &name) const;  // first field of that name, empty when none
  QStringList fieldNames() const;
};

// A misbehaviour attached to one path (any host, query ignored).
struct DemoFault {
  enum class Kind {
    FailTimes, Slow, WrongLength, NoLength, NotFound, Redirect, GzipUnlabelled, Corrupt,
    GzipBomb, Endless, HugeHeaders, WebPage
  };
  Kind kind = Kind::NotFound;
  int times = 0;            // FailTimes: failing replies before the real one
  int status = 500;         // FailTimes: status of a failing reply (503 and 429 ask to slow down)
  int chunkBytes = 4096;    // Slow: bytes per piece
  int delayMs = 50;         // Slow: pause before each piece
  bool chunked = false;     // Slow: chunked transfer coding instead of Content-Length
  qint64 extraBytes = 1000; // WrongLength: Content-Length claims this much more than is sent
  QString location;         // Redirect: target address (302)
  int retryAfter = -1;      // FailTimes: the Retry-After seconds sent with each failing reply; -1: none
  bool labelled = false;    // GzipBomb: says "Content-Encoding: gzip"
  qint64 headerBytes = 0;   // HugeHeaders: the size of the one header sent besides the usual ones
  QByteArray contentType;   // WebPage: the type the page is sent as
  // GzipBomb: the packed bytes, made once for each size.
  std::shared_ptr<const QByteArray> packed;

  static DemoFault failTimes(int times, int status = 500);
  // "Too many requests" (429) times times, each asking to wait retryAfterSeconds (-1: not saying).
  static DemoFault rateLimited(int times, int retryAfterSeconds, int status = 429);
  static DemoFault slow(int chunkBytes, int delayMs, bool chunked = false);
  static DemoFault wrongLength(qint64 extraBytes = 1000);
  static DemoFault noLength();
  static DemoFault notFound();
  static DemoFault redirect(const QString &location);
  static DemoFault gzipUnlabelled();
  // The real body with one byte in its middle changed: same length, other bytes.
  static DemoFault corrupt();
  // A small gzip stream that unpacks to unpackedBytes zero bytes, sent as the body: announced as
  // "Content-Encoding: gzip" when labelled, else as bare bytes (of the real reply's type).
  static DemoFault gzipBomb(qint64 unpackedBytes, bool labelled);
  // The real body, then zero bytes without end, chunked, until the client hangs up.
  static DemoFault endless();
  // The real reply with one more header line of about headerBytes bytes.
  static DemoFault hugeHeaders(qint64 headerBytes);
  // A 200 reply whose body is an HTML page (an error page, a login page), sent as contentType.
  static DemoFault webPage(const QByteArray &contentType = "text/html; charset=utf-8");
};

class DemoSite {
public:
  DemoSite();
  ~DemoSite();
  DemoSite(const DemoSite &) = delete;
  DemoSite &operator=(const DemoSite &) = delete;

  // Binds 127.0.0.1 (port 0: any free port) and serves on worker threads. False when the
  // port cannot be bound or the site already runs.
  bool start(quint16 port = 0);
  void stop();
  bool isRunning() const;
  quint16 port() const;

  QString sitePrefix() const;          // "http://www.photos.localhost:PORT"
  QString servicesPrefix() const;      // "http://services.photos.localhost:PORT"
  // "farm%1.static.photos.localhost:PORT": %1 is the farm number.
  QString pictureHostPattern() const;
  QString pictureUrl(const DemoPicture &picture, const QString &size) const;
  QString picturePageUrl(const DemoPicture &picture, const QString &suffix = QString()) const;

  // Requests received by the services host, oldest first.
  QList<DemoReceivedRequest> received() const;
  void clearReceived();
  // Waits until at least count requests have been received; false on time-out.
  bool waitForReceived(int count, int timeoutMs) const;

  // Requests seen for a path on any host (faulty replies included).
  int hits(const QString &path) const;

  // Update service reply: "[latest version]" holds "<version> build:<build>"; "[size]", "[url]" and
  // "[sha256]" describe the update package served at /downloads/pictavo-update-<build>.tar.gz.
  void setLatestBuild(int build, const QString &version = QStringLiteral("1.0.3"));
  // The package's bytes (a .tar.gz bundle); empty restores the generated one, a bundle whose
  // program is a small script naming the latest build.
  void setUpdatePackage(const QByteArray &package);
  // Replaces the whole reply of the update service; empty restores the generated one.
  void setUpdateReply(const QByteArray &reply);
  // Reply of the feedback service ("feedback_ok" by default).
  void setFeedbackReply(const QByteArray &reply);

  void setFault(const QString &path, const DemoFault &fault);
  void clearFault(const QString &path);
  void clearFaults();

  struct State;

private:
  std::unique_ptr<State> d;
};

} // namespace pictavo
