#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_VIEWEXTENT_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_VIEWEXTENT_H

// How far an image reaches: its pixel count and the bytes its elements
// span. The views refuse, with std::length_error, what does not fit in
// kMaxExtent (CheckedArithmetic.h), so that every element's offset, in
// elements or bytes, fits in a signed 64-bit value.

#include <cstddef>
#include <vector>

namespace zvneighborhood::ops {

// The product of sizes (0 when one is 0). Throws std::length_error when a
// size exceeds kMaxExtent, or when the product does and no size is 0.
std::size_t checkedPixelCount(const std::vector<std::size_t>& sizes);

// The bytes from the first element to the lowest-addressed one (low, at
// most 0) and to the end of the highest-addressed one (end, above 0), for
// an image with pixels. Throws std::length_error when end - low exceeds
// kMaxExtent.
struct ByteSpan {
  std::ptrdiff_t low;
  std::ptrdiff_t end;
};
ByteSpan checkedByteSpan(const std::vector<std::size_t>& sizes,
                         const std::vector<std::ptrdiff_t>& strides, std::size_t elementSize);

}  // namespace zvneighborhood::ops

#endif
