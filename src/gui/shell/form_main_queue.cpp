// The queue panel's commands and the window's answers to the workers: the queue list, the status
// text, the end-of-queue notice and the incomplete-session panel.

#include "shell/form_main.h"

#include "library/thumbnail_strips.h"
#include "pipeline/pipeline.h"
#include "pipeline/selection_panel.h"
#include "pipeline/queue_commands.h"
#include "pipeline/queue_status_text.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"
#include "settings/app_settings.h"
#include "shell/force_foreground.h"
#include "support/log.h"
#include "support/user_messages.h"
#include "support/balloon_notice.h"
#include "support/control_helpers.h"
#include "support/message_boxes.h"
#include "support/message_log.h"
#include "support/messages_panel.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

namespace pictavo {

// The same text goes to the queue panel's label, which is also shown, and to the status bar.
void TFormMain::ShowQueueStatus(const QString &text)
{
  labelDownloading->setText(text);
  labelDownloading->show();
  statusQueue->setText(text);
}

void TFormMain::bSaveImageClick()
{
  if (!pipeline_ || !browserHandlers_)
    return;
  // The next recognised picture page enables it again.
  pageKindPanels->bSaveImage->setEnabled(false);
  if (panelQueueStatus->isHidden()) {
    panelQueueStatus->show();
    labelDownloading->setText(QStringLiteral("analyzing image.."));
    labelDownloading->show();
    // Painted now, before SavePicture runs, so the placeholder text is on screen during that call.
    panelQueueStatus->repaint();
  }
  const QString folder = pipeline_->DownloadFolder(settings_->Subfolder());
  pipeline_->SavePicture(browserHandlers_->currentImageData, pageKindPanels->cbImageSizeToSave->currentIndex(),
                         pageKindPanels->edImageTags->text(), folder);
  // "(in queue)" from now on, instead of a second "Save picture".
  ShowLocalCopy(browserHandlers_->currentImageData.ImageId);
  wbMainBrowser->setFocus();
}

void TFormMain::ShowDownloadStatus()
{
  if (!pipeline_)
    return;
  // The pause button is not shown here. Only the insertion of a queue row brings it back.
  if (pipeline_->queues().bothEmpty()) {
    bCancelDownload->hide();
    bPauseQueue->hide();
    labelDownloading->hide();
    statusQueue->clear();
  } else {
    bCancelDownload->show();
    labelDownloading->show();
    panelQueueStatus->show();
  }
}

void TFormMain::QueueFinished()
{
  statusQueue->setText(kAllQueuedDownloadedText);
  // The balloon only when the user is elsewhere: our own windows in front need no notice.
  if (QApplication::activeWindow())
    return;
  balloon_->ShowBalloon(QStringLiteral("Pictavo"), kAllQueuedDownloadedText, TBalloonNotice::Icon::Information);
  // Records when the balloon was shown.
  hintDisplayedDt = QDateTime::currentDateTime();
}

void TFormMain::LogMessage(const QString &message)
{
  messageLog_->LogMessage(message);
}

void TFormMain::DebugLog(const QString &message)
{
  messageLog_->DebugLog(message);
}

void TFormMain::AddToListViewQueue(const QString &url, const QString &queueLine)
{
  queueList_.AddToListViewQueue(url, queueLine);
}

void TFormMain::SetListViewQueueStatus(const QString &caption, const QString &status)
{
  queueList_.SetListViewQueueStatus(caption, status);
}

void TFormMain::ImageDownloaded(const QString &fn, const QImage &preview)
{
  if (pipeline_)
    pipeline_->picturesDb().ImageDownloaded(fn, preview);
  statusPage->setText(tr("Saved %1").arg(fn));
  if (thumbnailStrips)
    thumbnailStrips->AddSessionFrame(fn);
  if (imageLast)
    imageLast->setPixmap(QPixmap::fromImage(preview));
  // The page of the picture just saved shows its copy at once.
  const QString shownId = pageKindPanels->edImageID->text();
  // Refreshes the copy only when the saved file's id matches the picture whose page is shown. An
  // empty field matches nothing.
  if (!shownId.isEmpty() && PicturesDb::ImageIdOfFileName(fn) == shownId)
    ShowLocalCopy(shownId);
  // The selection panel's marks follow every saved picture while the panel shows.
  if (selectionPanel && panelSelectPictures->isVisible())
    selectionPanel->bRefreshStatusClick();
}

void TFormMain::ShowRowNotice(const QString &caption, const QString &text)
{
  statusPage->setText(text);
  // With an empty caption, only the status bar changes and no row gets the note.
  if (!caption.isEmpty())
    queueList_.SetRowNote(caption, text);
}

void TFormMain::NotEnoughDiskSpace(const QString &picturesFolder)
{
  // Takes the newest line of the messages panel, or an empty string when it has none. An empty
  // report means nothing is logged.
  const QString newest = panelMessages->Lines().value(0);
  const QString report = NotEnoughDiskSpaceReport(newest, picturesFolder);
  if (!report.isEmpty())
    LogMessage(report);
}

void TFormMain::bPauseQueueClick()
{
  if (!pipeline_)
    return;
  // The toggle returns the new state, and the caption is chosen from it.
  const bool paused = pipeline_->flags().toggleQueuePaused();
  bPauseQueue->setText(PauseButtonCaption(paused));
}

void TFormMain::bCancelDownloadClick()
{
  if (!pipeline_)
    return;
  PipelineQueues &q = pipeline_->queues();
  // The question includes both queue counts. Only Yes cancels.
  const QString question = CancelQuestion(q.q1.Count(), q.q2.Count());
  if (MessageDialog(question, DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  CancelQueues(q, &pipeline_->session(), queueList_);
}

void TFormMain::bRemoveFromQueueClick()
{
  if (!pipeline_)
    return;
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Delete from queue"), QStringLiteral("substring"),
                                             QLineEdit::Normal, QString(), &ok);
  // Cancelling the input dialog leaves the queues untouched.
  if (!ok)
    return;
  DeleteFromQueues(pipeline_->queues(), &pipeline_->session(), queueList_, text);
}

void TFormMain::bReQueueClick()
{
  if (!pipeline_)
    return;
  for (const QString &notice : ReQueueFailed(pipeline_->queues(), &pipeline_->session(), queueList_))
    ShowInfo(notice);
}

// Removes the completed rows, while bCleanupQueue2 below removes the canceled and failed ones.
void TFormMain::bCleanupQueueClick() { queueList_.CleanupQueueList(0); }

void TFormMain::bCleanupQueue2Click() { queueList_.CleanupFailedRows(); }

void TFormMain::lvQueueDblClick()
{
  const QModelIndex index = lvQueue->currentIndex();
  if (!index.isValid())
    return;
  // Rows without an address do nothing on double-click.
  const QString address = queueList_.RowAddress(index.row());
  if (!address.isEmpty())
    Navigate(address);
}

void TFormMain::OfferIncompleteSession()
{
  if (!pipeline_)
    return;
  const std::optional<FoundSession> found = pipeline_->FindIncompleteSession();
  if (!found)
    return;
  // The label and list are looked up by the object names given in buildFloatingPanels, and the
  // list's old lines are replaced.
  panelQueueMessage2->findChild<QLabel *>(QStringLiteral("StaticText2"))
      ->setText(QStringLiteral("Incomplete session found: ") + found->name);
  auto *list = panelQueueMessage2->findChild<QListWidget *>(QStringLiteral("lbResumeSession"));
  list->clear();
  list->addItems(found->lines());
  ShowCentered(panelQueueMessage2);
}

void TFormMain::bSessionResumeOrDiscardClick(bool resume)
{
  if (!pipeline_)
    return;
  if (resume) {
    for (const QString &notice : pipeline_->ResumeIncompleteSession(queueList_))
      ShowInfo(notice);
  } else {
    pipeline_->DiscardIncompleteSession();
  }
  // Resume and discard both end with an empty list and a hidden panel.
  panelQueueMessage2->findChild<QListWidget *>(QStringLiteral("lbResumeSession"))->clear();
  panelQueueMessage2->hide();
}

} // namespace pictavo
