#pragma once
// The main window's side of PipelineHost: each call of a worker runs on the GUI thread while the
// worker waits (InvokeAndWait, a blocking queued call), so the data it passes stays still meanwhile.
// A call made on the GUI thread itself runs at once.
//
// Once appClosing is set every call returns at once without waiting: the GUI thread is then joining
// the workers and would never serve a blocking call. A call posted just before the flag went up is
// still served, because the window joins with a wait that keeps serving events.

#include "pipeline/pipeline_host.h"

#include <QPointer>
#include <atomic>
#include <functional>

namespace pictavo {

class TFormMain;

class WindowPipelineHost : public PipelineHost {
public:
  // The pipeline's appClosing flag comes later (setClosingFlag): the pipeline is made after its host.
  explicit WindowPipelineHost(TFormMain *form);

  void setClosingFlag(const std::atomic<bool> *closing) { closing_ = closing; }
  // Calls from now on return at once (the window is going).
  void shutDown() { shutDown_ = true; }

  void ShowQueueStatus(const QString &text) override;
  void ShowDownloadStatus() override;
  void QueueFinished() override;
  void LogMessage(const QString &message) override;
  void DebugLog(const QString &message) override;
  void AddToListViewQueue(const QString &url, const QString &queueLine) override;
  void SetListViewQueueStatus(const QString &caption, const QString &status) override;
  void ImageDownloaded(const QString &fn, const QImage &preview) override;
  void NotEnoughDiskSpace(const QString &picturesFolder) override;
  void ShowRowNotice(const QString &caption, const QString &text) override;
  void ShowPrivatePanel(const QString &url) override;
  void HidePrivatePanel() override;
  // Straight to the window's hidden browser, which hands the call to the GUI thread itself and
  // returns at once while closing.
  QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait) override;

  // How many calls reached the window.
  int callCount() const { return calls_; }

private:
  // Runs call on the GUI thread and waits; nothing while closing.
  void onGuiThread(const std::function<void(TFormMain &)> &call);
  bool closing() const;

  QPointer<TFormMain> form_;
  const std::atomic<bool> *closing_ = nullptr;
  std::atomic<bool> shutDown_ = false;
  std::atomic<int> calls_ = 0;
};

} // namespace pictavo
