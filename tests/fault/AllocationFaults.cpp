// The replaced global operator new and delete, and the arming of the host's
// injected failures.

#include "AllocationFaults.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "zvneighborhood/koStandaloneHost.h"

namespace {

// Counts the blocks and bytes held from global operator new and refuses chosen requests, and sets
// failures in the host's allocators through its own calls. The operator forms below go through
// allocate and release, which keep both counts in step. Armed sets up a failure when built and
// records in its InjectedFailure, when destroyed, whether it struck. ByteLimit puts a ceiling on
// the byte count in the same way. The counters and switches are global, so one operator new
// failure and one limit can be in force at a time.
std::atomic<std::size_t> blocksFromNew{0};
std::atomic<bool> newArmed{false};
std::atomic<long> newRequestsBeforeFailure{0};
std::atomic<bool> newFailureStruck{false};
// Bytes held from operator new, as the allocator counts them, and the limit
// on them.
std::atomic<std::size_t> bytesFromNew{0};
// The maximum stands for no limit: a request then fails the test only if the sum of bytes would
// overflow.
std::atomic<std::size_t> byteLimit{std::numeric_limits<std::size_t>::max()};
std::atomic<long> requestsUnderLimit{0};

// Whether this request to operator new is the planned failure.
bool refuseThisRequest() {
  if (!newArmed.load()) return false;
  // fetch_sub returns the value before the decrement. With request 2 planned, successive requests
  // see 2, 1 and 0, and the third is refused; later ones see negative values and pass.
  if (newRequestsBeforeFailure.fetch_sub(1) != 0) return false;
  newFailureStruck = true;
  return true;
}

bool beyondByteLimit(std::size_t bytes) {
  // Refused requests count too, since this comes before the test.
  ++requestsUnderLimit;
  const std::size_t held = bytesFromNew.load();
  // Subtracting avoids the overflow that held + bytes could cause, and the first test keeps the
  // subtraction from wrapping. With a limit of 100 and 70 held, 30 bytes pass and 31 are refused.
  return bytes > byteLimit.load() || held > byteLimit.load() - bytes;
}

void* allocate(std::size_t bytes, std::size_t alignment) {
  if (refuseThisRequest() || beyondByteLimit(bytes)) return nullptr;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    // A request for zero bytes must still yield a block, and malloc(0) may return null, which
    // would look like a refusal.
    block = std::malloc(bytes == 0 ? 1 : bytes);
  } else if (posix_memalign(&block, alignment, bytes == 0 ? 1 : bytes) != 0) {
    // posix_memalign need not leave the pointer null when it fails.
    block = nullptr;
  }
  if (block != nullptr) {
    ++blocksFromNew;
    // The usable size can exceed the size asked for. Release can read the same figure from the
    // block, so no size has to be stored.
    bytesFromNew += malloc_usable_size(block);
  }
  return block;
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
  void* block = allocate(bytes, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  --blocksFromNew;
  // The size must be read before free, while the block is still valid.
  bytesFromNew -= malloc_usable_size(block);
  std::free(block);
}

// The host allocators report no refusal, so a request after the operation
// tells whether the budget ran out: also when the operation used exactly
// all of it, which costs one more attempt and nothing else.
bool hostBudgetSpent(fault::Allocator allocator) {
  if (allocator == fault::Allocator::HostMallocEx) {
    void* block = koMallocEx(1);
    koFreeEx(block);
    return block == nullptr;
  }
  try {
    // If koMalloc throws, koFree is not reached, so the probe leaves no block behind either way.
    koFree(koMalloc(1));
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

}  // namespace

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes, 0); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes, 0); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes, 0); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocate(bytes, static_cast<std::size_t>(alignment));
}

// The size and alignment arguments of the forms below are not needed, because free takes blocks
// from both malloc and posix_memalign.
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}

namespace fault {

LiveBlocks LiveBlocks::now() { return {blocksFromNew.load(), koStandaloneLiveBlocks()}; }

std::ostream& operator<<(std::ostream& out, const LiveBlocks& blocks) {
  return out << blocks.fromNew << " from operator new, " << blocks.fromHost << " from the host";
}

ByteLimit::ByteLimit(std::size_t limit) {
  requestsUnderLimit = 0;
  // The limit counts from what is already held: with 5 MB held, a limit of 32 MB sets the ceiling
  // at 37 MB.
  byteLimit = bytesFromNew.load() + limit;
}

ByteLimit::~ByteLimit() { byteLimit = std::numeric_limits<std::size_t>::max(); }

long ByteLimit::requests() const { return requestsUnderLimit.load(); }

Armed::Armed(InjectedFailure& failure) : failure_(failure) {
  switch (failure.allocator()) {
    case Allocator::OperatorNew:
      newFailureStruck = false;
      newRequestsBeforeFailure = failure.request();
      // Arming comes last, so that a request that finds the switch on also finds the new
      // countdown.
      newArmed = true;
      break;
    case Allocator::HostMalloc:
      koStandaloneFailMallocAfter(failure.request());
      break;
    case Allocator::HostMallocEx:
      koStandaloneFailMallocExAfter(failure.request());
      break;
  }
}

// When the operation throws, this runs during unwinding, before the handler's body, so the handler
// can allocate again.
Armed::~Armed() {
  switch (failure_.allocator()) {
    case Allocator::OperatorNew:
      newArmed = false;
      failure_.struck_ = failure_.struck_ || newFailureStruck.load();
      break;
    case Allocator::HostMalloc:
      // The probe must run before the budget is reset below, or it could not meet the planned
      // failure. A strike already recorded is kept and skips the probe.
      failure_.struck_ = failure_.struck_ || hostBudgetSpent(Allocator::HostMalloc);
      koStandaloneFailMallocAfter(-1);
      break;
    case Allocator::HostMallocEx:
      failure_.struck_ = failure_.struck_ || hostBudgetSpent(Allocator::HostMallocEx);
      koStandaloneFailMallocExAfter(-1);
      break;
  }
}

}  // namespace fault
