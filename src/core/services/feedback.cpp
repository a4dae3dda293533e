/*
 * Builds the feedback service address, fills a TIEHttp with the form as a multipart POST, and
 * turns the reply into a FeedbackResult. The caller runs the request between these two steps.
 */
#include "services/feedback.h"

#include "net/ie_http.h"
#include "support/text_search.h"

#include <pwd.h>
#include <unistd.h>

namespace pictavo {

QString FeedbackServiceUrl(const QString &servicesPrefix)
{
  QString prefix = servicesPrefix.trimmed();
  while (prefix.endsWith(u'/'))
    prefix.chop(1);
  return prefix.isEmpty() ? QString() : prefix + kFeedbackServicePath;
}

QString CurrentAccountName()
{
  // The name comes from the password entry of the real user id, or from USER when there is no
  // entry.
  if (const passwd *pw = getpwuid(getuid()))
    return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

bool PrepareFeedbackPost(TIEHttp &http, const QString &servicesPrefix, const FeedbackForm &form)
{
  const QString url = FeedbackServiceUrl(servicesPrefix);
  if (url.isEmpty())
    return false;
  http.URL = url;
  http.RequestMethod = QStringLiteral("POST");
  http.MultipartPOST = true;
  // Earlier variables are cleared, so a reused TIEHttp sends only this form.
  http.ClearMultipartVars();
  http.AddMultipartVar(QStringLiteral("name"), form.name);
  http.AddMultipartVar(QStringLiteral("username"), CurrentAccountName());
  http.AddMultipartVar(QStringLiteral("email"), form.email);
  http.AddMultipartVar(QStringLiteral("comments"), form.comments);
  http.AddMultipartVar(QStringLiteral("version"), form.version);
  http.AddMultipartVar(QStringLiteral("program_id"), form.programId);
  return true;
}

FeedbackResult ReadFeedbackReply(const QByteArray &reply)
{
  const QString text = LowerAscii(QString::fromUtf8(reply));
  // Errors are checked first, so a reply holding both "error" and "feedback_ok" is ServiceError.
  if (text.contains(u"warning") || text.contains(u"error"))
    return FeedbackResult::ServiceError;
  if (text.contains(u"feedback_ok"))
    return FeedbackResult::Thanks;
  return FeedbackResult::UnknownReply;
}

QString FeedbackErrorMessage(FeedbackResult result)
{
  // Code 3 covers SendFailed and any other result.
  int code = 3;
  if (result == FeedbackResult::ServiceError)
    code = 1;
  else if (result == FeedbackResult::UnknownReply)
    code = 2;
  return QStringLiteral("An error occured while sending your feedback.\r\nPlease try again later. (%1)").arg(code);
}

} // namespace pictavo
