// The host's two allocator pairs, with counts that tests read to see that the
// core takes its memory from this host and gives all of it back.

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include "Bindings.h"
#include "zvneighborhood/koHost.h"

namespace {

std::atomic<std::size_t> liveBlocks{0};
std::atomic<std::size_t> blocksTaken{0};

void* takeBlock(std::size_t bytes) {
  // malloc(0) may return null; a block of one byte keeps every result distinct.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) {
    ++liveBlocks;
    ++blocksTaken;
  }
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
  void* block = takeBlock(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void koFree(void* block) { releaseBlock(block); }

void* koMallocEx(size_t bytes) { return takeBlock(bytes); }

void koFreeEx(void* block) { releaseBlock(block); }

}  // extern "C"

namespace zvneighborhood::python {

void registerHostAllocators(pybind11::module_& module) {
  module.def(
      "_host_blocks", [] { return std::make_pair(liveBlocks.load(), blocksTaken.load()); },
      "(blocks live, blocks taken so far) from this host's allocators.");
}

}  // namespace zvneighborhood::python
