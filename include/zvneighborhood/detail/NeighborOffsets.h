#ifndef ZVNEIGHBORHOOD_DETAIL_NEIGHBOROFFSETS_H
#define ZVNEIGHBORHOOD_DETAIL_NEIGHBOROFFSETS_H

// Where a neighbor lies relative to a pixel: its offset in linear index, and
// whether it lies inside the image. The walker and the processors share these
// two rules, so that they cannot disagree. An implementation header of the
// traversal classes, not an interface of its own.
//
// Both work in the traversal's numDims dimensions (the larger of the
// neighborhood's and the image's; missing sizes 1, missing offsets 0), column
// major, dimension 0 fastest.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zvneighborhood {
namespace detail {

// The traversal classes refuse an image with a size, or a pixel count (the
// product of its sizes), above this: every subscript, pixel index and
// linear offset inside the image then fits in a signed 64-bit value.
constexpr std::size_t kMaxImagePixels =
    static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

// True when center + offsets lies inside the image in every dimension, that
// is when each signed sum s satisfies 0 <= s < size. One unsigned comparison
// per dimension does both tests, exactly so for center < size <=
// kMaxImagePixels: a sum below 0 wraps to 2^63 or more. The test stops at
// the first dimension that fails.
inline bool isInbounds(const std::size_t* center, const std::int64_t* offsets,
                       const std::size_t* size, std::size_t numDims) {
  for (std::size_t k = 0; k < numDims; ++k) {
    if (center[k] + static_cast<std::size_t>(offsets[k]) >= size[k]) return false;
  }
  return true;
}

// The sum over k of offsets[k] times the column-major stride of dimension k
// over size, modulo 2^64: the distance in linear index from a pixel to the
// neighbor with these offsets.
inline std::int64_t linearOffset(const std::int64_t* offsets, const std::size_t* size,
                                 std::size_t numDims) {
  // Unsigned arithmetic wraps where signed arithmetic would overflow.
  std::uint64_t sum = 0;
  std::uint64_t stride = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    sum += static_cast<std::uint64_t>(offsets[k]) * stride;
    stride *= size[k];
  }
  return static_cast<std::int64_t>(sum);
}

}  // namespace detail
}  // namespace zvneighborhood

#endif
