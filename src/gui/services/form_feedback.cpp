/*
 * Runs the feedback dialog: a form sheet with name, e-mail and comments, and a thank-you sheet,
 * held in a page control whose tabs are hidden. bSendClick copies the fields into a FeedbackForm
 * and starts a ServiceTransfer job that fills reply_ and failed_ on the helper thread. The
 * transfer's finished signal runs sendEnded, which reads those two fields, re-enables the
 * controls, shows either the thank-you sheet or an error message, and emits sendFinished. While a
 * send runs, setSending disables the input and TimerRotate turns the spinner every 100 ms. Closing
 * the form sheet while it holds typed text asks for confirmation first.
 */
#include "services/form_feedback.h"

#include "services/service_transfer.h"
#include "support/control_helpers.h"
#include "support/message_boxes.h"
#include "support/text_search.h"
#include "widgets/page_control.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace pictavo {

TFormFeedback::TFormFeedback(FeedbackSettings settings, QWidget *parent)
    : QDialog(parent), settings_(std::move(settings))
{
  setObjectName(QStringLiteral("FormFeedback"));
  setWindowTitle(QStringLiteral("Orvane Software Feedback"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The finished connection is made before any send can start, so sendEnded is wired up in time
  // for the first send.
  transfer_ = new ServiceTransfer(this);
  connect(transfer_, &ServiceTransfer::finished, this, &TFormFeedback::sendEnded);

  TimerRotate = new QTimer(this);
  TimerRotate->setObjectName(QStringLiteral("TimerRotate"));
  TimerRotate->setInterval(100);
  connect(TimerRotate, &QTimer::timeout, this, &TFormFeedback::TimerRotateTimer);

  auto *v = new QVBoxLayout(this);
  pages_ = new TPageControlK(this);
  pages_->setObjectName(QStringLiteral("pcFeedback"));
  pages_->setTabsVisible(false);
  buildFormPage(pages_->AddSheet(QStringLiteral("tsForm"), QStringLiteral("Feedback")));
  buildThanksPage(pages_->AddSheet(QStringLiteral("tsThanks"), QStringLiteral("Thank you")));
  v->addWidget(pages_);
  pages_->ShowSheet(QStringLiteral("tsForm"));
  resize(460, 380);
  // Centres the window on the primary screen's usable area; with no screen, the default position
  // stays.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TFormFeedback::~TFormFeedback()
{
  // The helper thread writes into this window's fields: it ends first.
  delete transfer_;
  transfer_ = nullptr;
}

QWidget *TFormFeedback::buildFormPage(QWidget *sheet)
{
  auto *v = new QVBoxLayout(sheet);
  auto *form = new QFormLayout;
  edName = new QLineEdit(sheet);
  edName->setObjectName(QStringLiteral("edName"));
  edEmail = new QLineEdit(sheet);
  edEmail->setObjectName(QStringLiteral("edEmail"));
  form->addRow(QStringLiteral("Name (optional)"), edName);
  form->addRow(QStringLiteral("Email (optional)"), edEmail);
  v->addLayout(form);
  auto *commentsCaption = new QLabel(QStringLiteral("Comments, problems suggestions"), sheet);
  edComments = new QPlainTextEdit(sheet);
  edComments->setObjectName(QStringLiteral("edComments"));
  // Tab moves focus to the next control instead of typing a tab character into the comments.
  edComments->setTabChangesFocus(true);
  commentsCaption->setBuddy(edComments);
  v->addWidget(commentsCaption);
  v->addWidget(edComments, 1);
  // Label buddies give the boxes their names for screen readers; said once more to be plain.
  edName->setAccessibleName(QStringLiteral("Name (optional)"));
  edEmail->setAccessibleName(QStringLiteral("Email (optional)"));
  edComments->setAccessibleName(QStringLiteral("Comments, problems suggestions"));

  auto *row = new QHBoxLayout;
  labelSending_ = new QLabel(QStringLiteral("Sending Feedback"), sheet);
  labelSending_->setObjectName(QStringLiteral("labelSending"));
  labelSending_->hide();
  labelSpinner_ = new QLabel(QStringLiteral("/"), sheet);
  labelSpinner_->setObjectName(QStringLiteral("labelSpinner"));
  labelSpinner_->setAccessibleName(QStringLiteral("Sending"));
  labelSpinner_->hide();
  bSend_ = MakeButton(QStringLiteral("bSend"), QStringLiteral("Send"), sheet);
  bSend_->setDefault(true);
  bClose_ = MakeButton(QStringLiteral("bClose"), QStringLiteral("Close"), sheet);
  connect(bSend_, &QPushButton::clicked, this, &TFormFeedback::bSendClick);
  connect(bClose_, &QPushButton::clicked, this, &TFormFeedback::bCloseClick);
  row->addWidget(labelSending_);
  row->addWidget(labelSpinner_);
  row->addStretch(1);
  row->addWidget(bSend_);
  row->addWidget(bClose_);
  v->addLayout(row);
  return sheet;
}

QWidget *TFormFeedback::buildThanksPage(QWidget *sheet)
{
  auto *v = new QVBoxLayout(sheet);
  auto *thanks = new QLabel(QStringLiteral("Thank you for your feedback"), sheet);
  QFont big = thanks->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  thanks->setFont(big);
  v->addStretch(1);
  v->addWidget(thanks, 0, Qt::AlignCenter);
  v->addWidget(new QLabel(QStringLiteral("If necessary someone will contact you back"), sheet), 0, Qt::AlignCenter);
  v->addWidget(new QLabel(QStringLiteral("Orvane Software"), sheet), 0, Qt::AlignCenter);
  v->addStretch(1);
  auto *row = new QHBoxLayout;
  bBack_ = MakeButton(QStringLiteral("bBack"), QStringLiteral("<< Back"), sheet);
  bBack_->setAccessibleName(QStringLiteral("Back"));
  bBack_->setDefault(true);
  bCloseThanks_ = MakeButton(QStringLiteral("bCloseThanks"), QStringLiteral("Close"), sheet);
  connect(bBack_, &QPushButton::clicked, this, &TFormFeedback::bBackClick);
  connect(bCloseThanks_, &QPushButton::clicked, this, &QWidget::close);
  row->addStretch(1);
  row->addWidget(bBack_);
  row->addWidget(bCloseThanks_);
  v->addLayout(row);
  return sheet;
}

void TFormFeedback::showEvent(QShowEvent *event)
{
  QDialog::showEvent(event);
  edName->setFocus();
}

QString TFormFeedback::currentPageName() const
{
  // Any sheet other than tsThanks reports "form".
  return pages_->ActiveSheetName() == u"tsThanks" ? QStringLiteral("thanks") : QStringLiteral("form");
}

bool TFormFeedback::sending() const
{
  // This asks the transfer itself, so it stays true until the helper job ends, not just until
  // setSending(false) runs.
  return transfer_->running();
}

void TFormFeedback::setSending(bool on)
{
  bSend_->setEnabled(!on);
  edName->setEnabled(!on);
  edEmail->setEnabled(!on);
  edComments->setEnabled(!on);
  labelSending_->setVisible(on);
  labelSpinner_->setVisible(on);
  // The spinner timer runs only while a send is shown; each tick replaces the spinner's character.
  if (on)
    TimerRotate->start();
  else
    TimerRotate->stop();
}

void TFormFeedback::TimerRotateTimer()
{
  // An empty label starts the spinner again from '/'; otherwise only the first character is passed
  // to NextSpinnerChar.
  const QString now = labelSpinner_->text();
  labelSpinner_->setText(QString(NextSpinnerChar(now.isEmpty() ? QChar(u'/') : now.at(0))));
}

void TFormFeedback::bSendClick()
{
  // A second click while a transfer runs is ignored, so only one job at a time writes reply_ and
  // failed_.
  if (transfer_->running())
    return;
  // The fields and the services prefix are copied by value into the lambda, so the helper thread
  // never touches the widgets.
  const FeedbackForm form{edName->text(), edEmail->text(), edComments->toPlainText(), settings_.version,
                          settings_.programId};
  const QString services = settings_.servicesPrefix;
  // Both results are reset before the start, so nothing left by an earlier send can reach this
  // send's sendEnded.
  reply_.clear();
  failed_ = false;
  setSending(true);
  transfer_->start([this, form, services](ServiceTransfer &t) {
    TIEHttp &http = t.http();
    // When PrepareFeedbackPost returns false, nothing is sent and the send counts as failed.
    if (!PrepareFeedbackPost(http, services, form)) {
      failed_ = true;
      return;
    }
    try {
      http.Execute();
      reply_ = http.ResultMs;
      // A cancelled request counts as failed even when reply bytes arrived, because sendEnded
      // parses the reply only when failed_ is false.
      failed_ = http.Canceled;
    } catch (const EIEHttpError &) {
      failed_ = true;
    }
  });
}

void TFormFeedback::sendEnded()
{
  setSending(false);
  // A failure skips parsing and yields SendFailed; otherwise ReadFeedbackReply decides whether the
  // reply means Thanks or one of the error results.
  const FeedbackResult result = failed_ ? FeedbackResult::SendFailed : ReadFeedbackReply(reply_);
  if (result == FeedbackResult::Thanks) {
    pages_->ShowSheet(QStringLiteral("tsThanks"));
    // Return now triggers Back on the thank-you sheet.
    bBack_->setDefault(true);
    bBack_->setFocus();
  } else {
    ShowErrorOn(this, FeedbackErrorMessage(result));
  }
  emit sendFinished(result);
}

void TFormFeedback::bCloseClick()
{
  close();
}

void TFormFeedback::closeEvent(QCloseEvent *event)
{
  // On the form page typed text is not thrown away without asking; the title bar's close asks too.
  const bool empty = edName->text().isEmpty() && edEmail->text().isEmpty() && edComments->toPlainText().isEmpty();
  // On the thank-you sheet, or with all three fields empty, the window closes without asking;
  // otherwise only Ok in the confirmation lets the close go on.
  if (currentPageName() == u"form" && !empty &&
      MessageDialog(QStringLiteral("If you close the form, you will lose the comments that you entered."),
                    DialogKind::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    event->ignore();
    return;
  }
  event->accept();
}

void TFormFeedback::bBackClick()
{
  pages_->ShowSheet(QStringLiteral("tsForm"));
  // Return sends again once the form sheet is back.
  bSend_->setDefault(true);
  edName->setFocus();
}

// Routing Escape through close() makes the confirmation in closeEvent cover Escape as well.
void TFormFeedback::reject()
{
  // Escape is "Close".
  close();
}

} // namespace pictavo
