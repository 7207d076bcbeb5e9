/*
 * Adds each block's usable size to a global live count when it is handed out and subtracts it just
 * before the block is freed. The replaced operators at the end go through the helpers above them,
 * while PeakHeap notes a starting level and reads how far the peak rose past it. The counters
 * belong to the whole program, so constructing a PeakHeap resets the peak for any other still in
 * use.
 */
#include "PeakHeap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(void* block) {
  if (block == nullptr) return nullptr;
  // fetch_add returns the total before the addition, so the size is added again: with 100 live and
  // 24 usable bytes, live is 124.
  const std::size_t live = liveBytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t peak = peakBytes.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  // The size has to be read while the block is still allocated, so this comes before free.
  liveBytes.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

void* allocate(std::size_t bytes, std::size_t alignment) {
  void* block = nullptr;
  // A request for 0 bytes asks for 1, since malloc(0) may return null, which would look like a
  // failure.
  if (alignment <= alignof(std::max_align_t))
    block = std::malloc(bytes == 0 ? 1 : bytes);
  else if (posix_memalign(&block, alignment, bytes == 0 ? 1 : bytes) != 0)
    block = nullptr;
  return counted(block);
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
  void* block = allocate(bytes, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

namespace zvbench::ops {

PeakHeap::PeakHeap() : start_(liveBytes.load()) { peakBytes.store(start_); }

std::size_t PeakHeap::bytesBeyondStart() const { return peakBytes.load() - start_; }

}  // namespace zvbench::ops

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes, 0); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes, 0); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes, 0); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes, 0); }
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
