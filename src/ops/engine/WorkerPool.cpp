#include "src/ops/engine/WorkerPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zvneighborhood::ops {
namespace {

// How long a pool thread that has finished a job, and a caller whose
// helpers are finishing, poll before they sleep. A sleeping thread costs a
// futex wake to rouse, and on a virtual machine its idle core an
// interrupt: 20 to 30 us a thread, which with 13 helpers made a 14-thread
// call of no work cost 0.35 ms, and a labelling, with its ten rounds of
// slabs, over 3 ms. The phases of one call, and calls made one after
// another, follow each other within this time.
constexpr auto kSpinTime = std::chrono::microseconds(100);

inline void relaxCpu() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls until changed() holds or kSpinTime has passed; true if it held.
template <class Changed>
bool spinUntil(const Changed& changed) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned polls = 1;; ++polls) {
    if (changed()) return true;
    if (polls % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    relaxCpu();
  }
}

// Takes hold's mutex, polling it a while first: the threads that a new
// offer rouses all take the lock at once, and one that sleeps on it is
// woken as slowly as from the condition variable.
void lockSoon(std::unique_lock<std::mutex>& hold) {
  if (spinUntil([&] { return hold.try_lock(); })) return;
  hold.lock();
}

}  // namespace

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void offer(PoolJob& job, std::size_t count) {
    const std::lock_guard<std::mutex> hold(mutex_);
    startThreads(count);
    const std::size_t seats = count < threads_.size() ? count : threads_.size();
    if (seats != 0) offers_.push_back(Offer{&job, seats});
    ++lent_;
    if (seats == 0) return;
    offered_.fetch_add(1, std::memory_order_release);
    if (seats >= idle_)
      wake_.notify_all();
    else
      for (std::size_t s = 0; s < seats; ++s) wake_.notify_one();
  }

  // Removes what is left of job's offer, then waits until no thread helps
  // with it any more (bounded: for kWaitingPollMs at most); true once none does.
  bool withdraw(PoolJob& job, bool bounded, bool& withdrawn) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (!withdrawn) {
      for (auto at = offers_.begin(); at != offers_.end(); ++at)
        if (at->job == &job) {
          offers_.erase(at);
          break;
        }
      withdrawn = true;
    }
    auto done = [&] { return job.helping_.load(std::memory_order_acquire) == 0; };
    if (!done()) {
      hold.unlock();
      spinUntil(done);
      lockSoon(hold);
    }
    if (bounded) {
      if (!left_.wait_for(hold, std::chrono::milliseconds(PoolHelpers::kWaitingPollMs), done))
        return false;
    } else {
      left_.wait(hold, done);
    }
    --lent_;
    return true;
  }

  // At exit: ends the threads and says whether the pool may be freed (no
  // caller still holds it, as a thread the interpreter left running might).
  bool shutDown() {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
      wake_.notify_all();
      if (lent_ != 0) return false;
    }
    for (std::thread& thread : threads_) thread.join();
    return true;
  }

  // The pools of parents this process was forked from, kept reachable.
  WorkerPool* abandonedBefore = nullptr;

 private:
  struct Offer {
    PoolJob* job;
    std::size_t seats;
  };

  // Enough threads for count helpers, as far as the machine allows; a
  // thread that cannot be started leaves the pool smaller.
  void startThreads(std::size_t count) {
    const std::size_t wanted = count < maxPoolHelpers() ? count : maxPoolHelpers();
    while (idle_ < wanted && threads_.size() < maxPoolHelpers()) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        return;
      }
      ++idle_;
    }
  }

  void serve() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      if (offers_.empty() && !stopping_) {
        const std::size_t seen = offered_.load(std::memory_order_relaxed);
        hold.unlock();
        spinUntil([&] { return offered_.load(std::memory_order_acquire) != seen; });
        lockSoon(hold);
      }
      wake_.wait(hold, [&] { return stopping_ || !offers_.empty(); });
      if (offers_.empty()) return;
      Offer& offer = offers_.front();
      PoolJob& job = *offer.job;
      if (--offer.seats == 0) offers_.pop_front();
      ++job.helping_;
      --idle_;
      hold.unlock();
      job.help();
      lockSoon(hold);
      ++idle_;
      if (--job.helping_ == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // an offer, or the end
  std::condition_variable left_;  // a job's last helper left it
  std::deque<Offer> offers_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;  // threads waiting for an offer (or about to)
  std::atomic<std::size_t> offered_{0};  // offers made: what spinning threads watch
  std::size_t lent_ = 0;  // PoolHelpers alive
  bool stopping_ = false;
};

namespace {

std::mutex gLock;  // guards the three below
WorkerPool* gPool = nullptr;
WorkerPool* gAbandoned = nullptr;
bool gClosed = false;  // after exit began

void lockForFork() { gLock.lock(); }
void unlockAfterFork() { gLock.unlock(); }
// The child's only thread is the one that forked: the pool's threads, and
// whatever state they left, belong to the parent.
void abandonInChild() {
  if (gPool != nullptr) {
    gPool->abandonedBefore = gAbandoned;
    gAbandoned = gPool;
    gPool = nullptr;
  }
  gLock.unlock();
}

// The pool, after job's offer to count of its threads; null once exit
// began. Under gLock, so that the pool's end at exit sees every offer.
WorkerPool* offerToPool(PoolJob& job, std::size_t count) {
  const std::lock_guard<std::mutex> hold(gLock);
  if (gClosed) return nullptr;
  if (gPool == nullptr) {
    static const int registered = pthread_atfork(lockForFork, unlockAfterFork, abandonInChild);
    static_cast<void>(registered);
    gPool = new WorkerPool;
  }
  gPool->offer(job, count);
  return gPool;
}

struct PoolOwner {
  PoolOwner() = default;
  PoolOwner(const PoolOwner&) = delete;
  PoolOwner& operator=(const PoolOwner&) = delete;
  ~PoolOwner() {
    WorkerPool* pool = nullptr;
    {
      const std::lock_guard<std::mutex> hold(gLock);
      gClosed = true;
      pool = gPool;
      gPool = nullptr;
    }
    if (pool != nullptr && pool->shutDown()) delete pool;
  }
} gOwner;

}  // namespace

std::size_t maxPoolHelpers() {
  // The cores this process may run on, as its first call finds them: a
  // process pinned to a few gains nothing from more threads than those.
  static const std::size_t helpers = [] {
    std::size_t cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
      cores = std::min<std::size_t>(cores == 0 ? CPU_SETSIZE : cores,
                                    static_cast<std::size_t>(CPU_COUNT(&allowed)));
    return cores > 1 ? cores - 1 : std::size_t{0};
  }();
  return helpers;
}

PoolHelpers::PoolHelpers(PoolJob& job, std::size_t count) : pool_(nullptr), job_(job) {
  if (count != 0) pool_ = offerToPool(job, count);
}

PoolHelpers::~PoolHelpers() {
  if (pool_ != nullptr && !finished_)
    while (!waitForHelpers(false)) {
    }
}

bool PoolHelpers::waitForHelpers(bool bounded) {
  if (pool_ == nullptr || finished_) return true;
  finished_ = pool_->withdraw(job_, bounded, withdrawn_);
  return finished_;
}

}  // namespace zvneighborhood::ops
