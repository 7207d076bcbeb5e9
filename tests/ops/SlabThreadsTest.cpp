// The slab workers: every row goes to exactly one call, in contiguous
// slabs, for any row and thread count; a failing call stops its worker.
#include "src/ops/engine/SlabThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zvneighborhood::ops {
namespace {

TEST(SlabThreads, EveryRowGoesToOneCall) {
  struct Case {
    std::size_t rows;
    unsigned threads;
  };
  for (const Case c : {Case{1, 8}, Case{3, 2}, Case{7, 3}, Case{31, 8}, Case{1000, 5},
                       Case{1000, 0}, Case{65536, 8}}) {
    std::vector<int> visits(c.rows, 0);
    std::mutex lock;
    StopCheck noStop{Cancellation{}};
    runSlabs(c.rows, c.threads, 1e12, noStop, [&](std::size_t first, std::size_t end) {
      ASSERT_LT(first, end);
      const std::lock_guard<std::mutex> hold(lock);
      for (std::size_t row = first; row < end; ++row) ++visits[row];
    });
    for (std::size_t row = 0; row < c.rows; ++row)
      ASSERT_EQ(visits[row], 1) << c.rows << " rows, " << c.threads << " threads, row " << row;
  }
}

TEST(SlabThreads, AFailureStopsItsWorkerAndIsRethrown) {
  std::atomic<int> calls{0};
  StopCheck noStop{Cancellation{}};
  EXPECT_THROW(runSlabs(100, 4, 0.0, noStop,
                        [&](std::size_t, std::size_t) {
                          ++calls;
                          throw std::runtime_error("slab failed");
                        }),
               std::runtime_error);
  // 16 slabs, but each of the 4 workers stops at its first failure, or
  // before its first call once another has failed.
  EXPECT_GE(calls, 1);
  EXPECT_LE(calls, 4);
}

}  // namespace
}  // namespace zvneighborhood::ops
