/*
 * Keeps request and response header fields under fixed lists of known names. A request header
 * stores one value per position in its list, starts with a default User-Agent and reports each
 * change through OnChange. A response header parses raw CR LF text into a status line, cookies,
 * the first value of each known name, and custom lines for everything else.
 */
#include "net/win_http_headers.h"

namespace pictavo {

// The position of a name in this array is its index, both in values_ and in the int overloads of
// SetHeader.
const std::array<const char *, TWinHTTPRequestHeader::kCount> &TWinHTTPRequestHeader::Names()
{
  static const std::array<const char *, kCount> names = {"Accept",
                                                         "Accept-Charset",
                                                         "Accept-Encoding",
                                                         "Accept-Language",
                                                         "Allow",
                                                         "Authorization",
                                                         "Cache-Control",
                                                         "Connection",
                                                         "Content-Encoding",
                                                         "Content-Language",
                                                         "Content-Length",
                                                         "Content-Location",
                                                         "Content-MD5",
                                                         "Content-Range",
                                                         "Content-Type",
                                                         "Date",
                                                         "Expect",
                                                         "Expires",
                                                         "From",
                                                         "Host",
                                                         "If-Match",
                                                         "If-Modified-Since",
                                                         "If-None-Match",
                                                         "If-Range",
                                                         "If-Unmodified-Since",
                                                         "Last-Modified",
                                                         "Max-Forwards",
                                                         "Pragma",
                                                         "Proxy-Authorization",
                                                         "Range",
                                                         "Referer",
                                                         "TE",
                                                         "Trailer",
                                                         "Transfer-Encoding",
                                                         "Upgrade",
                                                         "User-Agent",
                                                         "Via",
                                                         "Warning"};
  return names;
}

QString TWinHTTPRequestHeader::DefaultUserAgent()
{
  return QStringLiteral(
      "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; Mozilla/4.0 (compatible; MSIE "
      "6.0; Windows NT 5.1; SV1) ; InfoPath.2; .NET CLR 3.0.04506.648; .NET CLR 2.0.50727; .NET CLR "
      "3.0.4506.2152; .NET CLR 3.5.30729; WWTClient2; .NET4.0C; .NET4.0E)");
}

// Only User-Agent has a value to start with; every other field starts as an empty string.
TWinHTTPRequestHeader::TWinHTTPRequestHeader()
{
  values_[kUserAgent] = DefaultUserAgent();
}

// OnChange is called after the value has been stored, so the handler reads the new value.
void TWinHTTPRequestHeader::SetHeader(int index, const QString &value)
{
  values_.at(size_t(index)) = value;
  if (OnChange)
    OnChange(index);
}

// The name is compared without regard to case, so "content-type" gives the index of
// "Content-Type". An unknown name gives -1.
int TWinHTTPRequestHeader::IndexOf(const QString &name)
{
  for (int i = 0; i < kCount; ++i)
    if (name.compare(QLatin1String(Names()[size_t(i)]), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// An unknown name gives an empty string, the same as a known header that was never set.
QString TWinHTTPRequestHeader::Header(const QString &name) const
{
  const int i = IndexOf(name);
  return i < 0 ? QString() : Header(i);
}

// An unknown name is ignored, so no value is stored and OnChange is not called.
void TWinHTTPRequestHeader::SetHeader(const QString &name, const QString &value)
{
  const int i = IndexOf(name);
  if (i >= 0)
    SetHeader(i, value);
}

// The names looked up here are lowered before comparing, so their case does not matter.
const std::array<const char *, 28> &TWinHTTPResponseHeader::Names()
{
  static const std::array<const char *, 28> names = {"Accept-Ranges",
                                                     "Age",
                                                     "Allow",
                                                     "Cache-Control",
                                                     "Connection",
                                                     "Content-Encoding",
                                                     "Content-Language",
                                                     "Content-Length",
                                                     "Content-Location",
                                                     "Content-MD5",
                                                     "Content-Range",
                                                     "Content-Type",
                                                     "Date",
                                                     "ETag",
                                                     "Expires",
                                                     "Last-Modified",
                                                     "Location",
                                                     "Pragma",
                                                     "Proxy-Authenticate",
                                                     "Retry-After",
                                                     "Server",
                                                     "Trailer",
                                                     "Transfer-Encoding",
                                                     "Upgrade",
                                                     "Vary",
                                                     "Via",
                                                     "Warning",
                                                     "WWW-Authenticate"};
  return names;
}

// Assigning a default-made object resets every field, the parsed map included.
void TWinHTTPResponseHeader::Clear()
{
  *this = TWinHTTPResponseHeader();
}

// Every call starts from empty, so the result describes only the text given.
void TWinHTTPResponseHeader::Parse(const QString &raw)
{
  Clear();
  RawHeaderText = raw;
  // Empty lines, such as the blank one that ends the header block, are dropped.
  const QStringList lines = raw.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    // Only a first line starting with "HTTP/" is taken as the status line. "HTTP/1.1 404 Not
    // Found" gives version "HTTP/1.1", code 404 and reason "Not Found". A later status line has no
    // colon and goes to CustomHeaders.
    if (i == 0 && line.startsWith(u"HTTP/")) {
      const QStringList parts = line.split(u' ');
      HttpProtocolVersion = parts.value(0);
      StatusCode = parts.value(1).toInt();
      ReasonPhrase = parts.mid(2).join(u' ');
      continue;
    }
    const qsizetype colon = line.indexOf(u':');
    // A line with no colon, or one that starts with a colon, is kept whole in CustomHeaders.
    if (colon <= 0) {
      CustomHeaders << line;
      continue;
    }
    const QString name = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    const QString key = name.toLower();
    // Every Set-Cookie value is kept in order; none goes to the known-name map.
    if (key == u"set-cookie") {
      Cookies << value;
      continue;
    }
    bool isStandard = false;
    for (const char *known : Names())
      if (key == QLatin1String(known).toString().toLower()) {
        isStandard = true;
        break;
      }
    // Only the first value of a known name is kept. A repeat, like any unknown name, goes to
    // CustomHeaders as "Name=value": "X-Id: 7" gives "X-Id=7".
    if (isStandard && !standard_.contains(key))
      standard_.insert(key, value);
    else
      CustomHeaders << name + u'=' + value;
  }
}

// The lookup ignores case, and a name that is missing or not in the known list gives an empty
// string.
QString TWinHTTPResponseHeader::Header(const QString &name) const
{
  return standard_.value(name.toLower());
}

} // namespace pictavo
