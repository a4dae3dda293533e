#include "pipeline/download_session.h"

#include "support/file_error.h"
#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/file_paths.h"
#include "support/retry_policy.h"
#include "support/text_files.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pictavo {

namespace {

const QString kMarkerExtension = QStringLiteral(".session");
const QString kQueueFileExtension = QStringLiteral(".txt");

bool isQueueFileName(const QString &fileName)
{
  // The atomic writes leave "<name>.txt.XXXXXX" behind when a process dies mid-write; such a file
  // matches the session's mask but was never a queued line.
  return fileName.endsWith(kQueueFileExtension, Qt::CaseInsensitive);
}

// Only markers our own sessions write are taken: a planted "*.session" would otherwise turn into a
// file mask matching every session's files, a running instance's included.
bool isSessionName(const QString &name)
{
  if (!name.startsWith(kSessionNamePrefix))
    return false;
  bool ok = false;
  const int slot = name.mid(kSessionNamePrefix.size()).toInt(&ok);
  return ok && slot > 0 && DownloadSession::SessionNameOf(slot) == name;
}

} // namespace

QStringList FoundSession::lines() const
{
  QStringList all;
  for (const SessionLine &l : q1)
    all.append(l.line);
  for (const SessionLine &l : q2)
    all.append(l.line);
  return all;
}

DownloadSession::DownloadSession(QString dataFolder, PipelineTiming timing, NoticeSink notices)
    : dataFolder_(std::move(dataFolder)), timing_(timing), notices_(std::move(notices))
{
}

DownloadSession::~DownloadSession() = default;

QString DownloadSession::SessionNameOf(int slot)
{
  return kSessionNamePrefix + QString::number(slot);
}

QString DownloadSession::sessionFolder() const
{
  return JoinPath(dataFolder_, kSessionFolderName);
}

QString DownloadSession::queueFolder(QueueId queue) const
{
  return JoinPath(sessionFolder(), queue == QueueId::Q1 ? u"q1"_qs : u"q2"_qs);
}

bool DownloadSession::TakeSlot(int slotCount)
{
  if (hasSlot())
    return true;
  for (int n = 1; n <= slotCount; ++n) {
    const QString name = SessionNameOf(n);
    if (MutexExists(name))
      continue;
    MutexHandle lock = SetMutex(name); // another instance may have been quicker
    if (!lock)
      continue;
    slotLock_ = std::move(lock);
    slot_ = n;
    sessionName_ = name;
    break;
  }
  if (!hasSlot())
    return false;
  EnsureFile(JoinPath(sessionFolder(), sessionName_ + kMarkerExtension));
  QDir().mkpath(queueFolder(QueueId::Q1));
  QDir().mkpath(queueFolder(QueueId::Q2));
  return true;
}

QString DownloadSession::suffixOf(SessionFileKind kind) const
{
  switch (kind) {
  case SessionFileKind::SavedPicture:
    return u"_1"_qs;
  case SessionFileKind::TakenOverQ1:
    return u"_q1"_qs;
  case SessionFileKind::PageLine:
    return u"_q2"_qs;
  }
  return u"_q2"_qs;
}

QString DownloadSession::reserveFileName(QueueId queue, SessionFileKind kind)
{
  // The same names UniqueFileName would give (plain, then _00001, _00002...), but counted on from the
  // last one taken instead of probed from the start each time, and reserved so that two threads
  // writing at once never pick one name.
  const QString stem = sessionName_ + suffixOf(kind);
  const QString folder = queueFolder(queue);
  const QString key = folder + u'|' + stem;
  int n = nextNumber_.value(key, 0);
  QString name;
  for (;; ++n) {
    name = n == 0 ? stem + kQueueFileExtension
                  : stem + u'_' + PadZeros(QString::number(n), 5) + kQueueFileExtension;
    if (!pending_.contains(name) && !QFileInfo::exists(JoinPath(folder, name)))
      break;
  }
  nextNumber_.insert(key, n + 1);
  pending_.insert(name);
  return name;
}

bool DownloadSession::WriteLine(QueueId queue, SessionFileKind kind, const QString &line, QString *error)
{
  if (!hasSlot()) {
    if (error)
      *error = QStringLiteral("no session");
    return false;
  }
  QString name;
  {
    std::lock_guard lock(mutex_);
    name = reserveFileName(queue, kind);
  }
  bool written = true;
  try {
    // A queue line lives seconds and is written for every picture; it must outlive a crash of the
    // program, not a power cut, and waiting for the disk here tripled the time of a save.
    WriteTextFile(JoinPath(queueFolder(queue), name), line, FileSync::CacheOnly);
  } catch (const FileError &e) {
    written = false;
    if (error)
      *error = e.message();
  }
  std::lock_guard lock(mutex_);
  pending_.remove(name);
  if (written)
    (queue == QueueId::Q1 ? q1Files_ : q2Files_).add(name, Trim(line));
  return written;
}

bool DownloadSession::RemoveSessionFile(QueueId queue, const QString &text)
{
  std::optional<QString> name;
  {
    std::lock_guard lock(mutex_);
    name = (queue == QueueId::Q1 ? q1Files_ : q2Files_).take(Trim(text));
  }
  return name && DeleteFileIfExists(JoinPath(queueFolder(queue), *name));
}

int DownloadSession::DeleteAllOwnFiles()
{
  QStringList q1Names, q2Names;
  {
    std::lock_guard lock(mutex_);
    q1Names = q1Files_.takeAll();
    q2Names = q2Files_.takeAll();
  }
  int deleted = 0;
  for (const QString &name : q1Names)
    deleted += DeleteFileIfExists(JoinPath(queueFolder(QueueId::Q1), name)) ? 1 : 0;
  for (const QString &name : q2Names)
    deleted += DeleteFileIfExists(JoinPath(queueFolder(QueueId::Q2), name)) ? 1 : 0;
  return deleted;
}

bool DownloadSession::HasSessionFile(QueueId queue, const QString &text) const
{
  std::lock_guard lock(mutex_);
  return (queue == QueueId::Q1 ? q1Files_ : q2Files_).contains(Trim(text));
}

int DownloadSession::ownFileCount(QueueId queue) const
{
  std::lock_guard lock(mutex_);
  return (queue == QueueId::Q1 ? q1Files_ : q2Files_).size();
}

QString DownloadSession::readQueueFile(const QString &path) const
{
  QString text;
  if (!QFileInfo::exists(path))
    return text;
  // A failed read counts as an empty line after the last try.
  RetryAttempts(timing_.sessionReadTries, CurrentRetryPolicy().listPause, [&] {
    const std::optional<QString> read = TryReadTextFile(path);
    if (read)
      text = *read;
    return read.has_value();
  });
  return text;
}

QList<SessionLine> DownloadSession::leftLines(const QString &name, QueueId queue) const
{
  const QString folder = queueFolder(queue);
  QStringList names = ListFilesByDate(folder, name + u"_*.*"_qs);
  names.removeIf([](const QString &fileName) { return !isQueueFileName(fileName); });
  if (name == sessionName_) {
    // This run's own lines are in work, not left behind.
    std::lock_guard lock(mutex_);
    const SessionFileIndex &index = queue == QueueId::Q1 ? q1Files_ : q2Files_;
    names.removeIf(
        [&](const QString &fileName) { return index.containsFile(fileName) || pending_.contains(fileName); });
  }
  QList<SessionLine> lines;
  for (const QString &fileName : names)
    lines.append(SessionLine{fileName, readQueueFile(JoinPath(folder, fileName))});
  return lines;
}

std::optional<FoundSession> DownloadSession::FindIncompleteSession()
{
  forgetFound();
  QStringList markers = ListFiles(sessionFolder(), u"*"_qs + kMarkerExtension);
  // Slot order, so the search is the same on every file system.
  std::sort(markers.begin(), markers.end(), [](const QString &a, const QString &b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const QString &marker : markers) {
    const QString name = marker.left(marker.size() - kMarkerExtension.size());
    if (!isSessionName(name))
      continue;
    const bool own = !sessionName_.isEmpty() && name == sessionName_;
    if (!own && MutexExists(name))
      continue; // a running instance's session
    FoundSession found{name, own, leftLines(name, QueueId::Q1), leftLines(name, QueueId::Q2)};
    if (found.q1.isEmpty() && found.q2.isEmpty())
      continue;
    if (!own) {
      MutexHandle lock = SetMutex(name);
      if (!lock) {
        notice(kCouldNotLockFoundSession);
        continue;
      }
      foundLock_ = std::move(lock);
    }
    found_ = std::move(found);
    return found_;
  }
  return std::nullopt;
}

FoundSession DownloadSession::ResumeFoundSession()
{
  if (!found_)
    return FoundSession{};
  const FoundSession found = *found_;
  FoundSession resumed{found.name, found.own, {}, {}};
  auto takeOver = [&](QueueId queue, const QList<SessionLine> &lines, QList<SessionLine> &into) {
    const QString folder = queueFolder(queue);
    for (const SessionLine &l : lines) {
      if (l.line.isEmpty()) {
        DeleteFileIfExists(JoinPath(folder, l.fileName)); // holds no work
        continue;
      }
      if (found.own) {
        std::lock_guard lock(mutex_);
        (queue == QueueId::Q1 ? q1Files_ : q2Files_).add(l.fileName, l.line);
        into.append(l);
        continue;
      }
      // The own copy first: a crash in between leaves the line twice on disk, never nowhere.
      const SessionFileKind kind =
          queue == QueueId::Q1 ? SessionFileKind::TakenOverQ1 : SessionFileKind::PageLine;
      if (WriteLine(queue, kind, l.line))
        DeleteFileIfExists(JoinPath(folder, l.fileName));
      into.append(l);
    }
  };
  takeOver(QueueId::Q1, found.q1, resumed.q1);
  takeOver(QueueId::Q2, found.q2, resumed.q2);
  if (!found.own)
    deleteLeftoverTemporaries(found.name);
  forgetFound();
  return resumed;
}

void DownloadSession::DiscardFoundSession()
{
  if (!found_)
    return;
  for (const SessionLine &l : found_->q1)
    DeleteFileIfExists(JoinPath(queueFolder(QueueId::Q1), l.fileName));
  for (const SessionLine &l : found_->q2)
    DeleteFileIfExists(JoinPath(queueFolder(QueueId::Q2), l.fileName));
  if (!found_->own)
    deleteLeftoverTemporaries(found_->name);
  forgetFound();
}

void DownloadSession::deleteLeftoverTemporaries(const QString &name) const
{
  for (QueueId queue : {QueueId::Q1, QueueId::Q2}) {
    const QString folder = queueFolder(queue);
    for (const QString &fileName : ListFiles(folder, name + u"_*"_qs))
      if (!isQueueFileName(fileName))
        DeleteFileIfExists(JoinPath(folder, fileName));
  }
}

void DownloadSession::forgetFound()
{
  found_.reset();
  foundLock_.release();
}

void DownloadSession::notice(const QString &text) const
{
  if (notices_)
    notices_(text);
  else
    ShowInfo(text);
}

} // namespace pictavo
