#pragma once
// Everything a pipeline worker needs done on the main thread, as one abstract interface. Workers
// never touch a window or the queue list model themselves: they call their host, and the host runs
// the call where it belongs.
//
// The window implements each method by handing the call to the GUI thread and waiting for it
// (InvokeAndWait, a blocking queued call), so a worker waits until the call is done (the fields it
// passes stay still meanwhile). Once the window is closing (appClosing set), every method returns at once
// without waiting for the GUI thread: the GUI thread is then waiting for the workers to end, and a
// blocking call would deadlock. The command line and the tests implement it directly, guarding their
// own state with a lock.
//
// Rules for implementers: never call back into a worker, never take a queue's lock (PipelineQueues)
// while the worker may hold it (workers call the host with no queue lock held), and keep each call
// short: the download worker calls ShowQueueStatus once per block read.
//
// Workers that come later add their calls here, each as a pure virtual with the same rules.

#include <QImage>
#include <QString>

#include <chrono>

namespace pictavo {

class PipelineHost {
public:
  virtual ~PipelineHost() = default;

  // The status line under the queue: text is the whole line (DownloadStatusText).
  virtual void ShowQueueStatus(const QString &text) = 0;
  // Shows or hides the queue controls for the queues' current state.
  virtual void ShowDownloadStatus() = 0;
  // The end-of-queue notice: a worker finished a line and found both queues empty.
  virtual void QueueFinished() = 0;
  // A line for the message log.
  virtual void LogMessage(const QString &message) = 0;
  // A debug-mode trace ("queing: " + address) for the program log only: it shows the user nothing,
  // so a listing of many pages does not bring the Messages panel up for each. A host without a log
  // may drop it (the one call here that is not pure: losing a trace harms nothing).
  virtual void DebugLog(const QString &message) { (void)message; }
  // The queue list (QueueListModel::AddToListViewQueue and SetListViewQueueStatus).
  virtual void AddToListViewQueue(const QString &url, const QString &queueLine) = 0;
  virtual void SetListViewQueueStatus(const QString &caption, const QString &status) = 0;
  // A picture was saved as fn: the pictures library's ImageDownloaded (PicturesDb) with the preview,
  // and the refresh of the selection panel when it is shown. The row's "done" comes separately.
  virtual void ImageDownloaded(const QString &fn, const QImage &preview) = 0;
  // Why a line stands as it does, where the user looks: on the row with this caption (empty: the
  // picture has no row yet) and in the status text. The row keeps the status the worker gave it.
  // The site cannot be reached (SiteUnreachableText), the server asks to slow down
  // (RateLimitedText), a line was given up.
  virtual void ShowRowNotice(const QString &caption, const QString &text) = 0;
  // The volume holding picturesFolder is nearly full (or, after a write it refused, the volume of the
  // folder the picture was going to); NotEnoughDiskSpaceReport gives the text and whether to log it.
  virtual void NotEnoughDiskSpace(const QString &picturesFolder) = 0;

  // The page worker met a picture that needs the user's approval at url: show the approval panel
  // (centred) with its "Open page" button aimed at url. Called once per held page; the worker asks
  // again only after HidePrivatePanel.
  virtual void ShowPrivatePanel(const QString &url) = 0;
  // The held page no longer asks for approval, or was skipped: hide the panel.
  virtual void HidePrivatePanel() = 0;
  // A page that only a browser fills (search results): open url in the hidden browser, wait up to
  // wait for it to settle, and give its rendered HTML (in the old engine's style, upper-case tags);
  // empty when nothing came. The worker takes a text holding "/BODY" as a whole page. While closing,
  // return an empty text at once.
  virtual QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait) = 0;
};

} // namespace pictavo
