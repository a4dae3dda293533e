#pragma once
// The download session: every line put into q1 or q2 is also kept as a small file of its own, so
// queued work survives a crash or a close and is offered again at the next start.
//
//   <data>/flickr_sessions/flickrsession_N.session   marker of slot N (1..10), never deleted
//   <data>/flickr_sessions/q1/flickrsession_N_1.txt  a q1 line from the picture saver
//   <data>/flickr_sessions/q1/flickrsession_N_q1.txt a q1 line taken over from another session
//   <data>/flickr_sessions/q2/flickrsession_N_q2.txt a q2 line
// Names are made unique with "_00001", "_00002"... before ".txt". A file holds one line (UTF-8 with
// byte-order mark) and is written atomically, so it is whole or absent.
//
// Each running instance owns one slot, reserved by the named system mutex "flickrsession_N", so two
// instances never share files; the mutex vanishes with its process, which is how a crashed session is
// recognised as nobody's.
//
// Thread safety: WriteLine, RemoveSessionFile, DeleteAllOwnFiles and the counts may be called from any
// thread. Taking the slot and the incomplete-session search, resume and discard belong to the owner's
// thread.

#include "pipeline/pipeline_timing.h"
#include "pipeline/queue_lines.h"
#include "pipeline/session_file_index.h"
#include "platform/named_mutex.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace pictavo {

inline constexpr int kSessionSlots = 10;
inline const QString kSessionFolderName = QStringLiteral("flickr_sessions");
inline const QString kSessionNamePrefix = QStringLiteral("flickrsession_");
inline const QString kCouldNotInitializeSession = QStringLiteral("Could not initialize session");
inline const QString kCouldNotLockFoundSession = QStringLiteral("Could not lock found_session");

// Which writer a queue file comes from; it decides the file's suffix.
enum class SessionFileKind {
  SavedPicture, // "_1.txt": a q1 line from the picture saver
  TakenOverQ1,  // "_q1.txt": a q1 line resumed from another session
  PageLine,     // "_q2.txt": any q2 line
};

struct SessionLine {
  QString fileName; // in the queue's folder
  QString line;     // trimmed content
};

// A session with queue files left behind, as found: its lines, oldest first in each queue.
struct FoundSession {
  QString name;
  bool own = false; // an earlier run of this very slot
  QList<SessionLine> q1;
  QList<SessionLine> q2;
  // What the resume panel lists: the q1 lines, then the q2 lines.
  QStringList lines() const;
};

class DownloadSession {
public:
  using NoticeSink = std::function<void(const QString &notice)>;

  // Nothing is touched on disk until TakeSlot. Notices ("Could not lock found_session") go to
  // notices, or to ShowInfo when none is given.
  explicit DownloadSession(QString dataFolder, PipelineTiming timing = {}, NoticeSink notices = {});
  // Releases the slot (and a found session's lock). The files stay: that is what makes a session
  // resumable.
  ~DownloadSession();
  DownloadSession(const DownloadSession &) = delete;
  DownloadSession &operator=(const DownloadSession &) = delete;

  // Takes the first slot whose mutex nobody holds, then makes the marker file and both queue folders.
  // False when all slots are taken (the caller shows kCouldNotInitializeSession and ends).
  bool TakeSlot(int slotCount = kSessionSlots);
  bool hasSlot() const { return slotLock_.isValid(); }
  int slot() const { return slot_; }
  QString sessionName() const { return sessionName_; }
  QString sessionFolder() const;
  QString queueFolder(QueueId queue) const;
  static QString SessionNameOf(int slot);

  // Writes line as a new queue file of the own session; only when this returns true is the line
  // safe on disk, so a producer writes the file first and queues the line after. Gives false (and
  // writes nothing, not even part of a file) without a slot or when the file cannot be written;
  // *error (when given) then says why, naming the file.
  bool WriteLine(QueueId queue, SessionFileKind kind, const QString &line, QString *error = nullptr);
  // Deletes the own queue file whose line equals text, or whose address (or, in q1, page address)
  // equals text; the oldest when several do. True when a file was deleted.
  bool RemoveSessionFile(QueueId queue, const QString &text);
  // Deletes the queue files of every line this session queued (cancel). Files of an earlier run still
  // waiting to be resumed or discarded are left for that choice. Gives the number deleted.
  int DeleteAllOwnFiles();
  // Whether an own queue file matches text as RemoveSessionFile would find it.
  bool HasSessionFile(QueueId queue, const QString &text) const;
  // How many queue files this session keeps for its lines.
  int ownFileCount(QueueId queue) const;

  // Looks for a session with queue files left behind: this slot's own earlier files, or a session
  // whose slot nobody holds, whose lock it then takes (a session another instance takes meanwhile is
  // passed over with kCouldNotLockFoundSession). The first marker with files wins.
  std::optional<FoundSession> FindIncompleteSession();
  const std::optional<FoundSession> &foundSession() const { return found_; }
  // Takes over the found session's files: an own earlier run's files stay as they are and are from
  // now on the own lines' files; another session's lines are written anew as own files ("_q1.txt",
  // "_q2.txt") before their old files go. Gives the lines for the caller to queue, then forgets the
  // found session and releases its lock.
  FoundSession ResumeFoundSession();
  // Deletes the found session's queue files (its marker stays) and releases its lock.
  void DiscardFoundSession();

private:
  QString suffixOf(SessionFileKind kind) const;
  QString reserveFileName(QueueId queue, SessionFileKind kind); // mutex_ held
  QList<SessionLine> leftLines(const QString &name, QueueId queue) const;
  QString readQueueFile(const QString &path) const;
  void deleteLeftoverTemporaries(const QString &name) const;
  void forgetFound();
  void notice(const QString &text) const;

  const QString dataFolder_;
  const PipelineTiming timing_;
  const NoticeSink notices_;
  MutexHandle slotLock_;
  int slot_ = 0;
  QString sessionName_;

  mutable std::mutex mutex_; // guards the indexes, counters and pending names
  SessionFileIndex q1Files_{QueueId::Q1};
  SessionFileIndex q2Files_{QueueId::Q2};
  QHash<QString, int> nextNumber_; // per queue folder and suffix
  QSet<QString> pending_;          // names being written right now

  std::optional<FoundSession> found_;
  MutexHandle foundLock_;
};

} // namespace pictavo
