// The selection panel's save commands: "Save selected" queues the ticked pictures' pages, the
// "Save pages" items of the page menu queue whole pages of the listing.

#include "pipeline/selection_panel.h"

#include "pipeline/pipeline.h"
#include "recognition/paging_commands.h"
#include "support/message_boxes.h"
#include "support/user_messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

namespace pictavo {

// The combo's current index goes unchanged into every line either save command queues; Qt gives -1
// when the combo has no current item.
int TSelectionPanel::sizeIndex() const
{
  return cbImageSizeToSave2->currentIndex();
}

// The text is copied before the replace, so the box itself keeps its "|"; for example "cats|dogs"
// becomes "cats_dogs".
QString TSelectionPanel::tagsForLines() const
{
  // "|" separates a queue line's fields.
  return QString(edImageTags2->text()).replace(u'|', u'_');
}

// Empty without a pipeline; otherwise the pipeline turns the inner output path box's text into the
// folder written into the lines.
QString TSelectionPanel::folderForLines() const
{
  return context_.pipeline ? context_.pipeline->DownloadFolder(edOutputPathInner2->text()) : QString();
}

// Only frames that are ticked and not on disk are offered, and count grows only for lines the
// pipeline reports as Queued. Without a pipeline or queue list the count stays 0, but the refresh
// and the callback still run.
void TSelectionPanel::bPhotosetPage_DownloadSelectedClick()
{
  int count = 0;
  if (context_.pipeline && context_.queueList) {
    const QString tags = tagsForLines();
    const QString folder = folderForLines();
    const int size = sizeIndex();
    for (TFrameThumbnail *frame : frames_) {
      if (!frame->isSelected() || frame->ImageAlreadyOnDisk)
        continue;
      // The pipeline skips a page already queued or on disk, and refuses all while a cancel runs.
      if (context_.pipeline->QueuePicturePage(*context_.queueList, frame->PhotoUrl, size, tags, folder) ==
          Pipeline::QueueResult::Queued)
        ++count;
    }
  }
  // The refresh runs before the window is told, so the frames' queued marks already include the
  // lines just queued.
  bRefreshStatusClick();
  if (context_.selectedQueued)
    context_.selectedQueued(count);
}

void TSelectionPanel::bSaveAllPagesClick(TPagingRow::SavePages which, bool shift)
{
  // Without any of these the command does nothing and shows no message.
  if (!context_.pipeline || !context_.queueList || !context_.paging)
    return;
  const PagingFields &paging = *context_.paging;
  const QString sitePrefix = context_.sitePrefix ? context_.sitePrefix() : QString();
  QStringList addresses;
  // With Shift only the address box's page is queued, and only if it looks like a listing page:
  // for example an address ending in "/page3" passes, while one without "/page" or "?page=" shows
  // the info and queues nothing.
  if (shift) {
    const QString address = context_.addressBoxText ? context_.addressBoxText() : QString();
    if (!address.contains(u"/page") && !address.contains(u"?page=")) {
      ShowInfo(QStringLiteral("current url is not a page"));
      return;
    }
    addresses << address;
  } else {
    // The range starts as 1 to maxPages; Before ends at the current page and After starts at it,
    // so both include it: with page 4 of 10, Before is 1 to 4 and After is 4 to 10.
    int from = 1;
    int to = paging.maxPages;
    QString question;
    switch (which) {
    case TPagingRow::SavePages::All:
      question = QStringLiteral("Are you sure you want to download all %1 pages?").arg(paging.maxPages);
      break;
    case TPagingRow::SavePages::Before:
      to = paging.currentPage;
      question = QStringLiteral("Are you sure you want to download pages 1 to %1?").arg(paging.currentPage);
      break;
    case TPagingRow::SavePages::After:
      from = paging.currentPage;
      question = QStringLiteral("Are you sure you want to download pages %1 to %2?")
                     .arg(paging.currentPage)
                     .arg(paging.maxPages);
      break;
    }
    // Any answer but Yes cancels before any address is built.
    if (MessageDialog(question, DialogKind::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return;
    QStringList log;
    // Every line SavePagesAddresses writes to log reaches the Messages panel, even when it builds
    // no addresses, in which case nothing is queued.
    addresses = SavePagesAddresses(paging, from, to, sitePrefix,
                                   context_.addressBoxText ? context_.addressBoxText() : QString(), &log);
    if (context_.logMessage)
      for (const QString &line : log)
        context_.logMessage(line);
    if (addresses.isEmpty())
      return;
  }
  // Both paths end here; pagesQueued gets whatever count the pipeline returns, even zero.
  const int queued = context_.pipeline->QueueListingPages(*context_.queueList, addresses, sizeIndex(),
                                                          tagsForLines(), folderForLines());
  if (context_.pagesQueued)
    context_.pagesQueued(queued);
}

} // namespace pictavo
