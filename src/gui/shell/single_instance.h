#pragma once
// One running program per user. Where the desktop this program was first written for found the
// running copy by its window title and sent it a message, a running copy here listens on a per-user
// local socket (in the private folder of the named mutexes). A second start connects, sends the
// hand-over, waits until the first copy has shown itself and answered, and ends.
//
// The instance mutex guards the gap before the first copy's window (and socket) exists: a start that
// finds no socket but the mutex held ends silently.

#include "platform/named_mutex.h"
#include "platform/program_folders.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace pictavo {

// The hand-over message's number, as the window's message handler knows it.
inline constexpr int kHandOverMessage = 0x0402;

// The socket path: one per user (and per lock folder, so tests with their own XDG_RUNTIME_DIR are
// apart from a running program).
QString InstanceSocketPath(const QString &exeName = ExeName());
// "PICTAVO": the executable's name in upper case, as the instance mutex is named.
QString InstanceMutexName(const QString &exeName = ExeName());

// How long a second start waits for the running copy to answer. The copy answers from its event loop,
// which a long step (a big listing parsed, a modal box) can hold for seconds; giving up early would
// end the second start with nothing shown, as the running copy still holds the instance mutex.
inline constexpr int kHandOverWaitMs = 10000;

// A running copy answered the hand-over within timeoutMs. False at once when nobody listens (or a
// stale socket of a crashed copy is left), and when the copy did not answer in time.
bool HandOverToRunningInstance(int timeoutMs = kHandOverWaitMs);

// Waits until the process pid has ended, at most timeoutMs. A copy started by "Restart" waits so for
// the dying copy to let go of its socket and instance mutex, instead of meeting them and ending.
// True when the process is gone.
bool WaitForProcessToEnd(qint64 pid, int timeoutMs = 10000);
// WaitForProcessToEnd, then, within the same time, until nobody holds the instance mutex any more
// (what the dying copy started may hold it a moment longer). True when it is free.
bool WaitForDyingCopy(qint64 pid, int timeoutMs = 10000);

// Takes the instance mutex unless someone holds it already (then an invalid handle, silently).
MutexHandle TakeInstanceMutex();

// The running copy's side: emits handOverReceived for each hand-over, then answers.
class InstanceServer : public QObject {
  Q_OBJECT
public:
  explicit InstanceServer(QObject *parent = nullptr);
  ~InstanceServer() override;

  // Listens on InstanceSocketPath(). replaceStale: remove a leftover socket first (only the holder
  // of the instance mutex may, since it is then the only copy that listens). False when the name is
  // taken or the socket cannot be made.
  bool listen(bool replaceStale);
  bool isListening() const;

signals:
  // Connected directly: the hand-over is answered only after every receiver has returned.
  void handOverReceived();

private:
  void onNewConnection();
  QLocalServer *server_;
};

} // namespace pictavo
