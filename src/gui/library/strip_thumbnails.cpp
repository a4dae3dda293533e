/*
 * A pool of threads takes jobs and prune requests from deques guarded by mutex_ and sleeps on
 * wake_. A prune waits until no job is running and holds back every new job until it ends. Each
 * job loads a thumbnail and falls back to the error picture. deliver() gathers the results in
 * done_ and posts one queued call per batch, which emits picturesReady on the GUI thread. The
 * destructor sets stopping_, drops queued work and joins every thread.
 */
#include "library/strip_thumbnails.h"

#include "library/error_pictures.h"
#include "library/thumbnail_cache.h"
#include "support/sanitizer.h"

#include <QMetaObject>

#include <algorithm>

namespace pictavo {

StripThumbnails::StripThumbnails(int threads, QObject *parent) : QObject(parent)
{
  // Registering the list type lets it travel through queued signal connections.
  qRegisterMetaType<QList<pictavo::StripThumbnails::Delivery>>();
  // A thread count of zero or less still starts one thread.
  for (int i = 0; i < std::max(1, threads); ++i)
    threads_.emplace_back([this] { run(); });
}

StripThumbnails::~StripThumbnails()
{
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued work is dropped before the join, so each thread ends after its current job instead of
    // draining the queues.
    jobs_.clear();
    prunes_.clear();
  }
  wake_.notify_all();
  for (std::thread &t : threads_)
    t.join();
}

void StripThumbnails::Prune(const QString &picturesFolder)
{
  {
    std::lock_guard lock(mutex_);
    prunes_.push_back(picturesFolder);
  }
  wake_.notify_one();
}

void StripThumbnails::Add(Job job)
{
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void StripThumbnails::Cancel(const QList<quint64> &ids)
{
  if (ids.isEmpty())
    return;
  std::lock_guard lock(mutex_);
  // Ids grow with every frame, so a sorted copy answers "is it cancelled" without a hash.
  QList<quint64> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  std::erase_if(jobs_,
                [&](const Job &job) { return std::binary_search(sorted.begin(), sorted.end(), job.id); });
}

int StripThumbnails::Pending() const
{
  std::lock_guard lock(mutex_);
  return int(jobs_.size() + prunes_.size()) + running_;
}

void StripThumbnails::run()
{
  for (;;) {
    std::unique_lock lock(mutex_);
    // A prune waits for the thumbnails being made and holds up new ones, so it never deletes a
    // file that a job is reading.
    wake_.wait(lock, [this] {
      // Suppose a prune is queued while one job runs: no waiting thread wakes for it until
      // running_ drops to 0. No job starts while any prune is queued or running.
      return stopping_ || (!pruning_ && !prunes_.empty() && running_ == 0) ||
             (!pruning_ && prunes_.empty() && !jobs_.empty());
    });
    if (stopping_)
      return;
    if (!prunes_.empty()) {
      const QString folder = prunes_.front();
      prunes_.pop_front();
      pruning_ = true;
      lock.unlock();
      PruneThumbnailCache(folder);
      lock.lock();
      pruning_ = false;
      lock.unlock();
      // All threads are woken because the jobs held back behind the prune can now run in any of
      // them.
      wake_.notify_all();
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();

    // The width is the frame's designed one; a height fit replaces it by the picture's.
    ImageHolder holder(105, job.height);
    const FrameThumbnail made = LoadFrameThumbnail(job.source, holder, job.thumbsFolder, job.picturesFolder);
    QImage picture = made.fit.ok() ? holder.picture() : QImage();
    if (picture.isNull())
      picture = BuiltInErrorImage();
    deliver(Delivery{job.id, std::move(picture)});

    lock.lock();
    --running_;
    // The last job to finish wakes the sleepers so that a held-back prune can start.
    const bool prunePending = !prunes_.empty() && running_ == 0;
    lock.unlock();
    if (prunePending)
      wake_.notify_all();
  }
}

void StripThumbnails::deliver(Delivery delivery)
{
  bool first = false;
  {
    std::lock_guard lock(doneMutex_);
    // Only the delivery that finds done_ empty posts a call. If three pictures finish before the
    // GUI thread runs it, one picturesReady carries all three.
    first = done_.isEmpty();
    done_.append(std::move(delivery));
  }
  if (!first)
    return;
  InvokeQueued(this, [this] {
    QList<Delivery> batch;
    {
      std::lock_guard lock(doneMutex_);
      batch.swap(done_);
    }
    if (!batch.isEmpty())
      emit picturesReady(batch);
  });
}

} // namespace pictavo
