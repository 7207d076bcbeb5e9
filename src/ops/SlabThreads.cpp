/*
 * Splits rows among the calling thread and extra threads and runs a callback on each range. The
 * worker count is settled first, then the number of rows between two stop checks; a single worker
 * runs in the calling thread alone. Workers share the first failure and a count of those still
 * running, and the caller joins them all before it rethrows.
 */
#include "src/ops/SlabThreads.h"

#include <algorithm>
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

// work over [first, end) in pieces of piece rows, stop checked before each.
void runPieces(std::size_t first, std::size_t end, std::size_t piece, StopCheck& stop,
               const std::function<void(std::size_t, std::size_t)>& work) {
  for (std::size_t row = first; row < end; row += piece) {
    if (stop.requested()) throw OperationCancelled();
    work(row, std::min(end, row + piece));
  }
}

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
  // Only an automatic count is trimmed to the work: 8 cores with a worthwhile of 2.7 give 2
  // workers, while an explicit count stands.
  if (threads == 0 && static_cast<double>(workers) > worthwhile)
    workers = worthwhile < 1 ? 1 : static_cast<std::size_t>(worthwhile);
  if (workers > numRows) workers = numRows;
  std::size_t piece = numRows;
  if (stop.active()) {
    const double rowsPerPiece =
        vectorSteps > 0 ? kVectorStepsPerPiece * static_cast<double>(numRows) / vectorSteps : 1;
    // The cap keeps the cast to size_t defined when vectorSteps is tiny, and the minimum of one
    // row keeps the loop in runPieces advancing.
    piece = rowsPerPiece < 1 ? 1 : static_cast<std::size_t>(std::min(rowsPerPiece, 1e18));
  }
  if (workers <= 1) {
    runPieces(0, numRows, piece, stop, work);
    return;
  }
  std::exception_ptr failure;
  std::mutex lock;
  std::condition_variable ended;
  std::size_t running = workers - 1;
  std::vector<std::thread> pool;
  pool.reserve(workers);
  auto slab = [&](std::size_t first, std::size_t end) {
    try {
      runPieces(first, end, piece, stop, work);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
  };
  auto workerSlab = [&](std::size_t first, std::size_t end) {
    slab(first, end);
    const std::lock_guard<std::mutex> hold(lock);
    --running;
    ended.notify_one();
  };
  try {
    // Neighboring slabs share the same rounded bound, so no row is lost or repeated: 10 rows on 3
    // workers split at 3 and 6.
    for (std::size_t w = 1; w < workers; ++w)
      pool.emplace_back(workerSlab, numRows * w / workers, numRows * (w + 1) / workers);
  } catch (...) {
    // Destroying a joinable std::thread ends the program, and the workers already started still
    // use these locals.
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  slab(0, numRows / workers);
  // Polled outside the lock: the hook may wait for its host.
  while (stop.active()) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (ended.wait_for(hold, kWaitingPoll, [&] { return running == 0; })) break;
    }
    // Workers check the stop themselves before their next piece, so all that is left here is to
    // join them.
    if (stop.requested()) break;
  }
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zvneighborhood::ops
