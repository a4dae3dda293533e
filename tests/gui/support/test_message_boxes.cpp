// The message boxes behind ShowInfo, ShowError, MessageDialog and MessageBoxText: every request reaches the
// presenter on the GUI thread, from any thread, with the caller getting the answer; a worker's request never
// holds it up once the program is closing.

#include "support/message_boxes.h"
#include "support/user_messages.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

using namespace pictavo;

namespace {

struct Seen {
  DialogKind kind;
  QString text;
  QMessageBox::StandardButtons buttons;
  QString title;
  bool onGuiThread;
};

} // namespace

class TestMessageBoxes : public QObject {
  Q_OBJECT

  QList<Seen> seen_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;

private slots:
  void initTestCase() { InstallMessageBoxes(); }

  void init()
  {
    seen_.clear();
    answer_ = QMessageBox::Ok;
    SetMessageBoxesClosing(false);
    SetMessageBoxPresenter([this](const MessageBoxRequest &r) {
      seen_.append({r.kind, r.text, r.buttons, r.title, QThread::currentThread() == qApp->thread()});
      return answer_;
    });
  }

  void routes_data()
  {
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("GUI thread") << false;
    QTest::newRow("worker thread") << true;
  }

  void routes()
  {
    QFETCH(bool, fromWorker);
    answer_ = QMessageBox::Yes;
    QMessageBox::StandardButton dialogAnswer = QMessageBox::NoButton;
    QMessageBox::StandardButton textAnswer = QMessageBox::NoButton;
    auto calls = [&] {
      ShowInfo(QStringLiteral("exception destroy1"));
      ShowError(QStringLiteral("Page url could not be submitted"));
      dialogAnswer = MessageDialog(QStringLiteral("Are you sure you want to stop downloading 3 images?"),
                                   DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No);
      textAnswer = MessageBoxText(nullptr, QStringLiteral("Click OK to restart the program as an administrator."),
                                  QStringLiteral("Pictavo"), QMessageBox::Ok | QMessageBox::Cancel,
                                  DialogKind::Warning);
    };
    if (fromWorker) {
      std::atomic<bool> done{false};
      std::thread worker([&] {
        calls();
        done = true;
      });
      // The GUI thread keeps its event loop running while the worker waits for each answer.
      QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
      worker.join();
    } else {
      calls();
    }
    QCOMPARE(seen_.size(), 4);
    QCOMPARE(seen_[0].kind, DialogKind::Information);
    QCOMPARE(seen_[0].text, QStringLiteral("exception destroy1"));
    QCOMPARE(seen_[1].kind, DialogKind::Error);
    QCOMPARE(seen_[2].kind, DialogKind::Confirmation);
    QCOMPARE(seen_[2].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen_[0].title, QString());
    QCOMPARE(seen_[1].title, QString());
    QCOMPARE(seen_[2].title, QStringLiteral("Confirm"));
    // MessageBoxText: the caller's own title, buttons and icon.
    QCOMPARE(seen_[3].kind, DialogKind::Warning);
    QCOMPARE(seen_[3].title, QStringLiteral("Pictavo"));
    QCOMPARE(seen_[3].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    for (const Seen &s : seen_)
      QVERIFY(s.onGuiThread);
    QCOMPARE(dialogAnswer, QMessageBox::Yes);
    QCOMPARE(textAnswer, QMessageBox::Yes);
  }

  void workerStopsWaitingWhenClosing()
  {
    std::atomic<bool> done{false};
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::thread worker([&] {
      answer = MessageDialog(QStringLiteral("late question"), DialogKind::Confirmation,
                             QMessageBox::Yes | QMessageBox::No);
      done = true;
    });
    // The GUI thread does not serve events here, as while it tears down the window; closing must
    // release the worker on its own.
    SetMessageBoxesClosing(true);
    worker.join();
    QVERIFY(done);
    QCOMPARE(answer, QMessageBox::NoButton);
    // The request it left behind is not shown any more.
    QCoreApplication::processEvents();
    QVERIFY(seen_.isEmpty());
  }

  void workerAfterClosingReturnsAtOnce()
  {
    SetMessageBoxesClosing(true);
    std::thread worker([] { ShowError(QStringLiteral("too late")); });
    worker.join();
    QCoreApplication::processEvents();
    QVERIFY(seen_.isEmpty());
    // The GUI thread may still report while it closes.
    ShowInfo(QStringLiteral("exception destroy1"));
    QCOMPARE(seen_.size(), 1);
  }

  void ownedBoxes()
  {
    QWidget owner;
    QWidget *seenOwner = nullptr;
    SetMessageBoxPresenter([&](const MessageBoxRequest &r) {
      seenOwner = r.owner;
      return QMessageBox::Ok;
    });
    ShowErrorOn(&owner, QStringLiteral("x"));
    QCOMPARE(seenOwner, &owner);
    seenOwner = nullptr;
    MessageBoxText(&owner, QStringLiteral("y"), QStringLiteral("Pictavo"));
    QCOMPARE(seenOwner, &owner);
  }

  void cleanupTestCase()
  {
    SetMessageBoxPresenter({});
    SetMessageHandler({});
  }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_message_boxes.moc"
