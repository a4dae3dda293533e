/*
 * Asks the user to confirm, builds the report only after Yes, and sends it on a QThread while a
 * local event loop keeps the window painting but ignores user input. The outcome travels through a
 * shared atomic flag that both the thread's lambda and this function hold, and the flag is read
 * only after the thread is joined.
 */
#include "recognition/page_report_command.h"

#include "support/message_boxes.h"
#include "support/user_messages.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace pictavo {

bool RunPageReport(bool fromListing, const std::function<PageReport()> &makeReport,
                   const QString &servicesPrefix, const std::atomic<bool> *abort)
{
  const QString question = fromListing ? kSubmitPageQuestion2 : kSubmitPageQuestion1;
  if (MessageDialog(question, DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return false;
  const PageReport report = makeReport();
  auto sent = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QThread> thread(QThread::create(
      [report, servicesPrefix, abort, sent] { *sent = SubmitPageReport(servicesPrefix, report, abort); }));
  QEventLoop loop;
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  if (!thread->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Joining here means the unique_ptr never destroys a QThread that is still running.
  thread->wait();
  if (*sent)
    ShowInfo(kPageReportThanks);
  else
    ShowError(kPageReportFailed);
  return *sent;
}

} // namespace pictavo
