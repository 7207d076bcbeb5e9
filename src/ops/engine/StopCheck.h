#ifndef ZVNEIGHBORHOOD_SRC_OPS_STOPCHECK_H
#define ZVNEIGHBORHOOD_SRC_OPS_STOPCHECK_H

#include <atomic>
#include <cstddef>
#include <thread>

#include "zvneighborhood/ops/Cancellation.h"

namespace zvneighborhood::ops {

// One operation's Cancellation, shared by its workers: the thread that made
// it (the operation's caller) polls the hook by a count of work done, so
// that a row costs an addition; workers only read the stop flag.
class StopCheck {
 public:
  explicit StopCheck(const Cancellation& cancellation)
      : cancellation_(cancellation), owner_(std::this_thread::get_id()) {}
  StopCheck(const StopCheck&) = delete;
  StopCheck& operator=(const StopCheck&) = delete;

  bool active() const { return cancellation_.poll != nullptr; }

  // True once a stop is asked for; in the owner thread, polls first.
  bool requested() {
    if (!active()) return false;
    if (!stopped_.load(std::memory_order_relaxed) && std::this_thread::get_id() == owner_ &&
        cancellation_.poll(cancellation_.context))
      stopped_.store(true, std::memory_order_relaxed);
    return stopped_.load(std::memory_order_relaxed);
  }

  // Asked once per loop, not per pixel: the thread's identity costs a call.
  bool inOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // For loops over rows or pixels, after units of work (about a pixel or a
  // neighbor read each), throws OperationCancelled on a stop: the owner
  // thread polls once per kPollUnits, the others read the stop.
  void checkpoint(bool ownerThread, std::size_t units) {
    if (!active()) return;
    if (!ownerThread) {
      if (stopped_.load(std::memory_order_relaxed)) throw OperationCancelled();
      return;
    }
    pending_ += units;
    if (pending_ < kPollUnits) return;
    pending_ = 0;
    if (requested()) throw OperationCancelled();
  }
  // The same in a loop that only the owner thread runs.
  void checkpoint(std::size_t units) { checkpoint(true, units); }

  static constexpr std::size_t kPollUnits = std::size_t{1} << 14;

 private:
  // Read by every worker at every row; written once, on a stop.
  Cancellation cancellation_;
  std::thread::id owner_;
  std::atomic<bool> stopped_{false};
  // Written by the owner at every row: on a cache line of its own, so that
  // the workers' reads above never wait for it.
  alignas(64) std::size_t pending_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
