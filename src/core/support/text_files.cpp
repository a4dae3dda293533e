/*
 * Reads and writes whole files as bytes or as text. Text is decoded by its byte-order mark, or
 * else tried as UTF-8 with a fallback to Latin-1, and it is written as BOM-prefixed UTF-8 with CR
 * LF line ends. Writes first make the parent folder and then go through ReplacingFile, whose
 * commit finishes the replacement. Every read or write failure becomes a FileError that carries
 * the path. ReadTextFile chains ReadBytesFile, DecodeText and Trim, and TryReadTextFile turns its
 * FileError into an empty optional that ReadFromFileW_s_5x retries under the current retry policy.
 */
#include "support/text_files.h"

#include "support/delimited_text.h"
#include "support/file_error.h"
#include "support/retry_policy.h"
#include "support/text_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace pictavo {
namespace {

bool makeParentFolder(const QString &path)
{
  // An empty folder part needs no folder made; for a bare 'a.txt' the part is '.', which mkpath
  // accepts because it already exists.
  const QString folder = QFileInfo(path).path();
  return folder.isEmpty() || QDir().mkpath(folder);
}

} // namespace

QString DecodeUtf8Part(QByteArrayView bytes)
{
  // Stateless keeps no partial character for a later call, and ConvertInitialBom turns a leading
  // mark into text instead of dropping it.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

QString DecodeText(const QByteArray &bytes)
{
  // Only the one byte-order mark is taken off: a text that itself begins with U+FEFF keeps it, so
  // what WriteTextFile wrote reads back unchanged.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return DecodeUtf8Part(QByteArrayView(bytes).sliced(3));
  // FF FE is little-endian and FE FF big-endian; only these two mark bytes are sliced off.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(2));
  }
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // Latin-1 cannot fail, since it maps each byte to one character: a file holding 'café' as 63 61
  // 66 E9 is invalid UTF-8 and reads back as 'café'.
  if (!utf8.hasError())
    return text;
  return QString::fromLatin1(bytes);
}

QByteArray EncodeTextFile(const QString &text)
{
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool EnsureFile(const QString &path)
{
  if (QFileInfo::exists(path))
    return true;
  if (!makeParentFolder(path))
    return false;
  QFile f(path);
  // NewOnly: a file created meanwhile by someone else is kept, not truncated.
  if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    f.close();
  // The result is the final existence check, so a file that another process created between the
  // checks still counts as success.
  return QFileInfo::exists(path);
}

void WriteBytesFile(const QString &path, const QByteArray &bytes, FileSync sync)
{
  if (!makeParentFolder(path))
    throw FileError(QStringLiteral("Cannot create folder for file: ") + path, path);
  ReplacingFile f(path);
  if (!f.open())
    throw FileError(QStringLiteral("Cannot create file: ") + path + QStringLiteral(" (") + f.errorString() + u')', path);
  if (!f.write(bytes) || !f.commit(sync))
    throw FileError(QStringLiteral("Cannot write file: ") + path + QStringLiteral(" (") + f.errorString() + u')', path);
}

void WriteTextFile(const QString &path, const QString &text, FileSync sync)
{
  WriteBytesFile(path, EncodeTextFile(JoinLinesCrLf(SplitLines(text))), sync);
}

QByteArray ReadBytesFile(const QString &path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw FileError(QStringLiteral("Cannot open file: ") + path + QStringLiteral(" (") + f.errorString() + u')', path);
  QByteArray bytes = f.readAll();
  // readAll returns whatever it got even after an error, so a short read is told apart from a
  // complete one only by the error state.
  if (f.error() != QFileDevice::NoError)
    throw FileError(QStringLiteral("Cannot read file: ") + path + QStringLiteral(" (") + f.errorString() + u')', path);
  return bytes;
}

// Trim also removes the CR LF that WriteTextFile put after the last line, so the text 'a\nb' is
// written as 'a\r\nb\r\n' and read back as 'a\r\nb'.
QString ReadTextFile(const QString &path) { return Trim(DecodeText(ReadBytesFile(path))); }

std::optional<QString> TryReadTextFile(const QString &path)
{
  try {
    return ReadTextFile(path);
  } catch (const FileError &) {
    return std::nullopt;
  }
}

QString ReadFromFileW_s_5x(const QString &path)
{
  const RetryPolicy policy = CurrentRetryPolicy();
  std::optional<QString> text;
  // Each attempt stores its result and returns true on a successful read, which is what
  // RetryAttempts gets to judge the attempt by.
  RetryAttempts(policy.attempts, policy.readPause, [&] {
    text = TryReadTextFile(path);
    return text.has_value();
  });
  if (!text)
    throw FileError(QStringLiteral("ReadFromFileW_s_5x failed: ") + path, path);
  return *text;
}

QByteArray StreamToBytes(QIODevice &stream)
{
  // A random-access device is rewound so the whole content comes back however far it was read; a
  // sequential one cannot seek.
  if (!stream.isSequential())
    stream.seek(0);
  return stream.readAll();
}

std::unique_ptr<QBuffer> BytesToStream(const QByteArray &bytes)
{
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}

} // namespace pictavo
