// The real D-Bus path of ShowInExplorer, against a private session bus and a stand-in file manager.

#include "platform/shell_commands.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

using namespace pictavo;

// Answers FileManager1.ShowItems the way a desktop file manager does, remembering what it was asked.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QStringList lastUris;
  int calls = 0;
public slots:
  void ShowItems(const QStringList &uris, const QString &startupId)
  {
    lastUris = uris;
    ++calls;
  }
};

class TestFileManagerDbus : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void showItemsReachesTheFileManager();

private:
  QProcess bus_;
};

void TestFileManagerDbus::initTestCase()
{
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty())
    QSKIP("dbus-daemon is not installed");
  bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  QVERIFY(bus_.waitForStarted(20000));
  QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 20000);
  const QByteArray address = bus_.readLine().trimmed();
  QVERIFY(!address.isEmpty());
  // Before anything in this process touches the session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TestFileManagerDbus::cleanupTestCase()
{
  if (bus_.state() != QProcess::NotRunning) {
    bus_.terminate();
    bus_.waitForFinished(20000);
  }
}

void TestFileManagerDbus::showItemsReachesTheFileManager()
{
  QTemporaryDir dir;
  const QString file = dir.filePath(u"a b.jpg"_qs);
  QFile(file).open(QIODevice::WriteOnly);

  // Nobody offers the service yet: the launcher says so, and ShowInExplorer would open the folder.
  auto noManager = std::async(std::launch::async, [&] { return DefaultShellLauncher().showItems({file}); });
  QTRY_VERIFY_WITH_TIMEOUT(noManager.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
  QVERIFY(!noManager.get());

  QDBusConnection service =
      QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake-fm"));
  QVERIFY(service.isConnected());
  FakeFileManager manager;
  QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                 QDBusConnection::ExportAllSlots));
  QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

  // The call blocks its thread; this thread keeps serving the stand-in meanwhile.
  auto shown = std::async(std::launch::async, [&] { return DefaultShellLauncher().showItems({file}); });
  QTRY_VERIFY_WITH_TIMEOUT(shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
  QVERIFY(shown.get());
  QCOMPARE(manager.calls, 1);
  QCOMPARE(manager.lastUris, QStringList{QUrl::fromLocalFile(file).toString()});
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
}

QTEST_GUILESS_MAIN(TestFileManagerDbus)
#include "test_file_manager_dbus.moc"
