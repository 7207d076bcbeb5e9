#ifndef ZVNEIGHBORHOOD_SRC_MODEL_NEIGHBORSIDE_H
#define ZVNEIGHBORHOOD_SRC_MODEL_NEIGHBORSIDE_H

#include <cstddef>
#include <cstdint>

namespace zvneighborhood {
namespace detail {

// -1, 0 or +1: where a neighbor lies relative to its centre in column-major
// linear order. This is the sign of its highest-numbered nonzero offset, which
// is also the sign of its relative index whenever that index is exact; read
// directly, it holds for offsets of any size.
inline int neighborSide(const std::int64_t* offsets, std::size_t numDims) {
  for (std::size_t k = numDims; k-- > 0;) {
    if (offsets[k] != 0) return offsets[k] > 0 ? 1 : -1;
  }
  return 0;
}

}  // namespace detail
}  // namespace zvneighborhood

#endif
