#pragma once
// What every harness shares: the input as bytes or as text, a scratch folder of its own, and a
// check that ends the run with a readable reason, so a broken promise of a reader is found like a
// crash is.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pictavo::fuzz {

inline QByteArray BytesOf(const uint8_t *data, size_t size)
{
  return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Pages, lines and settings reach the readers as text decoded from UTF-8.
inline QString TextOf(const uint8_t *data, size_t size)
{
  return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// One folder per process for the files a harness plants. In memory where the system has such a
// folder: the writers under test sync every file they replace, and on a disk that waiting would take
// most of each run. libFuzzer often ends a process without its static destructors (a finding, the
// workers of -fork), so each process first sweeps away the folders of processes that are gone.
inline const QString &ScratchFolder()
{
  static const QString path = [] {
    const QDir base(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath());
    const QString prefix = QStringLiteral("pictavo-fuzz-");
    for (const QString &name : base.entryList({prefix + u'*'}, QDir::Dirs)) {
      if (!QFileInfo::exists(QStringLiteral("/proc/") + name.mid(prefix.size())))
        QDir(base.filePath(name)).removeRecursively();
    }
    const QString own = base.filePath(prefix + QString::number(QCoreApplication::applicationPid()));
    QDir(own).removeRecursively(); // left by an earlier process of the same number
    QDir().mkpath(own);
    return own;
  }();
  // Where the process does end normally, it leaves nothing behind.
  static const struct RemovedAtExit {
    ~RemovedAtExit() { QDir(path).removeRecursively(); }
  } removedAtExit;
  return path;
}

// Control characters (NUL above all, which would end the message) are written as \xNN.
[[noreturn]] inline void Fail(const char *promise, const QString &detail)
{
  QByteArray shown;
  for (char c : detail.toUtf8()) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
      shown += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    else
      shown += c;
  }
  std::fprintf(stderr, "broken promise: %s\n%s\n", promise, shown.constData());
  std::abort();
}

// Puts the input where a reader under test finds its file; the folder is made when missing.
inline void PlantFile(const QString &path, const QByteArray &bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    Fail("the scratch folder takes a file", path);
}

} // namespace pictavo::fuzz

// A property of the reader under test: when it does not hold, the input is kept as a crash.
#define FUZZ_CHECK(condition, detail)                                                                        \
  do {                                                                                                       \
    if (!(condition))                                                                                        \
      ::pictavo::fuzz::Fail(#condition, (detail));                                                           \
  } while (false)
