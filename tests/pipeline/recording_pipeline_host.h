#pragma once
// A PipelineHost for worker tests: records every main-thread call under a lock, so the test thread can
// look while the workers run. The hidden browser is a function the test supplies.

#include "pipeline/pipeline_host.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace pictavo::testing {

class RecordingPipelineHost : public PipelineHost {
public:
  using Renderer = std::function<QString(const QString &url, std::chrono::milliseconds wait)>;

  void ShowQueueStatus(const QString &) override {}
  void ShowDownloadStatus() override { ++downloadStatusCalls; }
  void QueueFinished() override {}
  void LogMessage(const QString &message) override
  {
    std::lock_guard lock(mutex_);
    logs_ << message;
  }
  void DebugLog(const QString &message) override
  {
    std::lock_guard lock(mutex_);
    debugLogs_ << message;
  }
  void AddToListViewQueue(const QString &url, const QString &queueLine) override
  {
    if (beforeRow)
      beforeRow(url, queueLine);
    std::lock_guard lock(mutex_);
    rows_ << qMakePair(url, queueLine);
  }
  void SetListViewQueueStatus(const QString &caption, const QString &status) override
  {
    std::lock_guard lock(mutex_);
    statuses_[caption] << status;
  }
  void ImageDownloaded(const QString &, const QImage &) override {}
  void NotEnoughDiskSpace(const QString &) override {}
  void ShowRowNotice(const QString &caption, const QString &text) override
  {
    std::lock_guard lock(mutex_);
    notices_ << caption + u'|' + text;
  }
  // "caption|text" of every ShowRowNotice, in order.
  QStringList rowNotices() const
  {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  void ShowPrivatePanel(const QString &url) override
  {
    std::lock_guard lock(mutex_);
    panelShownFor_ << url;
  }
  void HidePrivatePanel() override { ++panelHides; }
  QString RenderInHiddenBrowser(const QString &url, std::chrono::milliseconds wait) override
  {
    ++renderCalls;
    return renderer ? renderer(url, wait) : QString();
  }

  QStringList logs() const
  {
    std::lock_guard lock(mutex_);
    return logs_;
  }
  bool logged(const QString &prefix) const
  {
    for (const QString &line : logs())
      if (line.startsWith(prefix))
        return true;
    return false;
  }
  int loggedCount(const QString &text) const { return int(logs().count(text)); }
  // The traces for the program log alone (DebugLog).
  QStringList debugLogs() const
  {
    std::lock_guard lock(mutex_);
    return debugLogs_;
  }
  QList<QPair<QString, QString>> rows() const
  {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  QStringList rowCaptions() const
  {
    QStringList captions;
    for (const auto &row : rows())
      captions << row.first;
    return captions;
  }
  QStringList statuses(const QString &caption) const
  {
    std::lock_guard lock(mutex_);
    return statuses_.value(caption);
  }
  QString lastStatus(const QString &caption) const
  {
    return statuses(caption).value(statuses(caption).size() - 1);
  }
  QStringList panelShownFor() const
  {
    std::lock_guard lock(mutex_);
    return panelShownFor_;
  }

  // Set before the workers start.
  Renderer renderer;
  // Runs on the worker's thread inside AddToListViewQueue, before the row is recorded: what the window
  // does while the worker waits for it there (a cancel, say).
  std::function<void(const QString &url, const QString &queueLine)> beforeRow;
  std::atomic<int> downloadStatusCalls = 0;
  std::atomic<int> panelHides = 0;
  std::atomic<int> renderCalls = 0;

private:
  mutable std::mutex mutex_;
  QStringList logs_;
  QStringList debugLogs_;
  QStringList notices_;
  QList<QPair<QString, QString>> rows_;
  QHash<QString, QStringList> statuses_;
  QStringList panelShownFor_;
};

} // namespace pictavo::testing
