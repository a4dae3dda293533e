/*
 * Runs one blocking HTTP request at a time over a CurlTransfer and fills TIEHttp-style result
 * fields. Setters for address, credentials, access type, proxy and the whole header set store the
 * value and call Disconnect, which acts only while connected_ is set. Get, Post and ExecuteUrl set
 * the address and method, then call run. run builds the form body, has configure set up the
 * libcurl handle, headers, proxy and cookies, and performs the transfer with callbacks that
 * collect the last header block and the body. It then parses the headers, unpacks the body and
 * decodes it into ResultSl; WorkingStatus refuses a second request while one runs, and fail resets
 * it before throwing.
 */
#include "net/win_http_x.h"

#include "net/reply_text.h"
#include "support/gunzip_stream.h"
#include "support/text_encodings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <climits>

namespace pictavo {

namespace {

// A header line must stay one line: a value with a line break would smuggle in further headers.
bool oneLine(const QString &text)
{
  // configure skips such values instead of escaping them, for standard headers, custom headers and
  // cookies alike.
  return !text.contains(u'\r') && !text.contains(u'\n');
}

} // namespace

TWinHttpX::TWinHttpX(CookieJarPtr jar) : jar_(std::move(jar))
{
  // The user agent is fixed when the session opens; a new one needs a new session.
  RequestHeader.OnChange = [this](int index) {
    // Only index 35 closes the connection; other header changes reach the wire anyway, since
    // configure rebuilds the header list on every request.
    if (index == TWinHTTPRequestHeader::kUserAgent)
      Disconnect();
  };
}

TWinHttpX::~TWinHttpX()
{
  // The handlers may belong to objects already gone; none is called from here on.
  OnStatusChange = nullptr;
  OnRedirect = nullptr;
  OnUploadProgress = nullptr;
  OnDownloadProgress = nullptr;
  // Runs last, so the CLOSING_CONNECTION status it raises reaches no handler.
  Disconnect();
}

void TWinHttpX::SetURL(const QString &value)
{
  // An unchanged address keeps the connection, so repeated Get calls on one URL can reuse it.
  if (value == url_)
    return;
  if (value.isEmpty()) { // no address: the next request fails with "Empty URL"
    Disconnect();
    url_.clear();
    host_.clear();
    port_ = 0;
    return;
  }
  QString full = value;
  if (!full.contains(u"://"))
    full.prepend(u"http://");
  const QUrl parsed(full, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
    throw EWinHttpClientException(
        QStringLiteral("Invalid url '%1' - only supports 'http' and 'https' schemes").arg(value));
  const int port = parsed.port(scheme == u"https" ? 443 : 80);
  if (parsed.host() != host_ || port != port_)
    Disconnect();
  url_ = full;
  scheme_ = scheme;
  host_ = parsed.host();
  port_ = port;
}

void TWinHttpX::SetUserName(const QString &value)
{
  userName_ = value;
  Disconnect();
}

void TWinHttpX::SetPassword(const QString &value)
{
  password_ = value;
  Disconnect();
}

void TWinHttpX::SetAccessType(TWinHttpAccessType value)
{
  accessType_ = value;
  Disconnect();
}

void TWinHttpX::SetProxyParams(const TWinHTTPClientProxyParams &value)
{
  // The proxy user name and password are not compared; configure hands them to libcurl on each
  // request.
  const bool sessionChanges = value.ProxyServer != proxy_.ProxyServer ||
                              value.ProxyPort != proxy_.ProxyPort || value.ProxyBypass != proxy_.ProxyBypass;
  proxy_ = value;
  if (sessionChanges)
    Disconnect();
}

void TWinHttpX::SetRequestHeader(const TWinHTTPRequestHeader &value)
{
  // A plain assignment would replace the user-agent watcher with the OnChange of value; moving it
  // out and back keeps this client's hook.
  auto hook = std::move(RequestHeader.OnChange);
  RequestHeader = value;
  RequestHeader.OnChange = std::move(hook);
  Disconnect();
}

void TWinHttpX::SetUploadBufferSize(int value)
{
  // Zero is accepted: run then sends no upload progress and sets no upload chunk size.
  if (value >= 0)
    uploadBufferSize_ = value;
}

void TWinHttpX::Connect()
{
  // Only a flag; Disconnect reads it to decide whether to close transfer_'s connections and raise
  // CLOSING_CONNECTION.
  connected_ = true;
}

void TWinHttpX::Disconnect()
{
  // Several setters in a row before a request therefore raise nothing.
  if (!connected_)
    return;
  status(wHttpSt_CLOSING_CONNECTION);
  transfer_.closeConnections();
  connected_ = false;
}

void TWinHttpX::status(quint32 code, const QByteArray &information)
{
  if (OnStatusChange)
    OnStatusChange(*this, code, information, quint32(information.size()));
}

void TWinHttpX::fail(const QString &message, int statusCode)
{
  // Reset before throwing, so the next request is not refused as already running.
  WorkingStatus = 0;
  throw EWinHttpClientException(message, statusCode);
}

void TWinHttpX::AddVariable(const QString &f, const QString &v)
{
  // Names match case-sensitively; a repeated name replaces the value and keeps the field's first
  // position.
  for (FormTextVar &var : Variables)
    if (var.name == f) {
      var.value = v;
      return;
    }
  Variables << FormTextVar{f, v};
}

void TWinHttpX::binaryVar(const FormBinaryVar &var)
{
  for (FormBinaryVar &existing : BinaryVariables)
    if (existing.name == var.name) {
      existing = var;
      return;
    }
  BinaryVariables << var;
}

void TWinHttpX::AddMultipartVarA(const QString &field, const QByteArray &value)
{
  // Carries an empty file name and, unlike AddMultipartVarBin, is accepted when MultipartPost is
  // off.
  binaryVar(FormBinaryVar{field, QString(), value});
}

void TWinHttpX::AddMultipartVarBin(const QString &field, const QString &fn, const QByteArray &value)
{
  if (!MultipartPost)
    throw EWinHttpClientException(QStringLiteral("TWinHttpX not in multipart mode"));
  binaryVar(FormBinaryVar{field, fn, value});
}

bool TWinHttpX::AddMultipartFormFile(const QString &fieldName, const QString &filename)
{
  QFile file(filename);
  // An unreadable file adds nothing; a readable one is loaded whole into memory.
  if (!file.open(QIODevice::ReadOnly))
    return false;
  AddMultipartVarBin(fieldName, QFileInfo(filename).fileName(), file.readAll());
  return true;
}

void TWinHttpX::AddMultipartFormFile(const QString &fieldName, const QString &fieldFilename,
                                     const QByteArray &ms)
{
  AddMultipartVarBin(fieldName, QFileInfo(fieldFilename).fileName(), ms);
}

void TWinHttpX::AddMultipartStream(const QString &field, const QByteArray &ms)
{
  // The bytes go in as a text variable holding their Base64 form, not as a binary variable with a
  // file name.
  AddVariable(field, QString::fromLatin1(WrapAt64(Base64Encode(ms).toLatin1())));
}

bool TWinHttpX::AddMultipartFile(const QString &field, const QString &filename)
{
  QFile file(filename);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  AddMultipartStream(field, file.readAll());
  return true;
}

void TWinHttpX::AddMultipartVar_B64(const QString &field, const QByteArray &value)
{
  AddMultipartStream(field, value);
}

void TWinHttpX::Get(const QString &aUrl)
{
  SetURL(aUrl);
  RequestMethod = HTTPrm_Get;
  run();
}

void TWinHttpX::Post(const QString &aUrl)
{
  SetURL(aUrl);
  RequestMethod = HTTPrm_Post;
  // Keeps header 10, the length, so a value the caller set survives the Post; configure never
  // sends it.
  const QString earlierLength = RequestHeader.Header(10);
  // The Content-Type set here stays on RequestHeader after the call returns.
  RequestHeader.SetHeader(QStringLiteral("Content-Type"),
                          MultipartPost
                              ? QStringLiteral("multipart/form-data; boundary=") + QLatin1String(kBoundary)
                              : QStringLiteral("application/x-www-form-urlencoded"));
  // The destructor also runs when run throws, so every exit restores header 10; its OnChange index
  // is not the user agent, so nothing disconnects.
  struct Restore {
    TWinHTTPRequestHeader &header;
    QString value;
    ~Restore() { header.SetHeader(10, value); }
  } restore{RequestHeader, earlierLength};
  run();
}

void TWinHttpX::ExecuteUrl(const QString &url)
{
  // Multipart mode forces POST, and RequestMethod stays Post afterwards.
  if (MultipartPost)
    RequestMethod = HTTPrm_Post;
  if (RequestMethod == HTTPrm_Post)
    Post(url);
  else
    Get(url);
}

CURL *TWinHttpX::configure(QByteArray &urlBytes, QByteArray &proxy, QByteArray &noProxy,
                           QByteArray &proxyUser, QByteArray &proxyPassword, QByteArray &cookieLine,
                           curl_slist **headers)
{
  // The header list built here must outlive perform; run frees it afterwards.
  CURL *h = transfer_.prepare();
  QString target = url_;
  // The secure option speaks TLS to the same host and port even when the address says http.
  if (InternetOptions.contains(wHttpIo_SECURE) && scheme_ == u"http") {
    QUrl secure(url_);
    secure.setScheme(QStringLiteral("https"));
    secure.setPort(port_);
    target = secure.toString(QUrl::FullyEncoded);
  }
  urlBytes = target.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
  // Any value other than HTTPpv_1_0 asks for HTTP/1.1.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   ProtocolVersion == HTTPpv_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

  if (accessType_ == wHttpAt_DEFAULT_PROXY) {
    // The system's proxy: on this platform the http_proxy, https_proxy and no_proxy variables,
    // which libcurl reads itself.
  } else if (accessType_ == wHttpAt_NAMED_PROXY && !proxy_.ProxyServer.trimmed().isEmpty()) {
    QString server = proxy_.ProxyServer.trimmed();
    // For example server "proxy" with port 3128 gives "proxy:3128"; port 0 leaves the server
    // string as given.
    if (proxy_.ProxyPort > 0)
      server += u':' + QString::number(proxy_.ProxyPort);
    proxy = server.toUtf8();
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
    // The bypass list is ";"-separated; "<local>" (names without a dot) has no libcurl form.
    QStringList bypass;
    // Splits on semicolons, commas and whitespace: "a.lan; <local>,b" becomes "a.lan,b".
    for (const QString &entry :
         proxy_.ProxyBypass.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
      if (entry != u"<local>")
        bypass << entry;
    noProxy = bypass.join(u',').toUtf8();
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
  } else {
    // An empty proxy turns proxies off, environment variables included; a named proxy with a blank
    // server also ends here.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  }
  // Proxy credentials are set whatever the access type.
  if (!proxy_.ProxyUserName.isEmpty()) {
    proxyUser = proxy_.ProxyUserName.toUtf8();
    proxyPassword = proxy_.ProxyPassword.toUtf8();
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
  }

  // Zero or negative becomes INT_MAX milliseconds, which in effect is no limit.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout > 0 ? ConnectTimeout : INT_MAX));
  // wHttpIo_Keep_connection is in the default option set; removing it stops libcurl reusing
  // connections.
  if (!InternetOptions.contains(wHttpIo_Keep_connection))
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  if (!InternetOptions.contains(wHttpIo_No_auto_redirect)) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  }
  if (jar_ && !InternetOptions.contains(wHttpIo_No_cookies)) {
    transfer_.useCookies(jar_->share());
  } else {
    transfer_.useCookies(nullptr);
  }

  // libcurl adds a few headers of its own unless told otherwise; the request carries only ours.
  const auto &names = TWinHTTPRequestHeader::Names();
  // Lower-case names already sent, so the blanking step below leaves the caller's own headers
  // alone.
  QSet<QString> sent;
  for (int i = 0; i < TWinHTTPRequestHeader::kCount; ++i) {
    const QString value = RequestHeader.Header(i).trimmed();
    // libcurl counts the body itself; a stale length would corrupt the request.
    if (value.isEmpty() || i == 10 || !oneLine(value))
      continue;
    *headers = curl_slist_append(
        *headers,
        (QString::fromLatin1(names[size_t(i)]) + QStringLiteral(": ") + value).toUtf8().constData());
    sent << QString::fromLatin1(names[size_t(i)]).toLower();
  }
  for (const QString &line : RequestHeader.CustomHeaders) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
      continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    // A custom line missing "=", with an empty side, a colon in the name or a line break is
    // dropped. A name repeating a standard header is still sent, so both go out.
    if (name.isEmpty() || value.isEmpty() || !oneLine(name) || !oneLine(value) || name.contains(u':'))
      continue;
    *headers = curl_slist_append(*headers, (name + QStringLiteral(": ") + value).toUtf8().constData());
    sent << name.toLower();
  }
  // A bare "name:" removes libcurl's own header of that name, and it is added only for names the
  // caller did not send.
  for (const char *own : {"accept", "expect", "content-type"})
    if (!sent.contains(QLatin1String(own)))
      *headers = curl_slist_append(*headers, (QByteArray(own) + ':').constData());
  if ((InternetOptions.contains(wHttpIo_BYPASS_PROXY_CACHE) || InternetOptions.contains(wHttpIo_REFRESH)) &&
      !sent.contains(QStringLiteral("pragma")))
    *headers = curl_slist_append(*headers, "Pragma: no-cache");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, *headers);

  QStringList cookies;
  for (const QString &c : RequestHeader.Cookies)
    if (!c.trimmed().isEmpty() && oneLine(c))
      cookies << c.trimmed();
  if (!cookies.isEmpty()) {
    // Merged by libcurl with the jar's cookies into one "Cookie:" header.
    cookieLine = cookies.join(QStringLiteral("; ")).toUtf8();
    curl_easy_setopt(h, CURLOPT_COOKIE, cookieLine.constData());
  }
  return h;
}

void TWinHttpX::run()
{
  // Reached after SetURL("") or before any address is set.
  if (url_.isEmpty())
    throw EWinHttpClientException(QStringLiteral("Empty URL"));
  // WorkingStatus is 1 only while a request runs, so a call from inside a progress or status
  // handler throws here.
  if (WorkingStatus == 1)
    throw EWinHttpClientException(QStringLiteral("A request is already running - URL:%1").arg(url_));
  WorkingStatus = 1;
  ResponseStream.clear();
  ResultSl.clear();
  errorCode = 0;
  errorMessage.clear();

  if (MultipartPost)
    RequestMethod = HTTPrm_Post;
  // A body is built for every method, but perform receives it only for POST.
  QByteArray body;
  if (MultipartPost) {
    if (Variables.isEmpty() && BinaryVariables.isEmpty())
      fail(QStringLiteral("multipart error: no variables to post"));
    body = MultipartBody(Variables, BinaryVariables, kBoundary);
  } else {
    body = UrlEncodedBody(Variables);
  }
  // Every POST carries at least one byte, as the services expect.
  if (body.isEmpty())
    body = " ";

  // The flag is set before configure, so any later setter or failure closes the connection.
  if (!connected_)
    Connect();
  QByteArray urlBytes, proxy, noProxy, proxyUser, proxyPassword, cookieLine;
  curl_slist *headers = nullptr;
  configure(urlBytes, proxy, noProxy, proxyUser, proxyPassword, cookieLine, &headers);

  // Header lines of the reply being read; a redirect or an interim reply starts them over.
  QByteArray rawHeaders;
  int replyStatus = 0;
  QString location;
  QString currentUrl = url_;
  qint64 readTotal = 0;
  qint64 length = 0;
  bool firstBlock = true;

  CurlTransfer::Callbacks callbacks;
  // A status line starts a new block: "HTTP/1.1 302 Found" gives 302; an unreadable code becomes
  // -1, which raises no HEADERS_AVAILABLE.
  callbacks.headerLine = [&](const QByteArray &line) {
    if (line.startsWith("HTTP/")) {
      rawHeaders.clear();
      location.clear();
      replyStatus = line.split(' ').value(1).toInt();
      if (replyStatus == 0)
        replyStatus = -1;
    }
    if (line == "\r\n" || line == "\n") {
      if (replyStatus >= 300 && replyStatus < 400 && !location.isEmpty() &&
          !InternetOptions.contains(wHttpIo_No_auto_redirect)) {
        currentUrl = QUrl(currentUrl).resolved(QUrl(location)).toString();
        status(wHttpSt_REDIRECT, currentUrl.toUtf8());
        if (OnRedirect)
          OnRedirect(*this, currentUrl);
      } else if (replyStatus >= 200) {
        status(wHttpSt_HEADERS_AVAILABLE);
      }
      return;
    }
    // Case is ignored; mid(9) drops the nine characters of "location:".
    if (line.toLower().startsWith("location:"))
      location = QString::fromUtf8(line.mid(9).trimmed());
    rawHeaders += line;
  };
  callbacks.body = [&](const char *data, size_t size) {
    if (firstBlock) {
      firstBlock = false;
      // Read once, at the first block; an unknown length reaches OnDownloadProgress as total 0.
      const qint64 announced = transfer_.announcedLength();
      length = announced > 0 ? announced : 0;
    }
    ResponseStream.append(data, qsizetype(size));
    readTotal += qint64(size);
    status(wHttpSt_READ_COMPLETE);
    if (OnDownloadProgress)
      OnDownloadProgress(*this, readTotal, length);
    return true;
  };
  // With the default 32768, a 100000-byte body reports upload progress and a 1000-byte one does
  // not.
  if (body.size() > uploadBufferSize_ && uploadBufferSize_ > 0)
    callbacks.uploadChunk = [&](qint64 sent, qint64 total) {
      if (OnUploadProgress)
        OnUploadProgress(*this, sent, total);
    };

  CurlTransfer::Limits limits;
  // As with the connect time-out, zero means INT_MAX milliseconds.
  limits.stallMs = ReceiveTimeout > 0 ? ReceiveTimeout : INT_MAX;
  limits.sendStallMs = SendTimeout > 0 ? SendTimeout : INT_MAX;
  limits.bodyBytes = kBodyLimit;
  limits.uploadChunk = uploadBufferSize_ > 0 ? uploadBufferSize_ : 0;

  status(wHttpSt_SENDING_REQUEST);
  const CurlTransfer::End end =
      transfer_.perform(callbacks, limits, RequestMethod == HTTPrm_Post ? &body : nullptr, &SoftCanceled);
  curl_slist_free_all(headers);
  WorkingStatus = 0;

  // Done and Canceled keep what was read; every other end clears the body and throws, with its own
  // text for TooLarge and TimedOut.
  if (end != CurlTransfer::End::Done && end != CurlTransfer::End::Canceled) {
    Disconnect();
    ResponseStream.clear();
    QString why = transfer_.errorText();
    if (end == CurlTransfer::End::TooLarge)
      why = QStringLiteral("The reply is larger than %1 bytes").arg(kBodyLimit);
    else if (end == CurlTransfer::End::TimedOut)
      why = QStringLiteral("The operation timed out");
    fail(QStringLiteral("%1 - URL:%2").arg(why, url_));
  }
  if (end == CurlTransfer::End::Canceled)
    Disconnect(); // the rest of the reply is still on its way
  status(wHttpSt_RESPONSE_RECEIVED);

  // Parses only the final header block, so after redirects the status and headers are those of the
  // last reply.
  aResponseContentHeader.Parse(QString::fromLatin1(rawHeaders));
  const int code = aResponseContentHeader.StatusCode;
  // A status of 300 or more is recorded, not thrown, and the body is still decoded; otherwise
  // errorCode stays at the 0 set at the start.
  if (code > 299) {
    errorCode = code;
    errorMessage = aResponseContentHeader.ReasonPhrase;
  }
  // Zero when the header is absent or not a number.
  ContentSize = aResponseContentHeader.Header(QStringLiteral("Content-Length")).toLongLong();
  BytesReadTotal = readTotal;

  bool unpacked = true;
  // When unpacking fails the request throws; ResultMs below keeps the bytes as received, not the
  // unpacked ones.
  const QByteArray bytes = GunzipStream(ResponseStream, QStringLiteral("G"), kGunzipLimit, &unpacked);
  if (!unpacked)
    fail(QStringLiteral("The packed reply could not be unpacked within %1 bytes - URL:%2")
             .arg(kGunzipLimit)
             .arg(url_));
  const QString text =
      DecodeByContentType(bytes, aResponseContentHeader.Header(QStringLiteral("Content-Type")));
  ResultSl = TextLines(text);
  ResultMs = ResponseStream;
}

} // namespace pictavo
