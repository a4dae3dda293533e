#pragma once
// TWinHttpX: a complete HTTP client object (GET and POST, form bodies, header objects, proxy,
// time-outs, progress, reply decoding) with the result fields of TIEHttp. One request at a time.

#include "net/cookie_jar.h"
#include "net/curl_transfer.h"
#include "net/form_body.h"
#include "net/win_http_headers.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace pictavo {

class EWinHttpClientException : public std::runtime_error {
public:
  EWinHttpClientException(const QString &message, int statusCode = 0)
      : std::runtime_error(message.toStdString()), message_(message), StatusCode(statusCode)
  {
  }
  QString message() const { return message_; }

private:
  QString message_;

public:
  int StatusCode;
};

enum THTTPProtocolVersion { HTTPpv_1_0, HTTPpv_1_1 };
enum THTTPRequestMethod { HTTPrm_Get, HTTPrm_Post };
enum TWinHttpAccessType { wHttpAt_NO_PROXY, wHttpAt_DEFAULT_PROXY, wHttpAt_NAMED_PROXY };
enum TWinHttpClientInternetOption {
  wHttpIo_Async,
  wHttpIo_BYPASS_PROXY_CACHE,
  wHttpIo_ESCAPE_DISABLE,
  wHttpIo_ESCAPE_DISABLE_QUERY,
  wHttpIo_ESCAPE_PERCENT,
  wHttpIo_NULL_CODEPAGE,
  wHttpIo_REFRESH,
  wHttpIo_SECURE,
  wHttpIo_Keep_connection,
  wHttpIo_No_cookies,
  wHttpIo_No_auto_redirect
};
using TWinHttpClientInternetOptions = QSet<TWinHttpClientInternetOption>;

// The status notifications this client raises, numbered as the callers know them.
enum TWinHttpStatus : quint32 {
  wHttpSt_SENDING_REQUEST = 0x00000010,
  wHttpSt_REQUEST_SENT = 0x00000020,
  wHttpSt_RESPONSE_RECEIVED = 0x00000080,
  wHttpSt_CLOSING_CONNECTION = 0x00000100,
  wHttpSt_REDIRECT = 0x00004000,
  wHttpSt_HEADERS_AVAILABLE = 0x00020000,
  wHttpSt_READ_COMPLETE = 0x00080000,
};

class TWinHttpX {
public:
  static constexpr const char *kBoundary = "-----------------------------7cf87224d2020a";
  static constexpr qint64 kBodyLimit = 64LL * 1024 * 1024;

  // Without a jar (or with wHttpIo_No_cookies) requests carry only RequestHeader.Cookies.
  explicit TWinHttpX(CookieJarPtr jar = {});
  ~TWinHttpX();
  TWinHttpX(const TWinHttpX &) = delete;
  TWinHttpX &operator=(const TWinHttpX &) = delete;

  // Properties whose change closes the connection.
  QString URL() const { return url_; }
  // Without "://" the address gets "http://"; a scheme other than http and https fails.
  void SetURL(const QString &value);
  QString UserName() const { return userName_; }
  void SetUserName(const QString &value);
  QString Password() const { return password_; }
  void SetPassword(const QString &value);
  TWinHttpAccessType AccessType() const { return accessType_; }
  void SetAccessType(TWinHttpAccessType value);
  TWinHTTPClientProxyParams ProxyParams() const { return proxy_; }
  void SetProxyParams(const TWinHTTPClientProxyParams &value);
  // Replaces the whole header set, which closes the connection. Single headers are set on
  // RequestHeader directly; only a new user agent closes it then.
  void SetRequestHeader(const TWinHTTPRequestHeader &value);
  int UploadBufferSize() const { return uploadBufferSize_; }
  void SetUploadBufferSize(int value); // negative values are ignored
  // Reads ReceiveTimeout; setting it has no effect.
  int Timeout() const { return ReceiveTimeout; }

  // Plain properties, in milliseconds; 0: no connect limit, no send or receive limit.
  int ConnectTimeout = 0;
  int SendTimeout = 0;
  int ReceiveTimeout = 0;
  TWinHTTPRequestHeader RequestHeader;
  THTTPProtocolVersion ProtocolVersion = HTTPpv_1_1;
  THTTPRequestMethod RequestMethod = HTTPrm_Get;
  TWinHttpClientInternetOptions InternetOptions{wHttpIo_Keep_connection};

  std::function<void(TWinHttpX &, qint64 sent, qint64 total)> OnUploadProgress;
  std::function<void(TWinHttpX &, qint64 read, qint64 total)> OnDownloadProgress;
  std::function<void(TWinHttpX &, const QString &newUrl)> OnRedirect;
  std::function<void(TWinHttpX &, quint32 status, const QByteArray &information, quint32 length)>
      OnStatusChange;

  // Results.
  QByteArray ResponseStream;
  QByteArray ResultMs;
  TWinHTTPResponseHeader aResponseContentHeader;
  QStringList ResultSl;
  bool MultipartPost = false;
  int errorCode = 0;    // the status when it is 300 or more, else 0
  QString errorMessage; // the status text then
  int WorkingStatus = 0;
  // Set by the owner, from any thread, to stop reading; the reply so far is kept.
  std::atomic<bool> SoftCanceled{false};
  QList<FormTextVar> Variables;
  QList<FormBinaryVar> BinaryVariables;

  // Kept for callers written for TIEHttp; unused here.
  bool Canceled = false;
  bool BlockingMode = true;
  qint64 BytesReadTotal = 0;
  qint64 ContentSize = 0;
  QString unzip_method;
  int error_Code = 0;

  void Get(const QString &aUrl);
  void Post(const QString &aUrl);
  void ExecuteUrl(const QString &url);
  void Execute() { ExecuteUrl(url_); }
  void Connect();
  void Disconnect();
  bool Connected() const { return connected_; }
  QString ResponseText() const { return ResultSl.join(QStringLiteral("\r\n")); }

  void AddVariable(const QString &f, const QString &v);
  void AddMultipartVar(const QString &field, const QString &value) { AddVariable(field, value); }
  void AddMultipartVarW(const QString &field, const QString &value) { AddVariable(field, value); }
  void AddMultipartVarA(const QString &field, const QByteArray &value);
  void AddMultipartVarBin(const QString &field, const QString &fn, const QByteArray &value);
  // False when the file cannot be read.
  bool AddMultipartFormFile(const QString &fieldName, const QString &filename);
  void AddMultipartFormFile(const QString &fieldName, const QString &fieldFilename, const QByteArray &ms);
  void AddMultipartStream(const QString &field, const QByteArray &ms);
  bool AddMultipartFile(const QString &field, const QString &filename);
  void AddMultipartVar_B64(const QString &field, const QByteArray &value);
  // Does nothing: a running read stops when the owner sets SoftCanceled.
  void StopRequest(bool wait = false) {}

private:
  void run();
  [[noreturn]] void fail(const QString &message, int statusCode = 0);
  void status(quint32 code, const QByteArray &information = {});
  CURL *configure(QByteArray &urlBytes, QByteArray &proxy, QByteArray &noProxy, QByteArray &proxyUser,
                  QByteArray &proxyPassword, QByteArray &cookieLine, curl_slist **headers);
  void binaryVar(const FormBinaryVar &var);

  CookieJarPtr jar_;
  CurlTransfer transfer_;
  QString url_;
  QString scheme_;
  QString host_;
  int port_ = 0;
  QString userName_;
  QString password_;
  TWinHttpAccessType accessType_ = wHttpAt_NO_PROXY;
  TWinHTTPClientProxyParams proxy_;
  int uploadBufferSize_ = 32768;
  bool connected_ = false;
};

} // namespace pictavo
