#ifndef ZVNEIGHBORHOOD_SRC_CONSTRUCTION_SCRATCHBLOCK_H
#define ZVNEIGHBORHOOD_SRC_CONSTRUCTION_SCRATCHBLOCK_H

#include <cstddef>
#include <limits>
#include <new>

#include "zvneighborhood/koHost.h"

namespace zvneighborhood {
namespace detail {

// count elements of T taken from koMalloc and given back with koFree when the
// holder goes out of scope, so that a factory leaving by an exception leaves
// no block behind. The elements are not initialised.
template <class T>
class ScratchBlock {
 public:
  explicit ScratchBlock(std::size_t count) : elements(static_cast<T*>(koMalloc(bytesFor(count)))) {}
  ~ScratchBlock() { koFree(elements); }

  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  T* data() const { return elements; }
  T& operator[](std::size_t i) const { return elements[i]; }

 private:
  static std::size_t bytesFor(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return count * sizeof(T);
  }

  T* elements;
};

}  // namespace detail
}  // namespace zvneighborhood

#endif
