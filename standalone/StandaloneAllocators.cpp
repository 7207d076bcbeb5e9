// The stand-alone host's two allocator pairs, with a count of live blocks and
// injectable failures for tests. Counters are atomic, so threads may allocate
// at once.

#include <atomic>
#include <cstdlib>
#include <new>

#include "zvneighborhood/koStandaloneHost.h"

namespace {

constexpr long kNeverFail = -1;

std::atomic<std::size_t> liveBlocks{0};
std::atomic<long> mallocSuccessesLeft{kNeverFail};
std::atomic<long> mallocExSuccessesLeft{kNeverFail};

// Takes one success from the budget; false once it is spent.
bool takeSuccess(std::atomic<long>& budget) {
  long left = budget.load();
  while (true) {
    if (left == kNeverFail) return true;
    if (left <= 0) return false;
    if (budget.compare_exchange_weak(left, left - 1)) return true;
  }
}

void* takeBlock(std::size_t bytes) {
  // malloc(0) may return null; a block of one byte keeps every result distinct.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) ++liveBlocks;
  return block;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  std::free(block);
  --liveBlocks;
}

}  // namespace

extern "C" {

void* koMalloc(size_t bytes) {
  void* block = takeSuccess(mallocSuccessesLeft) ? takeBlock(bytes) : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void koFree(void* block) { releaseBlock(block); }

void* koMallocEx(size_t bytes) {
  return takeSuccess(mallocExSuccessesLeft) ? takeBlock(bytes) : nullptr;
}

void koFreeEx(void* block) { releaseBlock(block); }

void koStandaloneFailMallocExAfter(long n) { mallocExSuccessesLeft = n < 0 ? kNeverFail : n; }

void koStandaloneFailMallocAfter(long n) { mallocSuccessesLeft = n < 0 ? kNeverFail : n; }

size_t koStandaloneLiveBlocks(void) { return liveBlocks; }

}  // extern "C"
