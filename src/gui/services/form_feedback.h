#pragma once
// TFormFeedback: "Orvane Software Feedback", where the user writes to the maker. "Send" posts name,
// e-mail and comments (with the account name, the version and the program's name) to the feedback
// service on a helper thread while a spinner turns; the service's confirmation shows the thank-you
// page, anything else one of three messages. Stays on top, centred on the screen; deletes itself when
// closed. The menu shows it modally (exec).

#include "services/feedback.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace pictavo {

class ServiceTransfer;
class TPageControlK;

struct FeedbackSettings {
  QString servicesPrefix;
  QString version;   // FileVersionText of the program
  QString programId; // "pictavo"
};

class TFormFeedback : public QDialog {
  Q_OBJECT
public:
  explicit TFormFeedback(FeedbackSettings settings, QWidget *parent = nullptr);
  ~TFormFeedback() override;

  // "form" or "thanks".
  QString currentPageName() const;
  bool sending() const;

signals:
  // A send has ended with this result.
  void sendFinished(FeedbackResult result);

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  QWidget *buildFormPage(QWidget *sheet);
  QWidget *buildThanksPage(QWidget *sheet);
  void setSending(bool on);
  void bSendClick();
  void sendEnded();
  void bCloseClick();
  void bBackClick();
  void TimerRotateTimer();

  FeedbackSettings settings_;
  ServiceTransfer *transfer_ = nullptr;
  QByteArray reply_;   // left by the helper thread
  bool failed_ = false; // left by the helper thread

  TPageControlK *pages_ = nullptr;
  QLineEdit *edName = nullptr;
  QLineEdit *edEmail = nullptr;
  QPlainTextEdit *edComments = nullptr;
  QLabel *labelSending_ = nullptr;
  QLabel *labelSpinner_ = nullptr;
  QPushButton *bSend_ = nullptr, *bClose_ = nullptr, *bBack_ = nullptr, *bCloseThanks_ = nullptr;
  QTimer *TimerRotate = nullptr;
};

} // namespace pictavo
