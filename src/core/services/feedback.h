#pragma once
// The feedback service: what the Feedback window posts and how it reads the reply.
//
//   TIEHttp http;
//   PrepareFeedbackPost(http, services, {name, email, comments, version, "pictavo"});
//   http.Execute();                                    // throws EIEHttpError when it fails
//   FeedbackResult r = ReadFeedbackReply(http.ResultMs);

#include <QByteArray>
#include <QString>

namespace pictavo {

class TIEHttp;

inline const QString kFeedbackServicePath = QStringLiteral("/upgrades/feedback.aspx");

struct FeedbackForm {
  QString name;
  QString email;
  QString comments;
  QString version;   // FileVersionText of the program
  QString programId; // the program's file name: "pictavo"
};

// The feedback service's address; empty without a services address.
QString FeedbackServiceUrl(const QString &servicesPrefix);
// The name of the account this process runs for (sent as "username").
QString CurrentAccountName();

// A multipart POST of name, username, email, comments, version and program_id, in that order.
// False (nothing set up) without a services address.
bool PrepareFeedbackPost(TIEHttp &http, const QString &servicesPrefix, const FeedbackForm &form);

enum class FeedbackResult { Thanks, ServiceError, UnknownReply, SendFailed };

// Lower-cased (ASCII): "warning" or "error" anywhere is ServiceError, else "feedback_ok" is Thanks,
// else UnknownReply.
FeedbackResult ReadFeedbackReply(const QByteArray &reply);

// The message for a result other than Thanks: "... (1)", "(2)" or "(3)".
QString FeedbackErrorMessage(FeedbackResult result);

} // namespace pictavo
