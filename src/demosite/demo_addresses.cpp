/*
 * Points saved demo-site addresses at the port the demo site actually got. StartDemoSite tries the
 * preferred port and then a system-chosen one. MoveDemoAddresses rewrites the port of each http or
 * https address on photos.localhost or its subdomains. MoveDemoAddressesInDataFolder applies it to
 * the two ini files and to the queue files of sessions whose named mutex does not exist, returning
 * how many files were rewritten.
 */
#include "demo_addresses.h"

#include "demo_site.h"
#include "platform/named_mutex.h"
#include "support/file_error.h"
#include "support/text_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pictavo {

namespace {

// Rewrites the file when its text holds a demo address on another port. Bytes outside the moved
// addresses stay as they were (encoding, byte-order mark, line ends).
bool moveInFile(const QString &path, quint16 port)
{
  try {
    const QByteArray bytes = ReadBytesFile(path);
    const QString text = QString::fromUtf8(bytes);
    const QString moved = MoveDemoAddresses(text, port);
    if (moved == text)
      return false;
    WriteBytesFile(path, moved.toUtf8());
    return true;
  } catch (const FileError &) {
    // A file that cannot be read or written counts as unchanged and does not stop the others.
    return false;
  }
}

// "flickrsession_3_1_00002.txt" -> "flickrsession_3".
QString sessionOfQueueFile(const QString &fileName)
{
  static const QRegularExpression re(QStringLiteral("^(flickrsession_[0-9]+)_"));
  const QRegularExpressionMatch m = re.match(fileName);
  return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

quint16 StartDemoSite(DemoSite &site, quint16 preferred)
{
  if (preferred != 0 && site.start(preferred))
    return site.port();
  // Port 0 asks the system for any free port; 0 is returned only when that also fails.
  return site.start(0) ? site.port() : 0;
}

QString MoveDemoAddresses(const QString &text, quint16 port)
{
  static const QRegularExpression re(
      QStringLiteral("(https?://(?:[A-Za-z0-9-]+\\.)*photos\\.localhost):([0-9]{1,5})(?![0-9])"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  QRegularExpressionMatchIterator it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(from, m.capturedStart() - from);
    out += m.captured(1) + u':' + QString::number(port);
    from = m.capturedEnd();
  }
  // from stays 0 only when nothing matched, and then the text is returned as it is.
  if (from == 0)
    return text;
  out += QStringView(text).mid(from);
  return out;
}

int MoveDemoAddressesInDataFolder(const QString &dataFolder, quint16 port)
{
  const QDir data(dataFolder);
  int changed = 0;
  for (const char *name : {"pictavo.ini", "pictavo2.ini"}) {
    const QString path = data.filePath(QString::fromLatin1(name));
    if (QFileInfo::exists(path) && moveInFile(path, port))
      ++changed;
  }
  // A running instance owns its session's files; only sessions nobody holds are moved.
  for (const char *queue : {"flickr_sessions/q1", "flickr_sessions/q2"}) {
    const QDir folder(data.filePath(QString::fromLatin1(queue)));
    for (const QString &file : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
      const QString session = sessionOfQueueFile(file);
      // Names without the flickrsession_N_ prefix are skipped, like files of a session whose mutex
      // exists.
      if (session.isEmpty() || MutexExists(session))
        continue;
      if (moveInFile(folder.filePath(file), port))
        ++changed;
    }
  }
  return changed;
}

} // namespace pictavo
