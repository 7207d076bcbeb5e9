#include "src/ops/engine/SlabThreads.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "src/ops/engine/WorkerPool.h"

namespace zvneighborhood::ops {
namespace {

// The slabs of one call. The counters that every worker writes sit on cache
// lines of their own, apart from each other and from what is only read.
class SlabJob final : public PoolJob {
 public:
  SlabJob(std::size_t numRows, std::size_t slabs,
          const std::function<void(std::size_t, std::size_t)>& work)
      : numRows_(numRows), slabs_(slabs), work_(work) {}

  // Slab first, then whichever is next, until none is left or one failed.
  void takeSlabs(std::size_t first) {
    try {
      for (std::size_t s = first; s < slabs_ && !failed_.load(std::memory_order_relaxed);
           s = nextSlab_.fetch_add(1, std::memory_order_relaxed))
        work_(numRows_ * s / slabs_, numRows_ * (s + 1) / slabs_);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock_);
      if (!failure_) failure_ = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
  }

  void help() override { takeSlabs(nextSlab_.fetch_add(1, std::memory_order_relaxed)); }

  // After every worker has left: the first failure, rethrown.
  void rethrowFailure() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  const std::size_t numRows_;
  const std::size_t slabs_;
  const std::function<void(std::size_t, std::size_t)>& work_;
  std::mutex lock_;
  std::exception_ptr failure_;
  // Slab 0 is the calling thread's, so that it always has rows of its own
  // between which it polls the stop; the rest go to whoever is free.
  alignas(64) std::atomic<std::size_t> nextSlab_{1};
  alignas(64) std::atomic<bool> failed_{false};
};

}  // namespace

unsigned resolveThreadCount(unsigned threads) {
  const unsigned cores = static_cast<unsigned>(maxPoolHelpers() + 1);
  return threads == 0 || threads > cores ? cores : threads;
}

void runSlabs(std::size_t numRows, unsigned threads, double vectorSteps, StopCheck& stop,
              const std::function<void(std::size_t, std::size_t)>& work) {
  std::size_t workers = resolveThreadCount(threads);
  const double worthwhile = vectorSteps / kVectorStepsPerWorker;
  if (threads == 0 && static_cast<double>(workers) > worthwhile)
    workers = worthwhile < 1 ? 1 : static_cast<std::size_t>(worthwhile);
  if (workers > numRows) workers = numRows;
  if (stop.requested()) throw OperationCancelled();
  if (workers <= 1) {
    work(0, numRows);
    return;
  }
  const std::size_t slabs = numRows < workers * kSlabsPerWorker ? numRows : workers * kSlabsPerWorker;
  SlabJob job(numRows, slabs, work);
  bool stopped = false;
  {
    PoolHelpers helpers(job, workers - 1);
    job.takeSlabs(0);
    // Polled outside any lock (the hook may wait for its host): once the
    // caller's own slabs are done, then while it waits for the helpers.
    stopped = stop.requested();
    helpers.finish([&] {
      if (stopped || !stop.active()) return false;
      stopped = stop.requested();
      return !stopped;
    });
  }
  job.rethrowFailure();
  if (stopped) throw OperationCancelled();
}

}  // namespace zvneighborhood::ops
