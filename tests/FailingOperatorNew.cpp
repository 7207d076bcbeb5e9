// Global replacements of every operator new and delete, over malloc and free,
// with a budget of successes that tests arm through failing_new::failAfter.
// All forms are replaced together so that sanitizers see matching pairs.
#include "FailingOperatorNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr long kNeverFail = -1;
std::atomic<long> successesLeft{kNeverFail};

void* allocate(std::size_t bytes) {
  long left = successesLeft.load();
  while (left != kNeverFail) {
    if (left == 0) throw std::bad_alloc();
    if (successesLeft.compare_exchange_weak(left, left - 1)) break;
  }
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateOrNull(std::size_t bytes) noexcept {
  try {
    return allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

namespace failing_new {

void failAfter(long successes) { successesLeft = successes < 0 ? kNeverFail : successes; }

}  // namespace failing_new

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocateOrNull(bytes);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
