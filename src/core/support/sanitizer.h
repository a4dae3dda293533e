#pragma once
// What a sanitizer build knows about itself, and the marks that state for ThreadSanitizer an order
// it cannot see.
//
// The system's Qt is not built for ThreadSanitizer, so the synchronisation inside it is invisible:
// that QThread::wait() returns only once run() has ended, or that a blocking queued call has run on
// the other thread by the time invokeMethod returns. ThreadSanitizer then reports the next access on
// the far side (deleting a finished thread, reading what the call wrote) as a race. The marks below
// state such an order exactly where Qt guarantees it, each with a token of its own, so no other
// access is ordered by them. Without ThreadSanitizer they are empty.
//
//   void Worker::run() { const RunEndMark end(this); ... }
//   Worker::~Worker() { wait(); MarkJoined(this); }
//   InvokeAndWait(guiObject, [&] { answer = ask(); });

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define PICTAVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PICTAVO_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PICTAVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTAVO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef PICTAVO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace pictavo {

// Built with AddressSanitizer or ThreadSanitizer: everything runs several times slower.
#if defined(PICTAVO_THREAD_SANITIZER) || defined(PICTAVO_ADDRESS_SANITIZER)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// Everything this thread did before HappensBefore(token) is ordered before everything another
// thread does after its HappensAfter(token) that comes later.
inline void HappensBefore([[maybe_unused]] const void *token)
{
#ifdef PICTAVO_THREAD_SANITIZER
  __tsan_release(const_cast<void *>(token));
#endif
}

inline void HappensAfter([[maybe_unused]] const void *token)
{
#ifdef PICTAVO_THREAD_SANITIZER
  __tsan_acquire(const_cast<void *>(token));
#endif
}

// The first statement of a QThread's run(): its end, after every local of run() is gone, is
// ordered before what a waiter does once MarkJoined(thread) follows its wait().
class RunEndMark {
public:
  explicit RunEndMark(const QThread *thread) : thread_(thread) {}
  ~RunEndMark() { HappensBefore(thread_); }
  RunEndMark(const RunEndMark &) = delete;
  RunEndMark &operator=(const RunEndMark &) = delete;

private:
  const QThread *thread_;
};

// After thread->wait() returned true (or isFinished() did).
inline void MarkJoined(const QThread *thread)
{
  HappensAfter(thread);
}

namespace detail {

// The end of a call handed to another thread, waited for with std primitives the sanitizer sees.
struct CallDone {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  // Notified under the lock: the waiter, and this object with it, may be gone once it is released.
  void signal()
  {
    std::lock_guard lock(mutex);
    done = true;
    cv.notify_all();
  }
  void wait()
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return done; });
  }
};

} // namespace detail

// A call that Qt hands to another thread, stating the order Qt keeps there out of the sanitizer's
// sight. Qt keeps the call in an object of its own, built by the caller and read, then freed, by
// whichever thread lets go of it last, so the marks sit on that object: its last move (into Qt's
// object) comes after everything the caller did, the call on the far side starts after it, and
// freeing waits for the call's end. done, when given, is signalled once the call has run, or when
// Qt drops it unrun (its receiver went first).
template <typename Call> class HandedCall {
public:
  HandedCall(Call call, detail::CallDone *done) : call_(std::move(call)), done_(done) {}
  HandedCall(HandedCall &&other) noexcept
      : call_(std::move(other.call_)), done_(std::exchange(other.done_, nullptr))
  {
    HappensBefore(this);
  }
  HandedCall(const HandedCall &) = delete;
  HandedCall &operator=(const HandedCall &) = delete;
  HandedCall &operator=(HandedCall &&) = delete;
  ~HandedCall()
  {
    HappensAfter(this);
    if (done_)
      done_->signal();
  }

  void operator()()
  {
    HappensAfter(this);
    call_();
    if (detail::CallDone *done = std::exchange(done_, nullptr))
      done->signal();
    HappensBefore(this);
  }

private:
  Call call_;
  detail::CallDone *done_;
};

// Runs call later on the thread of receiver (a queued call), as QMetaObject::invokeMethod with
// Qt::QueuedConnection does, with what the caller did before, the call's captures above all,
// ordered before it for the sanitizer. False when the call could not be delivered.
template <typename Call> bool InvokeQueued(QObject *receiver, Call &&call)
{
  return QMetaObject::invokeMethod(
      receiver, HandedCall<std::decay_t<Call>>(std::forward<Call>(call), nullptr), Qt::QueuedConnection);
}

// Runs call on the thread of receiver, which lives on another thread, and waits until it has run
// there, as Qt::BlockingQueuedConnection does. The wait is the caller's own (a queued call and a
// condition variable): with a blocking connection Qt reads the caller's stack after the call, out
// of the sanitizer's sight. False when the call could not be delivered.
template <typename Call> bool InvokeAndWait(QObject *receiver, Call &&call)
{
  detail::CallDone done;
  if (!QMetaObject::invokeMethod(receiver, HandedCall<std::decay_t<Call>>(std::forward<Call>(call), &done),
                                 Qt::QueuedConnection))
    return false;
  done.wait();
  return true;
}

} // namespace pictavo
