/*
 * Forwards each pipeline host call to the main window, running it on the window's thread while the
 * calling worker blocks until it returns; a call made on that thread already runs directly. The
 * shared guard, onGuiThread, drops a call once the pipeline's closing flag or shutDown_ is set, or
 * once the form is gone, and counts each call that passes these checks. RenderInHiddenBrowser
 * applies the same checks and count but calls the form's hidden browser from the caller's own
 * thread.
 */
#include "shell/window_pipeline_host.h"

#include "recognition/hidden_browser.h"
#include "shell/form_main.h"
#include "support/sanitizer.h"

#include <QThread>

namespace pictavo {

WindowPipelineHost::WindowPipelineHost(TFormMain *form) : form_(form) {}

// closing_ stays null until setClosingFlag is called; until then only shutDown_ decides.
bool WindowPipelineHost::closing() const { return shutDown_ || (closing_ && closing_->load()); }

void WindowPipelineHost::onGuiThread(const std::function<void(TFormMain &)> &call)
{
  if (closing())
    return;
  // form_ is a QPointer, so it reads null once the form has been destroyed, and the call is
  // dropped.
  TFormMain *form = form_.data();
  if (!form)
    return;
  // Counted before dispatch, so a call later dropped inside the queued lambda by a late shutDown
  // still counts.
  ++calls_;
  // On the form's own thread the call runs directly, without waiting on the thread that would have
  // to serve it.
  if (QThread::currentThread() == form->thread()) {
    call(*form);
    return;
  }
  // The form outlives every worker (it joins them before it goes), so the pointer stays good while
  // this call waits; the check inside covers a call served during the join.
  InvokeAndWait(form, [this, form, &call] {
    // shutDown_ is checked again on the GUI thread because shutDown may have been called between
    // the check in closing() and the moment this call is served.
    if (!shutDown_)
      call(*form);
  });
}

void WindowPipelineHost::ShowQueueStatus(const QString &text)
{
  // text is captured by reference, which holds because onGuiThread does not return until the
  // lambda has run or been dropped.
  onGuiThread([&](TFormMain &f) { f.ShowQueueStatus(text); });
}

void WindowPipelineHost::ShowDownloadStatus()
{
  onGuiThread([](TFormMain &f) { f.ShowDownloadStatus(); });
}

void WindowPipelineHost::QueueFinished()
{
  onGuiThread([](TFormMain &f) { f.QueueFinished(); });
}

void WindowPipelineHost::LogMessage(const QString &message)
{
  onGuiThread([&](TFormMain &f) { f.LogMessage(message); });
}

void WindowPipelineHost::DebugLog(const QString &message)
{
  onGuiThread([&](TFormMain &f) { f.DebugLog(message); });
}

void WindowPipelineHost::AddToListViewQueue(const QString &url, const QString &queueLine)
{
  onGuiThread([&](TFormMain &f) { f.AddToListViewQueue(url, queueLine); });
}

void WindowPipelineHost::SetListViewQueueStatus(const QString &caption, const QString &status)
{
  onGuiThread([&](TFormMain &f) { f.SetListViewQueueStatus(caption, status); });
}

void WindowPipelineHost::ImageDownloaded(const QString &fn, const QImage &preview)
{
  onGuiThread([&](TFormMain &f) { f.ImageDownloaded(fn, preview); });
}

void WindowPipelineHost::NotEnoughDiskSpace(const QString &picturesFolder)
{
  onGuiThread([&](TFormMain &f) { f.NotEnoughDiskSpace(picturesFolder); });
}

void WindowPipelineHost::ShowRowNotice(const QString &caption, const QString &text)
{
  onGuiThread([&](TFormMain &f) { f.ShowRowNotice(caption, text); });
}

void WindowPipelineHost::ShowPrivatePanel(const QString &url)
{
  onGuiThread([&](TFormMain &f) { f.ShowPrivatePanel(url); });
}

void WindowPipelineHost::HidePrivatePanel()
{
  onGuiThread([](TFormMain &f) { f.HidePrivatePanel(); });
}

QString WindowPipelineHost::RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait)
{
  if (closing())
    return {};
  TFormMain *form = form_.data();
  // Without a form or a hidden browser the result is an empty string, the same as while closing.
  HiddenBrowser *browser = form ? form->hiddenBrowser() : nullptr;
  if (!browser)
    return {};
  ++calls_;
  // Counted like the forwarded calls, so callCount includes renders.
  return browser->RenderInHiddenBrowser(url, wait);
}

} // namespace pictavo
