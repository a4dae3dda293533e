/*
 * Keeps one running copy per user through a named mutex and a local socket: a second start sends a
 * fixed line and waits for a fixed reply, while the running copy's InstanceServer checks the line,
 * emits handOverReceived and answers. A restarted copy uses the wait functions until the old one
 * has released both.
 */
#include "shell/single_instance.h"

#include "platform/program_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <cerrno>
#include <csignal>

namespace pictavo {

namespace {

const QByteArray kHandOverText = QByteArrayLiteral("handover 1026\n");
const QByteArray kHandOverReply = QByteArrayLiteral("shown\n");

} // namespace

QString InstanceSocketPath(const QString &exeName)
{
  QString folder = MutexLockFolder();
  if (!folder.endsWith(u'/'))
    folder += u'/';
  return folder + exeName + QStringLiteral(".instance");
}

QString InstanceMutexName(const QString &exeName) { return exeName.toUpper(); }

bool HandOverToRunningInstance(int timeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  // The remaining budget, never below 1 ms, so a spent timeout cannot become -1, which Qt's waits
  // read as no limit.
  const auto left = [&] { return int(qMax<qint64>(1, timeoutMs - clock.elapsed())); };

  QLocalSocket socket;
  socket.connectToServer(InstanceSocketPath());
  if (!socket.waitForConnected(left()))
    return false;
  socket.write(kHandOverText);
  if (!socket.waitForBytesWritten(left()))
    return false;
  QByteArray reply;
  // Reads until a full line arrives or time runs out; the reply counts only if it begins with the
  // expected answer.
  while (!reply.contains('\n') && clock.elapsed() < timeoutMs) {
    if (!socket.waitForReadyRead(left()))
      break;
    reply += socket.readAll();
  }
  return reply.startsWith(kHandOverReply);
}

MutexHandle TakeInstanceMutex()
{
  if (MutexExists(InstanceMutexName()))
    return {};
  return SetMutex(InstanceMutexName());
}

InstanceServer::InstanceServer(QObject *parent) : QObject(parent), server_(new QLocalServer(this))
{
  // No socket options: with them Qt binds elsewhere and renames the socket into place, which would
  // silently take the name from a copy that is listening. The lock folder is the owner's alone
  // (mode 0700), which keeps other users out.
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(bool replaceStale)
{
  const QString path = InstanceSocketPath();
  if (server_->listen(path))
    return true;
  if (!replaceStale)
    return false;
  // Reached only after a failed listen: removes the leftover socket file and tries once more.
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

bool InstanceServer::isListening() const { return server_->isListening(); }

void InstanceServer::onNewConnection()
{
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Anything but the hand-over (a stray client) is dropped with its connection.
      QByteArray received = socket->property("received").toByteArray() + socket->readAll();
      // Partial reads build up in the socket's received property; anything longer than the message
      // or not a prefix of it aborts at once.
      if (received.size() > kHandOverText.size() || !kHandOverText.startsWith(received)) {
        socket->abort();
        return;
      }
      socket->setProperty("received", received);
      if (received != kHandOverText)
        return;
      // The socket can be deleted while receivers run, as its disconnect leads to deleteLater; the
      // guard then skips the answer.
      QPointer<QLocalSocket> guard(socket);
      emit handOverReceived();
      if (guard) {
        guard->write(kHandOverReply);
        guard->flush();
        guard->disconnectFromServer();
      }
    });
  }
}

bool WaitForProcessToEnd(qint64 pid, int timeoutMs)
{
  if (pid <= 0)
    return true;
  QElapsedTimer clock;
  clock.start();
  // A zombie has let go of everything already; only its parent's reaping is left.
  const auto alive = [pid] {
    // EPERM means the process exists but cannot be signalled by us, so it still counts as alive.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
      return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
      return true;
    const QByteArray line = stat.readAll();
    // The state letter follows ") " after the command name; the last parenthesis is used since the
    // name may itself contain one.
    const qsizetype close = line.lastIndexOf(')');
    return !(close > 0 && close + 2 < line.size() && line[close + 2] == 'Z');
  };
  while (alive()) {
    if (clock.elapsed() >= timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

bool WaitForDyingCopy(qint64 pid, int timeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  // Both waits share one clock, so the mutex wait gets only what the process wait left.
  if (!WaitForProcessToEnd(pid, timeoutMs))
    return false;
  while (MutexExists(InstanceMutexName())) {
    if (clock.elapsed() >= timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

} // namespace pictavo
