#ifndef ZVNEIGHBORHOOD_SRC_OPS_WORKERPOOL_H
#define ZVNEIGHBORHOOD_SRC_OPS_WORKERPOOL_H

// The threads the operations lend to each other: started when a call first
// needs them, kept asleep between calls (so that a call costs a wake-up,
// not a thread start), at most one fewer than the machine has cores (the
// calling thread is always the first worker), and joined at exit.
// Linux: the cores come from the process's affinity. A forked
// child starts a pool of its own: the parent's threads do not exist there.

#include <atomic>
#include <cstddef>

namespace zvneighborhood::ops {

class WorkerPool;

// What a caller shares with the pool: help() runs on each pool thread that
// takes the job and returns when nothing is left for it to do.
class PoolJob {
 public:
  virtual void help() = 0;

 protected:
  ~PoolJob() = default;

 private:
  friend class WorkerPool;
  // Pool threads inside help(): changed under the pool's lock, read
  // without it by a caller that spins for them to leave.
  std::atomic<std::size_t> helping_{0};
};

// The most pool threads a call can be lent: the cores beyond the caller's
// (those the process may run on).
std::size_t maxPoolHelpers();

// Up to count pool threads helping with job for this object's lifetime.
// Threads that cannot be started (an address-space limit) are done
// without; job.help() may run on none of them, so the caller must do the
// whole job itself if need be. The destructor withdraws the offer and
// waits until every helper has left help().
class PoolHelpers {
 public:
  PoolHelpers(PoolJob& job, std::size_t count);
  PoolHelpers(const PoolHelpers&) = delete;
  PoolHelpers& operator=(const PoolHelpers&) = delete;
  ~PoolHelpers();

  // Withdraws the offer and waits for the helpers, calling whileWaiting()
  // about every kWaitingPollMs outside any lock; whileWaiting returns
  // false to go on waiting without calling it again.
  template <class WhileWaiting>
  void finish(WhileWaiting&& whileWaiting) {
    bool polling = true;
    while (!waitForHelpers(polling)) polling = whileWaiting();
  }

  static constexpr int kWaitingPollMs = 5;

 private:
  // Withdraws and waits up to kWaitingPollMs (forever unless bounded);
  // true once no helper is left.
  bool waitForHelpers(bool bounded);

  WorkerPool* pool_;
  PoolJob& job_;
  bool withdrawn_ = false;
  bool finished_ = false;
};

}  // namespace zvneighborhood::ops

#endif
