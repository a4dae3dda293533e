#pragma once
// The strips' thumbnail worker: frames are made at once with an empty image, and their pictures are
// made (or taken from the thumbnail cache in the pictures folder's "thumbs") on background threads.
// Finished pictures are handed to the GUI thread without waiting for it and delivered together, a
// batch per turn of the event loop, so a strip of 500 frames is placed again once per batch, not
// once per picture.
//
// The first job of a run is cutting the cache back (PruneThumbnailCache); no thumbnail is read or
// written while it runs.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {

class StripThumbnails : public QObject {
  Q_OBJECT
public:
  struct Job {
    quint64 id = 0;
    QString source;
    QString thumbsFolder;
    QString picturesFolder;
    int height = 150;
  };
  struct Delivery {
    quint64 id = 0;
    QImage picture; // the error picture when the source could not be loaded
  };

  // threads: how many pictures are made at once (at least one).
  explicit StripThumbnails(int threads = 2, QObject *parent = nullptr);
  // Drops the jobs not started and waits for the running ones.
  ~StripThumbnails() override;

  // Runs PruneThumbnailCache(picturesFolder) before any later job.
  void Prune(const QString &picturesFolder);
  // A job for the frame known by `id`; the picture comes back through picturesReady.
  void Add(Job job);
  // Drops the jobs not started for these frames (a strip cleared); pictures of them still being
  // made are delivered and ignored by their owner.
  void Cancel(const QList<quint64> &ids);
  // Jobs waiting or running.
  int Pending() const;

signals:
  // On the GUI thread, in the order the pictures were finished.
  void picturesReady(const QList<pictavo::StripThumbnails::Delivery> &pictures);

private:
  void run();
  void deliver(Delivery delivery);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::deque<QString> prunes_;
  bool pruning_ = false;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;

  // Finished pictures waiting for the GUI thread; a delivery is posted when the first one arrives.
  std::mutex doneMutex_;
  QList<Delivery> done_;
};

} // namespace pictavo
