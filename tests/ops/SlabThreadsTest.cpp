// The slab workers: every row goes to exactly one call, in contiguous
// slabs, for any row and thread count; a failing call stops its worker; no
// count starts more threads than the cores, and the pool serves again in a
// forked child, also where no thread can be started.
#include "src/ops/engine/SlabThreads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <atomic>
#include <climits>
#include <cstdio>
#include <set>
#include <thread>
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

// Each row's thread, and whether every row was done once.
struct ThreadsOfRows {
  std::set<std::thread::id> threads;
  bool everyRowOnce = true;
};

ThreadsOfRows runAndRecord(std::size_t rows, unsigned threads) {
  std::vector<int> visits(rows, 0);
  ThreadsOfRows seen;
  std::mutex lock;
  StopCheck noStop{Cancellation{}};
  runSlabs(rows, threads, 1e12, noStop, [&](std::size_t first, std::size_t end) {
    const std::lock_guard<std::mutex> hold(lock);
    seen.threads.insert(std::this_thread::get_id());
    for (std::size_t row = first; row < end; ++row) ++visits[row];
  });
  for (int v : visits) seen.everyRowOnce = seen.everyRowOnce && v == 1;
  return seen;
}

TEST(SlabThreads, NoCountStartsMoreThreadsThanTheCores) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  for (int call = 0; call < 3; ++call) {
    const ThreadsOfRows seen = runAndRecord(20000, UINT_MAX);
    EXPECT_TRUE(seen.everyRowOnce);
    EXPECT_LE(seen.threads.size(), cores);
  }
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZVNEIGHBORHOOD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZVNEIGHBORHOOD_SANITIZED 1
#endif
#endif

// TSan refuses threads after a fork, and ASan's shadow memory an
// address-space limit.
#ifndef ZVNEIGHBORHOOD_SANITIZED
TEST(SlabThreads, AForkedChildWorksWithAndWithoutRoomForThreads) {
#ifdef RUNNING_ON_VALGRIND
  // In the child, valgrind reports what only the parent's threads held as lost.
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "under valgrind";
#endif
  ASSERT_TRUE(runAndRecord(1000, 4).everyRowOnce);  // the parent's pool exists
  for (const bool limited : {false, true}) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (limited) {
        // Room for some heap, not for another thread's stack (8 MiB).
        std::size_t pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
          std::fclose(statm);
        }
        const rlimit room{pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (4u << 20),
                          RLIM_INFINITY};
        if (pages == 0 || setrlimit(RLIMIT_AS, &room) != 0) _exit(2);
      }
      const ThreadsOfRows seen = runAndRecord(1000, 4);
      // Under the limit a helper may or may not find room (the allocator may
      // reuse a cached stack): every row is done either way.
      _exit(seen.everyRowOnce ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limited " << limited;
  }
  EXPECT_TRUE(runAndRecord(1000, 4).everyRowOnce);
}
#endif

}  // namespace
}  // namespace zvneighborhood::ops
