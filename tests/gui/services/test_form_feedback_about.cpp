// The Feedback and About windows driven with clicks and keys. Feedback posts its fields to the demo
// site's feedback service (read back from its record, /_demo/received), shows the thank-you page or
// the message for each kind of failure, turns its spinner while it sends, and asks before typed text
// is thrown away. About shows the program's version and dates and opens the maker's site.

#include "demo_site.h"
#include "net/ie_http.h"
#include "services/form_about.h"
#include "services/form_feedback.h"
#include "services_test_env.h"
#include "support/file_markers.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace pictavo;

// Lets the spy's QVariant argument be turned back into a FeedbackResult with
// value<FeedbackResult>() when the success test reads what sendFinished carried.
Q_DECLARE_METATYPE(pictavo::FeedbackResult)

namespace {

// The upper bound for every signal wait and QTRY polling in this file; a check that runs out of it
// fails the test.
constexpr int kWaitMs = 20000;

// Finds a descendant by object name; it gives nullptr when no child has that name, and the callers
// dereference it straight away, so the names here must match the forms' object names.
template <typename T> T *child(QWidget *w, const char *name)
{
  return w->findChild<T *>(QString::fromLatin1(name));
}

// Key presses as a keyboard makes them; characters outside ASCII arrive as the text of a key event,
// as an input method delivers them.
void typeText(QWidget *box, const QString &text)
{
  // Each QChar is sent on its own, so the box sees the text one key at a time.
  for (QChar c : text) {
    // ASCII goes through keyClick, which maps the character to a key code; anything else, such as
    // the dash in "slow – bitte", is sent as the text of a Key_unknown event.
    if (c.unicode() < 128)
      QTest::keyClick(box, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Clicks first, so the box takes the focus as it would for a user, then types into it.
void typeInto(QWidget *box, const QString &text)
{
  // The click lands in the middle of the widget, QTest's default position.
  QTest::mouseClick(box, Qt::LeftButton);
  typeText(box, text);
}

// The services' record as anyone can read it over HTTP.
QJsonArray receivedRecord(const DemoSite &site)
{
  // A plain GET through the program's own HTTP class; ResultMs holds the body of the reply.
  TIEHttp http;
  http.ExecuteUrl(site.servicesPrefix() + u"/_demo/received"_qs);
  // If the body is not a JSON array, fromJson/array() give an empty array, so the size check after
  // it fails instead of crashing.
  return QJsonDocument::fromJson(http.ResultMs).array();
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every test function and every data
// row, so each row starts from a reset site and a fresh environment.
class TestFormFeedbackAbout : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void feedbackPostsItsFields();
  void feedbackFailures_data();
  void feedbackFailures();
  void spinnerTurnsWhileSending();
  void closeAsksWhenSomethingWasTyped_data();
  void closeAsksWhenSomethingWasTyped();
  void aboutShowsTheVersion();
  void everyControlHasAnAccessibleName();

private:
  // An empty services argument means the demo site's own prefix; the failure rows pass another
  // address instead.
  TFormFeedback *openFeedback(const QString &services = QString());

  // Started once for the whole run; its replies, faults and record are reset in init.
  DemoSite site_;
  // Rebuilt for every test so the recorded questions, queued answers and launches start empty;
  // resetting it puts back the earlier presenter and launcher.
  std::unique_ptr<ServicesTestEnv> env_;
};

void TestFormFeedbackAbout::initTestCase()
{
  // A failed start in initTestCase stops the whole run, since no test can reach the services.
  QVERIFY(site_.start());
  InstallMessageBoxes();
}

void TestFormFeedbackAbout::init()
{
  // Each test then reads only its own requests from the record.
  site_.clearReceived();
  site_.clearFaults();
  // The default answer of the service, which the success test expects to end on the thanks page;
  // feedbackFailures replaces it for each row.
  site_.setFeedbackReply("feedback_ok");
  // Made after the site reset; its constructor points TMPDIR at its own folder and installs the
  // recording hooks.
  env_ = std::make_unique<ServicesTestEnv>();
}

void TestFormFeedbackAbout::cleanup()
{
  // Deletes any feedback or About window a test left open, also after a failed check, so none
  // carries over into the next test.
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TFormFeedback *>(w) || qobject_cast<TFormAbout *>(w))
      delete w;
  }
  // Comes after the windows are gone; the destructor puts the earlier presenter and launcher back.
  env_.reset();
}

TFormFeedback *TestFormFeedbackAbout::openFeedback(const QString &services)
{
  // The version string and program id given here come back as the version and program_id fields of
  // the post.
  auto *w = new TFormFeedback({services.isEmpty() ? site_.servicesPrefix() : services, u"1.0.2 build:56"_qs,
                               u"pictavo"_qs});
  w->show();
  // Only a warning, so a window that is slow to appear still gets its checks.
  if (!QTest::qWaitForWindowExposed(w))
    qWarning("feedback window not exposed");
  return w;
}

void TestFormFeedbackAbout::feedbackPostsItsFields()
{
  TFormFeedback *w = openFeedback();
  QCOMPARE(w->windowTitle(), u"Orvane Software Feedback"_qs);
  QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // The focus is polled because it reaches the name box only after the window is shown.
  QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edName"));
  // As a user types: the name where the focus is, Tab to the e-mail, then the comments.
  typeText(QApplication::focusWidget(), u"Mira K."_qs);
  // Tab moves the focus on, and the next check proves it lands on the e-mail box.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edEmail"));
  typeText(QApplication::focusWidget(), u"mira@example.org"_qs);
  typeInto(child<QPlainTextEdit>(w, "edComments"), u"Thumbnails are slow – bitte schneller"_qs);
  // Return inside the plain-text box starts a new line, which the post carries as "\n" between the
  // two typed lines.
  QTest::keyClick(child<QPlainTextEdit>(w, "edComments"), Qt::Key_Return);
  typeText(child<QPlainTextEdit>(w, "edComments"), u"Second line"_qs);

  // The spy is made before the click, so an emission during the click is not missed.
  QSignalSpy finished(w, &TFormFeedback::sendFinished);
  QTest::mouseClick(child<QPushButton>(w, "bSend"), Qt::LeftButton);
  QVERIFY(finished.wait(kWaitMs));
  // The first emission's first argument: the result of the send.
  QCOMPARE(finished.first().first().value<FeedbackResult>(), FeedbackResult::Thanks);
  QCOMPARE(w->currentPageName(), u"thanks"_qs);
  QVERIFY(env_->asked.isEmpty());

  // The record as JSON: one object per request with method, path, content_type and fields.
  const QJsonArray record = receivedRecord(site_);
  QCOMPARE(record.size(), 1);
  const QJsonObject post = record.first().toObject();
  QCOMPARE(post[u"method"_qs].toString(), u"POST"_qs);
  QCOMPARE(post[u"path"_qs].toString(), u"/upgrades/feedback.aspx"_qs);
  QVERIFY(post[u"content_type"_qs].toString().startsWith(u"multipart/form-data"_qs));
  QStringList names, values;
  for (const QJsonValue &f : post[u"fields"_qs].toArray()) {
    names << f[u"name"_qs].toString();
    values << f[u"value"_qs].toString();
  }
  // Both the order and the values of the fields are checked; username is not typed but filled in
  // from the account name.
  QCOMPARE(names, (QStringList{u"name"_qs, u"username"_qs, u"email"_qs, u"comments"_qs, u"version"_qs, u"program_id"_qs}));
  QCOMPARE(values, (QStringList{u"Mira K."_qs, CurrentAccountName(), u"mira@example.org"_qs,
                                u"Thumbnails are slow – bitte schneller\nSecond line"_qs, u"1.0.2 build:56"_qs,
                                u"pictavo"_qs}));
  // Guards against the account name being empty, which would make its slot in the comparison
  // meaningless.
  QVERIFY(!CurrentAccountName().isEmpty());

  // "<< Back": the form as it was; "Close" there asks, as text is typed.
  QTest::mouseClick(child<QPushButton>(w, "bBack"), Qt::LeftButton);
  // Back restores the form with the typed name kept and the fields enabled again.
  QCOMPARE(w->currentPageName(), u"form"_qs);
  QCOMPARE(child<QLineEdit>(w, "edName")->text(), u"Mira K."_qs);
  QVERIFY(child<QLineEdit>(w, "edName")->isEnabled());
}

void TestFormFeedbackAbout::feedbackFailures_data()
{
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("services"); // empty: the demo site
  QTest::addColumn<QString>("code");
  // Each row gives the code appended to the error message: the warning reply and the error reply
  // give (1), an empty reply (2), and no answer at all (3).
  QTest::newRow("confirmed, with a warning") << QByteArray("FEEDBACK_OK warning: queue full") << QString() << u"(1)"_qs;
  QTest::newRow("an error") << QByteArray("Error: database") << QString() << u"(1)"_qs;
  QTest::newRow("empty reply") << QByteArray() << QString() << u"(2)"_qs;
  // Port 1 on loopback has nothing listening, so the window's own address fails while the demo
  // site's reply is not used.
  QTest::newRow("nothing answers") << QByteArray("feedback_ok") << u"http://127.0.0.1:1"_qs << u"(3)"_qs;
}

void TestFormFeedbackAbout::feedbackFailures()
{
  QFETCH(QByteArray, reply);
  QFETCH(QString, services);
  QFETCH(QString, code);
  site_.setFeedbackReply(reply);
  TFormFeedback *w = openFeedback(services);
  typeInto(child<QPlainTextEdit>(w, "edComments"), u"It crashed"_qs);
  QSignalSpy finished(w, &TFormFeedback::sendFinished);
  QTest::mouseClick(child<QPushButton>(w, "bSend"), Qt::LeftButton);
  QVERIFY(finished.wait(kWaitMs));
  // An exact compare: one message box, ending in the row's code, and no other question.
  QCOMPARE(env_->asked,
           QStringList{u"An error occured while sending your feedback.\r\nPlease try again later. "_qs + code});
  // Everything back as it was, for another try.
  QCOMPARE(w->currentPageName(), u"form"_qs);
  QCOMPARE(child<QPlainTextEdit>(w, "edComments")->toPlainText(), u"It crashed"_qs);
  // Send and the fields are enabled again and both sending labels hidden, so the user can retry.
  QVERIFY(child<QPushButton>(w, "bSend")->isEnabled());
  QVERIFY(child<QPlainTextEdit>(w, "edComments")->isEnabled());
  QVERIFY(!child<QLabel>(w, "labelSending")->isVisible());
  QVERIFY(!child<QLabel>(w, "labelSpinner")->isVisible());
}

void TestFormFeedbackAbout::spinnerTurnsWhileSending()
{
  // The reply comes a byte at a time, slowly enough to watch the spinner.
  site_.setFault(u"/upgrades/feedback.aspx"_qs, DemoFault::slow(1, 100));
  TFormFeedback *w = openFeedback();
  typeInto(child<QLineEdit>(w, "edName"), u"Mira"_qs);
  QSignalSpy finished(w, &TFormFeedback::sendFinished);
  QTest::mouseClick(child<QPushButton>(w, "bSend"), Qt::LeftButton);
  // Checked right after the click with no wait, so the window must enter its sending state before
  // the click returns.
  QVERIFY(w->sending());
  QVERIFY(child<QLabel>(w, "labelSending")->isVisible());
  QCOMPARE(child<QLabel>(w, "labelSending")->text(), u"Sending Feedback"_qs);
  QVERIFY(!child<QPushButton>(w, "bSend")->isEnabled());
  QVERIFY(!child<QLineEdit>(w, "edName")->isEnabled());
  // Collects the spinner frames seen, starting with the one shown now.
  QStringList seen{child<QLabel>(w, "labelSpinner")->text()};
  // The expression is run again at each poll: it appends the current frame, drops repeats and
  // passes once four different frames have been seen, e.g. "-", "\", "|", "/".
  QTRY_VERIFY_WITH_TIMEOUT((seen << child<QLabel>(w, "labelSpinner")->text(), seen.removeDuplicates(), seen.size() >= 4), kWaitMs);
  // Each frame seen must be one of the four; a failure prints the unexpected text.
  for (const QString &c : seen)
    QVERIFY2(QStringList({u"-"_qs, u"\\"_qs, u"|"_qs, u"/"_qs}).contains(c), qPrintable(c));
  QVERIFY(finished.wait(kWaitMs));
  QCOMPARE(w->currentPageName(), u"thanks"_qs);
  // Once finished, the spinner is hidden again.
  QVERIFY(!child<QLabel>(w, "labelSpinner")->isVisible());
}

void TestFormFeedbackAbout::closeAsksWhenSomethingWasTyped_data()
{
  QTest::addColumn<QString>("field");  // empty: nothing typed
  QTest::addColumn<QMessageBox::StandardButton>("answer");
  QTest::addColumn<bool>("closed");
  // A row gives the field to type into, the answer to the question and whether the window should
  // close; the e-mail row closes with Escape instead of the Close button.
  QTest::newRow("nothing typed") << QString() << QMessageBox::Ok << true;
  QTest::newRow("only a name, OK") << u"edName"_qs << QMessageBox::Ok << true;
  QTest::newRow("only a name, Cancel") << u"edName"_qs << QMessageBox::Cancel << false;
  QTest::newRow("only an e-mail, Escape then OK") << u"edEmail"_qs << QMessageBox::Ok << true;
}

void TestFormFeedbackAbout::closeAsksWhenSomethingWasTyped()
{
  QFETCH(QString, field);
  QFETCH(QMessageBox::StandardButton, answer);
  QFETCH(bool, closed);
  // A QPointer becomes null when the window is destroyed, which is how the closing rows see it go.
  QPointer<TFormFeedback> w = openFeedback();
  if (!field.isEmpty())
    typeInto(w->findChild<QWidget *>(field), u"x"_qs);
  // Queued before the close, so the question gets this answer; with none queued the presenter
  // answers OK.
  env_->answers = {answer};
  if (field == u"edEmail")
    QTest::keyClick(w, Qt::Key_Escape);
  else
    QTest::mouseClick(child<QPushButton>(w, "bClose"), Qt::LeftButton);
  // With nothing typed the window must close without asking.
  if (field.isEmpty())
    QVERIFY(env_->asked.isEmpty());
  else
    QCOMPARE(env_->asked, QStringList{u"If you close the form, you will lose the comments that you entered."_qs});
  if (closed)
    QTRY_VERIFY(!w);
  else
    QVERIFY(w && w->isVisible());
  // Closing, whatever the answer, must never send the form.
  QVERIFY(site_.received().isEmpty());
}

void TestFormFeedbackAbout::aboutShowsTheVersion()
{
  // The test executable stands in as the program whose version and link date the window reads.
  const QString exe = QCoreApplication::applicationFilePath();
  QPointer<TFormAbout> w = new TFormAbout(ReadAboutInfo(exe, site_.servicesPrefix()), env_->data());
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w));
  QCOMPARE(child<QLabel>(w, "labelProduct")->text(), u"Orvane Pictavo"_qs);
  // The version label must match what FileVersionText reads from the same file.
  QCOMPARE(child<QLabel>(w, "labelVersion")->text(), FileVersionText(exe));
  QVERIFY(child<QLabel>(w, "labelVersion")->text() != u"debug build:0"_qs);
  QCOMPARE(child<QLabel>(w, "labelProgramDate")->text(),
           u"Program Date : "_qs + AboutDateText(ExeLinkDate(exe)));
  // The installation date is not fixed, so only its prefix is checked.
  QVERIFY(child<QLabel>(w, "labelInstallationDate")->text().startsWith(u"Installation Date : "_qs));

  // The maker's site, with the program's name; Ctrl+S shows the data folder.
  auto *link = w->findChild<QLabel *>(u"linkWebsite"_qs);
  QVERIFY(link->isVisible());
  // Clicked 5 pixels from the left at mid height, so the click falls on the start of the link
  // text.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, link->height() / 2));
  QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
  // Both launches are recorded by the environment's hook and nothing is really started: first
  // xdg-open with the site and ?ref=pictavo, then the data folder for Ctrl+S.
  QCOMPARE(env_->started().size(), 2);
  QCOMPARE(env_->started()[0].program, u"xdg-open"_qs);
  QCOMPARE(env_->started()[0].args, QStringList{site_.servicesPrefix() + u"/?ref=pictavo"_qs});
  QCOMPARE(env_->started()[1].args, QStringList{env_->data()});

  QTest::keyClick(w, Qt::Key_Escape);
  // Escape closes the window and it is destroyed, which nulls the QPointer.
  QTRY_VERIFY(!w);

  // Without a services address there is no site to offer.
  auto *none = new TFormAbout(ReadAboutInfo(exe, QString()), env_->data());
  none->show();
  // With no services address, ReadAboutInfo leaves the window with the link hidden.
  QVERIFY(!none->findChild<QLabel *>(u"linkWebsite"_qs)->isVisible());
  QTest::mouseClick(child<QPushButton>(none, "bClose"), Qt::LeftButton);
}

void TestFormFeedbackAbout::everyControlHasAnAccessibleName()
{
  const QString exe = QCoreApplication::applicationFilePath();
  TFormFeedback *feedback = openFeedback();
  auto *about = new TFormAbout(ReadAboutInfo(exe, site_.servicesPrefix()), env_->data());
  about->show();
  int checked = 0;
  // Both windows are checked, and the counter adds up the controls of both.
  for (QWidget *window : {static_cast<QWidget *>(feedback), static_cast<QWidget *>(about)}) {
    const QStringList unnamed = UnnamedControls(window, &checked);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
  }
  // A lower bound, so the check cannot pass on windows where almost no controls were found.
  QVERIFY(checked >= 18);
  QCOMPARE(child<QLineEdit>(feedback, "edName")->accessibleName(), u"Name (optional)"_qs);
  QCOMPARE(child<QPlainTextEdit>(feedback, "edComments")->accessibleName(), u"Comments, problems suggestions"_qs);
}

// Plain QTEST_MAIN makes the QApplication these widget tests need.
QTEST_MAIN(TestFormFeedbackAbout)
#include "test_form_feedback_about.moc"
