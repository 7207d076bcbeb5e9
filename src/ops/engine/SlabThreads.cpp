#include "src/ops/engine/SlabThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zvneighborhood::ops {
namespace {

// How often the calling thread polls the stop while its workers run.
constexpr std::chrono::milliseconds kWaitingPoll{5};

}  // namespace

unsigned resolveThreadCount(unsigned threads) {
  if (threads != 0) return threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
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
  // Slab 0 is the calling thread's, so that it always has rows of its own
  // between which it polls the stop; the rest go to whoever is free.
  std::atomic<std::size_t> nextSlab{1};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex lock;
  std::condition_variable ended;
  std::size_t running = workers - 1;
  auto takeSlabs = [&](std::size_t s) {
    try {
      for (; s < slabs && !failed; s = nextSlab++)
        work(numRows * s / slabs, numRows * (s + 1) / slabs);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  auto worker = [&] {
    takeSlabs(nextSlab++);
    bool last = false;
    {
      const std::lock_guard<std::mutex> hold(lock);
      last = --running == 0;
    }
    // Only the last wakes the calling thread, which then takes the lock at once.
    if (last) ended.notify_one();
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  try {
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(worker);
  } catch (...) {
    failed = true;
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  takeSlabs(0);
  // Polled outside the lock: the hook may wait for its host.
  while (stop.active()) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (ended.wait_for(hold, kWaitingPoll, [&] { return running == 0; })) break;
    }
    if (stop.requested()) break;
  }
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zvneighborhood::ops
