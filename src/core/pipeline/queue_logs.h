#pragma once
// The queue histories in the data folder: "queue2.log" gets the address of every page queued,
// "queue1.log" every picture line queued, each behind a time stamp. Written only, never read.

#include <QString>

namespace pictavo {

class QueueLogs {
public:
  explicit QueueLogs(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}

  QString queue1Path() const;
  QString queue2Path() const;
  // Give whether the entry was written; never throw.
  bool PageQueued(const QString &pageAddress) const;
  bool PictureQueued(const QString &pictureLine) const;

private:
  const QString dataFolder_;
};

} // namespace pictavo
