#include "src/ops/SlabThreads.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zvneighborhood::ops {

unsigned resolveThreadCount(unsigned threads) {
  if (threads != 0) return threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void runSlabs(std::size_t numRows, unsigned threads, double vectorSteps,
              const std::function<void(std::size_t, std::size_t)>& work) {
  std::size_t workers = resolveThreadCount(threads);
  const double worthwhile = vectorSteps / kVectorStepsPerWorker;
  if (threads == 0 && static_cast<double>(workers) > worthwhile)
    workers = worthwhile < 1 ? 1 : static_cast<std::size_t>(worthwhile);
  if (workers > numRows) workers = numRows;
  if (workers <= 1) {
    work(0, numRows);
    return;
  }
  const std::size_t slabs = numRows < workers * kSlabsPerWorker ? numRows : workers * kSlabsPerWorker;
  std::atomic<std::size_t> nextSlab{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto takeSlabs = [&] {
    try {
      for (std::size_t s = nextSlab++; s < slabs && !failed; s = nextSlab++)
        work(numRows * s / slabs, numRows * (s + 1) / slabs);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  try {
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(takeSlabs);
  } catch (...) {
    failed = true;
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  takeSlabs();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zvneighborhood::ops
